// SPDX-License-Identifier: GPL-3.0-or-later
// The main window over a base of 100,000 entries, on the offscreen platform, inside this process. Goals:
// RefreshList, until the refilled list is drawn, within 100 ms; the in-process load and window (Main,
// then the window shown offscreen, in a process that already runs) within 1 s. That figure is no start
// time: it leaves out the process start, the X connection and the first paint, which bench_process
// times. Baselines of the same run: a plain QStringListModel of the same names in a plain QListView,
// and a raw pugixml parse of the same Links.XML.

#include <QApplication>

#include "bench/SampleBase.h"
#include "linkbase/CLinks.h"
#include "linkbase/modXML.h"
#include "platform/Application.h"
#include "program/Startup.h"
#include "state/ProgramState.h"
#include "state/modMain.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TestHome.h"
#include "ui/main/frmMain.h"

#include <QFile>
#include <QListView>
#include <QStringListModel>
#include <QTest>
#include <QThread>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>

namespace {

// The state of the program that a benchmark runs.
ProgramState program;

// Times the refill of the main window's list and the whole start-up over a saved base, each next
// to a plain baseline. main sets up the application, the data locations and the saved base before
// any benchmark runs. Measure stores the mean time of each benchmark in the shared seconds map,
// from which SetRatio and later main take their figures. Since SetRatio needs the baseline's entry
// to be there already, each baseline has to be registered ahead of the benchmark that refers to
// it.
constexpr int Entries = 100000;

// Mean seconds per iteration of each benchmark, for the ratios.
std::map<std::string, double> seconds;

using Clock = std::chrono::steady_clock;

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

template <typename Body> void Measure(benchmark::State& state, const std::string& name, Body body) {
    double total = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        body(state);
        total += std::chrono::duration<double>(Clock::now() - start).count();
    }
    seconds[name] = total / static_cast<double>(state.iterations());
    state.counters["ms"] = seconds[name] * 1000;
}

// Call it after Measure has stored name. When the baseline has not run, the counter is left out
// instead of dividing by zero.
void SetRatio(benchmark::State& state, const std::string& name, const std::string& baseline) {
    if (seconds.count(baseline))
        state.counters["ratio"] = seconds[name] / seconds[baseline];
}

void BM_PlainListFill(benchmark::State& state) {
    QStringList names;
    for (qint32 i = 0; i < program.BaseLinks->Count(); ++i)
        names.append(program.BaseLinks->Item(i)->image_name);
    QStringListModel model;
    QListView list;
    list.setUniformItemSizes(true);
    list.setModel(&model);
    list.resize(157, 176);
    list.show();
    Measure(state, "PlainListFill", [&](benchmark::State&) {
        model.setStringList(names);
        list.setCurrentIndex(model.index(0));
        QCoreApplication::processEvents();
    });
}

void BM_RefreshList(benchmark::State& state) {
    frmMain window(program);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        state.SkipWithError("the window was not shown");
    Measure(state, "RefreshList", [&](benchmark::State& s) {
        window.RefreshList();
        QCoreApplication::processEvents();
        if (window.ListCount() != Entries)
            s.SkipWithError("wrong line count");
    });
    SetRatio(state, "RefreshList", "PlainListFill");
}

void BM_RawParse(benchmark::State& state) {
    Measure(state, "RawParse", [](benchmark::State&) {
        QByteArray bytes = ReadAll(program.LinksXmlPath);
        pugi::xml_document document;
        benchmark::DoNotOptimize(document.load_buffer_inplace(bytes.data(), static_cast<size_t>(bytes.size()),
                                                              modXML::ParseOptions, pugi::encoding_utf8));
    });
}

void BM_StartUp(benchmark::State& state) {
    Measure(state, "StartUp", [](benchmark::State& s) {
        if (!modMain::Main(program)) {
            s.SkipWithError("Main failed");
            return;
        }
        frmMain window(program);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window) || window.ListCount() != Entries)
            s.SkipWithError("the window was not shown with the base");
    });
    SetRatio(state, "StartUp", "RawParse");
}

// Benchmarks run in the order of registration: PlainListFill has to precede RefreshList, and
// RawParse has to precede StartUp, for the ratios to be set.
BENCHMARK(BM_PlainListFill)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RefreshList)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawParse)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StartUp)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    skellion::test::TestHome home;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    outside::SetupApplication();
    skellion::test::ScriptedUi ui(program);
    benchmark::Initialize(&argc, argv);

    if (!modMain::InitDataLocations(program))
        return 1;
    program.BaseLinks = MakeBase(Entries);
    if (!modXML::SaveLinks(program)) {
        std::fprintf(stderr, "cannot write the base\n");
        return 1;
    }

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const auto ratio = [](const char* name, const char* baseline) {
        return seconds.count(name) && seconds.count(baseline) ? seconds[name] / seconds[baseline] : 0.0;
    };
    // One line per goal, for scripts/bench.sh: work, figure, goal, met or missed.
    const int cores = QThread::idealThreadCount();
    const QByteArray onCores = QByteArray::number(cores) + (cores == 1 ? " core" : " cores");
    const auto goal = [](const QByteArray& work, double figure, const char* unit, double limit) {
        const bool met = figure > 0 && figure <= limit;
        std::printf("GOAL\t%s\t%.1f%s\t<= %g%s\t%s\n", work.constData(), figure, unit, limit, unit,
                    met ? "met" : "missed");
        return met;
    };
    bool met =
        goal("RefreshList of " + QByteArray::number(Entries) + " entries, " + onCores + ", " +
                 QByteArray::number(ratio("RefreshList", "PlainListFill"), 'f', 2) + " x a plain list fill",
             seconds["RefreshList"] * 1000, " ms", 100);
    met = goal("In-process load and window, offscreen (not a start time), " + QByteArray::number(Entries) +
                   " entries, " + onCores + ", " + QByteArray::number(ratio("StartUp", "RawParse"), 'f', 2) +
                   " x a raw parse of Links.XML",
               seconds["StartUp"] * 1000, " ms", 1000) &&
          met;
    program.InstanceGuard.reset(); // its lock lies in the temporary home
    return ui.boxes.isEmpty() && met ? 0 : 1;
}
