// SPDX-License-Identifier: GPL-3.0-or-later
// The upload window's run. Goals: 100 files of 1 MB through the run to a host on 127.0.0.1 at least the
// throughput (the ratio of the medians, repetitions interleaved) of the same work done by hand: one curl
// process posting the same forms to the same host in the same run, then a copy of each file kept, as the
// run keeps one in the pictures cache. curl's figure is the sum of its transfers' own times
// (-w %{time_total}) without its process start, the copy's the time of copy_file_range file by file.
// A 4 GB file uploaded with a peak memory growth of at most 64 MB.

#include "bench/AlternatedRuns.h"
#include "bench/ProcessMemory.h"
#include "linkbase/CLinks.h"
#include "platform/Application.h"
#include "platform/SettingsStore.h"
#include "program/Startup.h"
#include "state/ProgramState.h"
#include "state/modMain.h"
#include "tests/support/HostStandIn.h"
#include "tests/support/TestHome.h"
#include "upload/UploadTasks.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using skellion::bench::Median;
using skellion::bench::ResetPeak;
using skellion::bench::StatusKilobytes;

namespace {

// The state of the program that a benchmark runs.
ProgramState program;

constexpr int Files = 100;
constexpr qint64 FileSize = 1024 * 1024;
constexpr qint64 BigSize = 4LL * 1024 * 1024 * 1024;

using Clock = std::chrono::steady_clock;
std::map<std::string, std::vector<double>> seconds;
QStringList files;
skellion::test::HostStandIn* host = nullptr;

// A real host gives every picture an address of its own, so every cache copy is a new file. The answers
// of one turn are queued before it starts, outside the time taken; both sides get them alike.
int answered = 0;
void QueueAnswers(int count) {
    for (int i = 0; i < count; ++i) {
        host->Enqueue("/index.php", skellion::test::HostStandIn::Ok(
                                        "<links><image_link>http://i.tarnlow.example/p" +
                                        QByteArray::number(++answered) + ".png</image_link></links>"));
    }
}

// What a turn left behind (cache copies, the journal) is taken away before the next, outside the time
// taken: every turn starts as a run does after the window's last merge.
void ClearRunFiles() {
    QDir(program.PicturesFolder).removeRecursively();
    QDir().mkpath(program.PicturesFolder);
    QFile::remove(QDir(program.XmlFolder).filePath(QStringLiteral("Uploaded.XML")));
}

bool Run(const QStringList& names) {
    program.BaseLinks = std::make_shared<CLinks>();
    UploadTasks tasks(program);
    tasks.AddTaskFiles(names);
    tasks.RunUpload();
    return tasks.Count() == 0 && tasks.UploadedLinks->Count() == names.size();
}

void WindowRun(benchmark::State& state) {
    for (auto _ : state) {
        ClearRunFiles();
        QueueAnswers(Files);
        const auto start = Clock::now();
        if (!Run(files)) {
            state.SkipWithError("the run failed");
            return;
        }
        seconds["run"].push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.SetBytesProcessed(state.iterations() * Files * FileSize);
}

// The copies that a person keeps beside the upload, into a folder emptied before every turn (outside the
// time taken, as the run's cache): each file in one copy inside the kernel, without a flush, as the run
// copies. Answers the seconds that the copies took, or -1 when one failed.
double CopyFiles() {
    const QString folder = QDir(program.PicturesFolder).filePath(QStringLiteral("../kept"));
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const auto start = Clock::now();
    for (const QString& file : std::as_const(files)) {
        const int from = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
        const QByteArray target = QFile::encodeName(QDir(folder).filePath(QFileInfo(file).fileName()));
        const int to = ::open(target.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ssize_t copied = 0;
        for (qint64 left = FileSize; from >= 0 && to >= 0 && left > 0; left -= copied) {
            copied = ::copy_file_range(from, nullptr, to, nullptr, static_cast<size_t>(left), 0);
            if (copied <= 0)
                break;
        }
        if (from >= 0)
            ::close(from);
        if (to < 0 || ::close(to) != 0 || copied <= 0)
            return -1;
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The same forms, posted by one curl process over one kept connection, without the round trip of
// "Expect: 100-continue" that the run does not make either.
void Curl(benchmark::State& state) {
    QStringList arguments;
    for (const QString& file : std::as_const(files)) {
        if (!arguments.isEmpty())
            arguments << QStringLiteral("--next");
        arguments << QStringLiteral("-s") << QStringLiteral("-o") << QStringLiteral("/dev/null")
                  << QStringLiteral("-w") << QStringLiteral("%{time_total}\n") << QStringLiteral("-H")
                  << QStringLiteral("Expect:") << QStringLiteral("-F")
                  << QStringLiteral("fileupload=@%1;type=image/png").arg(file) << QStringLiteral("-F")
                  << QStringLiteral("xml=yes") << QStringLiteral("-F") << QStringLiteral("class=r")
                  << QStringLiteral("-F") << QStringLiteral("public=yes") << QStringLiteral("-F")
                  << QStringLiteral("rembar=yes")
                  << QStringLiteral("http://%1/index.php").arg(host->HostName());
    }
    for (auto _ : state) {
        QueueAnswers(Files);
        QProcess curl;
        curl.start(QStringLiteral("curl"), arguments);
        if (!curl.waitForFinished(120000) || curl.exitCode() != 0) {
            state.SkipWithError("curl failed");
            return;
        }
        // The transfers' own times: the process's start is work that the run does not do.
        double total = 0;
        int transfers = 0;
        for (const QByteArray& line : curl.readAllStandardOutput().split('\n')) {
            bool ok = false;
            const double time = line.trimmed().toDouble(&ok);
            if (ok) {
                total += time;
                ++transfers;
            }
        }
        if (transfers != Files) {
            state.SkipWithError("curl told no times");
            return;
        }
        const double copies = CopyFiles();
        if (copies < 0) {
            state.SkipWithError("the copies failed");
            return;
        }
        seconds["posts"].push_back(total);
        total += copies;
        state.SetIterationTime(total);
        seconds["curl"].push_back(total);
    }
    state.SetBytesProcessed(state.iterations() * Files * FileSize);
}

BENCHMARK(WindowRun)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(5);
BENCHMARK(Curl)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3)->Repetitions(5);

void Goal(const char* work, const QString& figure, const char* goal, bool met) {
    std::printf("GOAL\t%s\t%s\t%s\t%s\n", work, qPrintable(figure), goal, met ? "met" : "missed");
}

} // namespace

int main(int argc, char** argv) {
    skellion::test::TestHome home;
    QCoreApplication app(argc, argv);
    outside::SetupApplication();
    // The repetitions of the two take turns, so that both see the same load of the machine.
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    // The program's name, the interleaving, then the arguments given.
    std::vector<char*> arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.push_back(argv[i]);
        if (i == 0)
            arguments.push_back(interleave);
    }
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    if (!modMain::InitDataLocations(program))
        return 1;
    program.RequestTimeout = 120000;

    QThread hostThread;
    host = new skellion::test::HostStandIn;
    host->SetKeepBodies(false);
    host->SetDefault("/index.php",
                     skellion::test::HostStandIn::Ok(
                         "<links><image_link>http://i.tarnlow.example/p.png</image_link></links>"));
    host->moveToThread(&hostThread);
    QObject::connect(&hostThread, &QThread::finished, host, &QObject::deleteLater);
    hostThread.start();
    bool listening = false;
    QMetaObject::invokeMethod(
        host, [&] { listening = host->Listen(); }, Qt::BlockingQueuedConnection);
    if (!listening)
        return 1;
    outside::SettingsStore().WriteSetting(QStringLiteral("Tarnlow"), QStringLiteral("MainHost"), 0,
                                          host->HostName());

    QByteArray block(FileSize, Qt::Uninitialized);
    for (qsizetype i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>((i * 7919) >> 3);
    for (int i = 0; i < Files; ++i) {
        const QString path = QDir(home.TempDir()).filePath(QStringLiteral("%1.png").arg(i));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(block) != block.size())
            return 1;
        files << path;
    }

    // One picture of 4 GB, sparse on disk; its run goes first, before anything is cached.
    const QString big = QDir(home.TempDir()).filePath(QStringLiteral("big.png"));
    {
        QFile file(big);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(BigSize))
            return 1;
    }
    const long before = StatusKilobytes("VmRSS:");
    const bool reset = ResetPeak();
    const bool bigDone = Run({big});
    const long peak = StatusKilobytes("VmHWM:");
    QFile::remove(big);
    QDir(program.PicturesFolder).removeRecursively();
    QDir().mkpath(program.PicturesFolder);

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    hostThread.quit();
    hostThread.wait();

    const double run = Median(seconds["run"]);
    const double curl = Median(seconds["curl"]);
    if (run > 0 && curl > 0) {
        const double ratio = curl / run;
        const auto spread = [](const std::vector<double>& values) {
            const auto [low, high] = std::minmax_element(values.begin(), values.end());
            return QStringLiteral("%1-%2 ms").arg(*low * 1000, 0, 'f', 0).arg(*high * 1000, 0, 'f', 0);
        };
        // The i-th run of each side makes a pair.
        const skellion::bench::PairSpread pairs =
            skellion::bench::SpreadOfPairs(seconds["curl"], seconds["run"]);
        Goal("upload run, 100 files of 1 MB, 2 cores, medians of the interleaved repetitions",
             QStringLiteral(
                 "%1x curl and the copies (pairs %2-%3; ours %4 ms, %5; curl and the copies %6 ms, %7)")
                 .arg(ratio, 0, 'f', 2)
                 .arg(pairs.low, 0, 'f', 2)
                 .arg(pairs.high, 0, 'f', 2)
                 .arg(run * 1000, 0, 'f', 0)
                 .arg(spread(seconds["run"]))
                 .arg(curl * 1000, 0, 'f', 0)
                 .arg(spread(seconds["curl"])),
             ">= 1.0", ratio >= 1.0);
    }
    const double posts = Median(seconds["posts"]);
    if (run > 0 && posts > 0)
        std::printf("FIGURE\tupload run against curl's posts alone, without the copies, 2 cores\t%.2fx "
                    "(curl's posts %.0f ms)\n",
                    posts / run, posts * 1000);
    if (reset && bigDone) {
        const double growthMB = static_cast<double>(peak - before) / 1024.0;
        Goal("upload run, one 4 GB file, 2 cores",
             QStringLiteral("%1 MB peak growth").arg(growthMB, 0, 'f', 0), "<= 64 MB", growthMB <= 64);
    } else {
        Goal("upload run, one 4 GB file, 2 cores", QStringLiteral("not measured"), "<= 64 MB", false);
    }
    return 0;
}
