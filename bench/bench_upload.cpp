// SPDX-License-Identifier: GPL-3.0-or-later
// Upload of a 50 MB picture file to the host stand-in through the program's own UploadTask (the form
// that an upload run sends, the answer read, the debug copies written), against curl posting the same
// form to the same server, alternated in one run with the order changing from pair to pair: directly
// over loopback, and through a relay that adds 20 ms each way and passes at most 100 Mbit/s. curl's
// figure is its own transfer time (-w %{time_total}), without its process start. Goals: at least 0.8
// of curl's speed directly, 0.95 through the relay (five pairs at least); peak memory growth of one
// UploadTask at most 16 MB (the file is read from disk as it goes out).

#include "bench/AlternatedRuns.h"
#include "bench/ProcessMemory.h"
#include "linkbase/CLinks.h"
#include "network/HttpRequest.h"
#include "platform/Application.h"
#include "platform/SettingsStore.h"
#include "state/ProgramState.h"
#include "state/modMain.h"
#include "tests/support/HostStandIn.h"
#include "tests/support/TestHome.h"
#include "upload/modTarnlowUpload.h"

#include "LoopbackRelay.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

using skellion::bench::Median;
using skellion::bench::ResetPeak;
using skellion::bench::StatusKilobytes;

namespace {

// The state of the program that a benchmark runs.
ProgramState program;

constexpr qint64 FileSize = 50 * 1024 * 1024;

using Clock = std::chrono::steady_clock;

// The seconds of each alternated pair.
struct Result {
    std::vector<double> ours;
    std::vector<double> curl;
};

Result direct;
Result relayed;

QString picturePath;
skellion::test::HostStandIn* host = nullptr;

class NoProgress : public outside::IHTTPRequestCallback {
public:
    void BlockSent(const QByteArray&, qint64, qint64, bool&) override {}
    void BlockReceived(const QByteArray&, const QByteArray&, qint64, qint64, bool&) override {}
};

// The host that the uploads go to: a write of the settings file, done before the time is taken.
void SetHost(const QString& hostName) {
    outside::SettingsStore().WriteSetting(QStringLiteral("Tarnlow"), QStringLiteral("MainHost"), 0, hostName);
}

bool Upload() {
    NoProgress progress;
    CLinks links;
    return modTarnlowUpload::UploadTask(program, progress, picturePath, QStringLiteral("image/jpeg"),
                                        QString(), QString(), 0, links) &&
           links.Count() == 1;
}

// The same form as UploadTask posts; curl's own time of the transfer, or a negative figure.
double CurlUpload(const QString& hostName) {
    const QStringList arguments{QStringLiteral("-s"),
                                QStringLiteral("-o"),
                                QStringLiteral("/dev/null"),
                                QStringLiteral("-w"),
                                QStringLiteral("%{time_total}"),
                                QStringLiteral("-H"),
                                QStringLiteral("Expect:"),
                                QStringLiteral("-F"),
                                QStringLiteral("fileupload=@%1;type=image/jpeg").arg(picturePath),
                                QStringLiteral("-F"),
                                QStringLiteral("xml=yes"),
                                QStringLiteral("-F"),
                                QStringLiteral("class=r"),
                                QStringLiteral("-F"),
                                QStringLiteral("public=yes"),
                                QStringLiteral("-F"),
                                QStringLiteral("rembar=yes"),
                                QStringLiteral("http://%1/index.php").arg(hostName)};
    QProcess curl;
    curl.start(QStringLiteral("curl"), arguments);
    if (!curl.waitForFinished(120000) || curl.exitCode() != 0)
        return -1;
    bool ok = false;
    const double seconds = curl.readAllStandardOutput().trimmed().toDouble(&ok);
    return ok ? seconds : -1;
}

void Alternate(benchmark::State& state, const QString& hostName, Result& result) {
    bool oursFirst = true;
    SetHost(hostName);
    for (auto _ : state) {
        double ours = -1;
        double curl = -1;
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn == 0) == oursFirst) {
                const auto start = Clock::now();
                if (Upload())
                    ours = std::chrono::duration<double>(Clock::now() - start).count();
            } else {
                curl = CurlUpload(hostName);
            }
        }
        oursFirst = !oursFirst;
        if (ours <= 0 || curl <= 0) {
            state.SkipWithError(ours <= 0 ? "upload failed" : "curl failed");
            return;
        }
        state.SetIterationTime(ours);
        result.ours.push_back(ours);
        result.curl.push_back(curl);
    }
    state.SetBytesProcessed(state.iterations() * FileSize);
    state.counters["curl_ms"] = Median(result.curl) * 1000;
}

