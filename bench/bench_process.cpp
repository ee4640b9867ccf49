// SPDX-License-Identifier: GPL-3.0-or-later
// The program as a person meets it: a fresh process for every sample, started against a Links.XML on
// disk that was written long before, until its window is first painted, and from the close until the
// process has ended. With a display (scripts/bench.sh runs it under Xvfb) the program draws on that X
// server as on a desktop; without one, on the offscreen platform, which skips the X connection.
//
// Each round at a size starts the program twice: once after another process read the file (it lies in
// the page cache, clean, as on a desktop where the file was opened a while ago), then once after the
// program's own files (the program, its library, Links.XML) were evicted from the page cache, where
// the kernel lets them go. The first of the two is closed as it was, the second after another program
// touched Links.XML, so that the close writes the whole base again.
//
// Goals, with the program pinned to two cores, medians of the rounds: the first paint within 150 ms at
// 100,000 entries, 330 ms at 300,000, 1 s at 1,000,000; resident memory once shown at most 0.5 KB an
// entry above the empty program, and 550 MB at 1,000,000; the close of an unchanged base within 30 ms
// at every size; the close after a change within 150 ms at 300,000.

#include "bench/AlternatedRuns.h"
#include "bench/SampleBase.h"
#include "linkbase/CLinks.h"
#include "linkbase/modXML.h"
#include "platform/Application.h"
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
#include <fcntl.h>
#include <fstream>
#include <map>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

enum class Start { Cached, Evicted };

struct Sample {
    double shownMs = 0;
    double closeMs = 0;
    double residentKb = 0; // once shown
    double peakKb = 0;
};

// A figure of /proc/PID/status, in kB.
double StatusKb(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0)
            return std::stod(line.substr(field.size() + 1));
    return 0;
}

// Reads the whole file, as another program that opened it would; the pages stay in the cache.
void ReadThrough(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    std::vector<char> buffer(1 << 20);
    while (::read(fd, buffer.data(), buffer.size()) > 0) {
    }
    ::close(fd);
}

// Asks the kernel to drop the file's pages from the cache; answers the share of them still cached
// (0 where the kernel let them all go).
double Evict(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 1;
    struct stat info {};
    double left = 1;
    if (::fstat(fd, &info) == 0 && info.st_size > 0) {
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
        const size_t size = static_cast<size_t>(info.st_size);
        void* map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
        if (map != MAP_FAILED) {
            std::vector<unsigned char> resident((size + page - 1) / page);
            if (::mincore(map, size, resident.data()) == 0)
                left = static_cast<double>(std::count_if(resident.begin(), resident.end(),
                                                         [](unsigned char in) { return (in & 1) != 0; })) /
                       static_cast<double>(resident.size());
            ::munmap(map, size);
        }
    }
    ::close(fd);
    return left;
}

// One run of the program: until its window is first painted (it stops itself then), then, once a
// person could have closed it and beforeClose has run, from the close (a termination signal, as when
// the session ends) until the end. False when it did not get there.
template <typename BeforeClose> bool RunProgram(Sample& sample, BeforeClose beforeClose) {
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
    // A person closes a window that has just appeared a fifth of a second later at the soonest; the
    // program stays as it was at its first paint meanwhile. Closed within some milliseconds of the stop,
    // the process was mostly spared the teardown of its memory: the kernel still held the address space
    // for a moment and gave it back later from a worker of its own, while a person's close waits for it.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    beforeClose();
    const auto close = Clock::now();
    ::kill(pid, SIGTERM);
    ::kill(pid, SIGCONT);
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    sample.closeMs = std::chrono::duration<double, std::milli>(Clock::now() - close).count();
    return true;
}

// The state of the run that writes the bases.
ProgramState program;
std::map<int, std::map<Start, std::vector<Sample>>> samples; // by entries
double leftCached = 0; // the largest share of a file that stayed cached after its eviction

// A round: a start after another program read the file, closed as it was, then a start after the
// eviction, closed after the touch. The time of the benchmark is the first start's.
void BM_Process(benchmark::State& state) {
    const int entries = static_cast<int>(state.range(0));
    const QByteArray base = QFile::encodeName(program.LinksXmlPath);
    const std::vector<QByteArray> ownFiles{SKELLION_PROGRAM, SKELLION_LIBRARY, base};
    program.BaseLinks = MakeBase(entries);
    if (!modXML::SaveLinks(program)) {
        state.SkipWithError("cannot write the base");
        return;
    }
    // Recorded as the program's own saves record it: the first close then finds the file as written.
    modXML::RecordWrittenStamp(program);
    program.BaseLinks.reset();
    for (auto _ : state) {
        Sample cached;
        ReadThrough(base.constData());
        if (!RunProgram(cached, [] {})) {
            state.SkipWithError("the program did not show its window and end");
            return;
        }
        Sample evicted;
        for (const QByteArray& file : ownFiles)
            leftCached = std::max(leftCached, Evict(file.constData()));
        // Another program touches the file: the close cannot know that it still holds the base.
        if (!RunProgram(evicted, [&base] { ::utimensat(AT_FDCWD, base.constData(), nullptr, 0); })) {
            state.SkipWithError("the program did not show its window and end");
            return;
        }
        state.SetIterationTime(cached.shownMs / 1000);
        samples[entries][Start::Cached].push_back(cached);
        samples[entries][Start::Evicted].push_back(evicted);
    }
}

