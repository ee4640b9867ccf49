// SPDX-License-Identifier: GPL-3.0-or-later
// The program as a person meets it: a fresh process for every sample, started against a Links.XML on
// disk, until its window is first painted, and from the close until the process has ended. With a
// display (scripts/bench.sh runs it under Xvfb) the program draws on that X server as on a desktop;
// without one, on the offscreen platform, which skips the X connection. Goals, with the
// program pinned to two cores: the window shown within 450 ms at 100,000 entries and within 1.3 s at
// 300,000; resident memory once shown at most 1.5 KB per entry, its peak during the load at most twice
// that; the close (the save included) within 300 ms at 100,000.

#include "bench/SampleBase.h"
#include "linkbase/CLinks.h"
#include "linkbase/modXML.h"
#include "program/Startup.h"
#include "state/ProgramState.h"
#include "state/modMain.h"
#include "tests/support/TestHome.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The state of the program that a benchmark runs.
ProgramState program;

using Clock = std::chrono::steady_clock;

struct Sample {
    double shownMs = 0;
    double closeMs = 0;
    double residentKb = 0; // once shown
    double peakKb = 0;
};
std::map<int, std::vector<Sample>> samples; // by entries

// A figure of /proc/PID/status, in kB.
double StatusKb(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0)
            return std::stod(line.substr(field.size() + 1));
    return 0;
}

// One run of the program: until its window is shown (it stops itself then), then from the close
// (a termination signal, as when the session ends) until the end. False when it did not get there.
bool RunProgram(Sample& sample) {
    const auto start = Clock::now();
    const pid_t pid = ::fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        ::execl(SKELLION_PROGRAM, SKELLION_PROGRAM, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    if (::waitpid(pid, &status, WUNTRACED) != pid || !WIFSTOPPED(status)) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return false;
    }
    sample.shownMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    sample.residentKb = StatusKb(pid, "VmRSS");
    sample.peakKb = StatusKb(pid, "VmHWM");
    const auto close = Clock::now();
    ::kill(pid, SIGTERM);
    ::kill(pid, SIGCONT);
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    sample.closeMs = std::chrono::duration<double, std::milli>(Clock::now() - close).count();
    return true;
}

void BM_Process(benchmark::State& state) {
    const int entries = static_cast<int>(state.range(0));
    program.BaseLinks = MakeBase(entries);
    if (!modXML::SaveLinks(program)) {
        state.SkipWithError("cannot write the base");
        return;
    }
    program.BaseLinks.reset();
    for (auto _ : state) {
        Sample sample;
        if (!RunProgram(sample)) {
            state.SkipWithError("the program did not show its window and end");
            return;
        }
        state.SetIterationTime(sample.shownMs / 1000);
        samples[entries].push_back(sample);
    }
}

BENCHMARK(BM_Process)
    ->Arg(100000)
    ->Arg(300000)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    skellion::test::TestHome home;
    const bool onX = !qEnvironmentVariableIsEmpty("DISPLAY");
    qputenv("QT_QPA_PLATFORM", onX ? "xcb" : "offscreen");
    qputenv("SKELLION_STOP_WHEN_SHOWN", "1");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (!modMain::InitDataLocations(program))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // One line per goal, for scripts/bench.sh: work, figure (the median of the samples), goal, met or
    // missed.
    const int cores = QThread::idealThreadCount();
    bool allMet = true;
    const auto goal = [&](int entries, const char* work, double Sample::*figure, double limit,
                          const char* unit) {
        std::vector<double> values;
        for (const Sample& sample : samples[entries])
            values.push_back(sample.*figure);
        const double median = Median(values);
        const bool met = !values.empty() && median <= limit;
        allMet = allMet && met;
        const auto [low, high] = std::minmax_element(values.begin(), values.end());
        std::printf("GOAL\t%s, %d entries, %s, %d %s, median of %zu (%.0f-%.0f)\t%.0f %s\t<= %.0f %s\t%s\n",
                    work, entries, onX ? "X server" : "offscreen", cores, cores == 1 ? "core" : "cores",
                    values.size(), values.empty() ? 0 : *low, values.empty() ? 0 : *high, median, unit, limit,
                    unit, met ? "met" : "missed");
    };
    goal(100000, "Whole process, exec to first paint", &Sample::shownMs, 450, "ms");
    goal(300000, "Whole process, exec to first paint", &Sample::shownMs, 1300, "ms");
    for (const int entries : {100000, 300000}) {
        goal(entries, "Resident memory once shown", &Sample::residentKb, 1.5 * entries, "kB");
        goal(entries, "Peak resident memory", &Sample::peakKb, 2 * 1.5 * entries, "kB");
    }
    goal(100000, "Close to end of process, the save included", &Sample::closeMs, 300, "ms");
    return allMet ? 0 : 1;
}