QString directHost;
QString relayHost;

void BM_Upload50MB(benchmark::State& state) {
    Alternate(state, directHost, direct);
}
BENCHMARK(BM_Upload50MB)->Iterations(11)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Upload50MBThroughTheRelay(benchmark::State& state) {
    Alternate(state, relayHost, relayed);
}
BENCHMARK(BM_Upload50MBThroughTheRelay)->Iterations(6)->UseManualTime()->Unit(benchmark::kMillisecond);

// The speed of ours as a share of curl's.
void Goal(const char* work, const Result& result, double goal) {
    skellion::bench::PrintSpeedGoal(work, result.ours, result.curl, 0, goal);
}

} // namespace

int main(int argc, char** argv) {
    skellion::test::TestHome home;
    QCoreApplication app(argc, argv);
    outside::SetupApplication();
    benchmark::Initialize(&argc, argv);

    // The host runs on a thread of its own, so that it keeps reading while curl runs.
    QThread hostThread;
    host = new skellion::test::HostStandIn;
    host->SetKeepBodies(false);
    host->SetDefault("/index.php", skellion::test::HostStandIn::Ok(
                                       "<links><image_link>http://i.tarnlow.example/p.jpg</image_link>"
                                       "</links>"));
    host->moveToThread(&hostThread);
    QObject::connect(&hostThread, &QThread::finished, host, &QObject::deleteLater);
    hostThread.start();
    bool listening = false;
    QMetaObject::invokeMethod(
        host, [&] { listening = host->Listen(); }, Qt::BlockingQueuedConnection);
    if (!listening) {
        std::fprintf(stderr, "the stand-in does not listen\n");
        return 1;
    }

    program.TempFolder = home.TempDir();
    program.RequestTimeout = 60000;
    LoopbackRelay relay(host->Port(), std::chrono::milliseconds(20), 100e6);
    if (!relay.Listen())
        return 1;
    directHost = host->HostName();
    relayHost = QString::fromStdString(relay.HostName());
    picturePath = QDir(home.TempDir()).filePath(QStringLiteral("big.jpg"));
    {
        QFile picture(picturePath);
        QByteArray block(1024 * 1024, Qt::Uninitialized);
        for (qsizetype i = 0; i < block.size(); ++i)
            block[i] = static_cast<char>((i * 7919) >> 3);
        if (!picture.open(QIODevice::WriteOnly))
            return 1;
        for (qint64 written = 0; written < FileSize; written += block.size())
            picture.write(block);
    }

    // Peak memory of one upload, the first of the run (nothing of it is cached yet).
    SetHost(directHost);
    const long before = StatusKilobytes("VmRSS:");
    const bool reset = ResetPeak();
    const bool uploaded = Upload();
    const long peak = StatusKilobytes("VmHWM:");
    if (!uploaded) {
        std::fprintf(stderr, "the upload failed\n");
        return 1;
    }

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    Goal("Upload of 50 MB over loopback, 2 cores", direct, 0.8);
    Goal("Upload of 50 MB, 20 ms each way at 100 Mbit/s, 2 cores", relayed, 0.95);
    if (reset) {
        const double growth = static_cast<double>(peak - before) / 1024.0;
        std::printf("GOAL\tPeak memory growth of a 50 MB upload\t%.1f MB\t<= 16 MB\t%s\n", growth,
                    growth <= 16 ? "met" : "missed");
    } else {
        std::printf("Peak memory: /proc/self/clear_refs cannot be written, not measured\n");
    }
    hostThread.quit();
    hostThread.wait();
    return 0;
}