// The rounds at each size; BENCH_PROCESS_ROUNDS=N gives every size N of them, to see the spread.
void RegisterRounds() {
    bool given = false;
    const int rounds = qEnvironmentVariableIntValue("BENCH_PROCESS_ROUNDS", &given);
    for (const auto& [entries, usual] :
         std::vector<std::pair<int, int>>{{0, 5}, {100000, 7}, {300000, 7}, {1000000, 3}})
        benchmark::RegisterBenchmark("BM_Process", BM_Process)
            ->Arg(entries)
            ->Iterations(given && rounds > 0 ? rounds : usual)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
}

struct Figures {
    std::vector<double> values;

    double Median() const { return skellion::bench::Median(values); }
    double Low() const { return values.empty() ? 0 : *std::min_element(values.begin(), values.end()); }
    double High() const { return values.empty() ? 0 : *std::max_element(values.begin(), values.end()); }
};

} // namespace

int main(int argc, char** argv) {
    skellion::test::TestHome home;
    const bool onX = !qEnvironmentVariableIsEmpty("DISPLAY");
    qputenv("QT_QPA_PLATFORM", onX ? "xcb" : "offscreen");
    qputenv("SKELLION_STOP_WHEN_SHOWN", "1");
    QCoreApplication app(argc, argv);
    // The settings of the program's own name, where its saves of the base are recorded.
    outside::SetupApplication();
    RegisterRounds();
    benchmark::Initialize(&argc, argv);
    if (!modMain::InitDataLocations(program))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // One line per goal, for scripts/bench.sh: work, figure (median, spread), goal, met or missed.
    const int cores = QThread::idealThreadCount();
    const std::string where = std::string(onX ? "X server" : "offscreen") + ", " + std::to_string(cores) +
                              (cores == 1 ? " core" : " cores");
    bool allMet = true;
    const auto figures = [&](int entries, Start start, double Sample::*figure) {
        Figures result;
        for (const Sample& sample : samples[entries][start])
            result.values.push_back(sample.*figure);
        return result;
    };
    const auto line = [&](const char* kind, const std::string& work, const Figures& f, const char* unit,
                          int decimals, double limit) {
        const bool met = !f.values.empty() && f.Median() <= limit;
        if (limit > 0)
            allMet = allMet && met;
        char text[160];
        std::snprintf(text, sizeof text, "%.*f %s (%.*f-%.*f, %zu runs)", decimals, f.Median(), unit,
                      decimals, f.Low(), decimals, f.High(), f.values.size());
        if (limit > 0)
            std::printf("%s\t%s, %s\t%s\t<= %g %s\t%s\n", kind, work.c_str(), where.c_str(), text, limit,
                        unit, met ? "met" : "missed");
        else
            std::printf("%s\t%s, %s\t%s\n", kind, work.c_str(), where.c_str(), text);
    };
    const auto count = [](int entries) {
        return entries == 1000000 ? std::string("1,000,000")
               : entries == 0     ? std::string("0")
                                  : std::to_string(entries / 1000) + ",000";
    };

    for (const auto& [entries, limit] :
         std::vector<std::pair<int, double>>{{100000, 150}, {300000, 330}, {1000000, 1000}}) {
        line("GOAL", "Exec to first paint, " + count(entries) + " entries, the file read before",
             figures(entries, Start::Cached, &Sample::shownMs), "ms", 0, limit);
        line("FIGURE",
             "Exec to first paint, " + count(entries) + " entries, the program's files evicted" +
                 (leftCached > 0
                      ? " (the kernel kept up to " +
                            std::to_string(static_cast<int>(leftCached * 100 + 0.5)) + "% of a file)"
                      : ""),
             figures(entries, Start::Evicted, &Sample::shownMs), "ms", 0, 0);
    }
    line("FIGURE", "Resident memory of the empty program once shown",
         figures(0, Start::Cached, &Sample::residentKb), "kB", 0, 0);
    const double empty = figures(0, Start::Cached, &Sample::residentKb).Median();
    for (const int entries : {100000, 300000, 1000000}) {
        Figures perEntry;
        for (const Sample& sample : samples[entries][Start::Cached])
            perEntry.values.push_back((sample.residentKb - empty) / entries);
        line("GOAL", "Resident memory once shown above the empty program, " + count(entries) + " entries",
             perEntry, "kB an entry", 3, 0.5);
        line("FIGURE", "Peak resident memory, " + count(entries) + " entries",
             figures(entries, Start::Cached, &Sample::peakKb), "kB", 0, 0);
    }
    Figures megabytes;
    for (const Sample& sample : samples[1000000][Start::Cached])
        megabytes.values.push_back(sample.residentKb / 1024);
    line("GOAL", "Resident memory once shown, 1,000,000 entries", megabytes, "MB", 0, 550);
    for (const int entries : {0, 100000, 300000, 1000000})
        line("GOAL", "Close to end of process, nothing changed, " + count(entries) + " entries",
             figures(entries, Start::Cached, &Sample::closeMs), "ms", 0, 30);
    line("GOAL", "Close to end of process after a change (the save included), 300,000 entries",
         figures(300000, Start::Evicted, &Sample::closeMs), "ms", 0, 150);
    line("FIGURE", "Close to end of process after a change (the save included), 1,000,000 entries",
         figures(1000000, Start::Evicted, &Sample::closeMs), "ms", 0, 0);
    return allMet ? 0 : 1;
}
