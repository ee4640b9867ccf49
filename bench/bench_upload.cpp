// SPDX-License-Identifier: GPL-3.0-or-later
// Upload of a 50 MB picture file to the host stand-in, against curl posting the same form to the same
// server, alternated in one run: directly over loopback, and through a relay that adds 20 ms each way
// and passes at most 100 Mbit/s. curl's figure is its own transfer time (-w %{time_total}), without its
// process start, so ours is the transfer of the same form as UploadTask sends it (the whole task is measured
// besides). Goals: at least 0.8 of curl's speed directly, 0.95 through the relay; peak memory growth of one
// UploadTask at most 16 MB (the file is read from disk as it goes out).

#include "linkbase/CLinks.h"
#include "network/FormData.h"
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
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// The state of the program that a benchmark runs.
ProgramState program;

constexpr qint64 FileSize = 50 * 1024 * 1024;

using Clock = std::chrono::steady_clock;

struct Result {
    double ours = 0;
    double curl = 0;
    int rounds = 0;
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

// Kilobytes of a line of /proc/self/status, such as "VmHWM:".
long StatusKilobytes(const char* key) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(static_cast<qsizetype>(std::strlen(key))).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// Resets VmHWM to the present RSS.
bool ResetPeak() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

bool Upload(const QString& hostName) {
    outside::SettingsStore().WriteSetting(QStringLiteral("Tarnlow"), QStringLiteral("MainHost"), 0, hostName);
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

// The transfer alone, as UploadTask sends it: the like of curl's own transfer time.
bool Transfer(const QString& hostName) {
    outside::FormData form;
    form.AddFileFromDisk(QStringLiteral("fileupload"), QStringLiteral("big.jpg"),
                         QStringLiteral("image/jpeg"), picturePath);
    for (const char* field : {"xml", "class", "public", "rembar"})
        form.AddField(QString::fromLatin1(field), QStringLiteral("yes"));
    const qsizetype colon = hostName.lastIndexOf(QLatin1Char(':'));
    outside::HttpRequest request(&program.Sessions());
    request.MaxResponseSize = 4 * 1024 * 1024;
    NoProgress progress;
    return request.Send({.Host = hostName.left(colon),
                         .Port = static_cast<quint16>(hostName.mid(colon + 1).toUInt()),
                         .Verb = QStringLiteral("POST"),
                         .Path = QStringLiteral("/index.php"),
                         .Headers = form.FormHeaders(),
                         .Body = form.FormRequestBody(),
                         .Timeout = 60000,
                         .UserAgent = outside::HttpRequest::MakeUserAgent(&program.Sessions())},
                        &progress) == 0 &&
           request.StatusCode() == 200;
}

void Alternate(benchmark::State& state, const QString& hostName, Result& result) {
    for (auto _ : state) {
        const auto start = Clock::now();
        if (!Transfer(hostName)) {
            state.SkipWithError("upload failed");
            return;
        }
        const double ours = std::chrono::duration<double>(Clock::now() - start).count();
        const double curl = CurlUpload(hostName);
        if (curl <= 0) {
            state.SkipWithError("curl failed");
            return;
        }
        state.SetIterationTime(ours);
        result.ours += ours;
        result.curl += curl;
        ++result.rounds;
    }
    state.SetBytesProcessed(state.iterations() * FileSize);
    state.counters["curl_ms"] = result.curl * 1000 / std::max(result.rounds, 1);
}

QString directHost;
QString relayHost;

void BM_Upload50MB(benchmark::State& state) {
    Alternate(state, directHost, direct);
}
BENCHMARK(BM_Upload50MB)->Iterations(6)->UseManualTime()->Unit(benchmark::kMillisecond);

// The whole task besides: the form, the transfer, the answer read and the two debug files written.
void BM_UploadTask50MB(benchmark::State& state) {
    for (auto _ : state) {
        if (!Upload(directHost)) {
            state.SkipWithError("upload failed");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * FileSize);
}
BENCHMARK(BM_UploadTask50MB)->Iterations(6)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Upload50MBThroughTheRelay(benchmark::State& state) {
    Alternate(state, relayHost, relayed);
}
BENCHMARK(BM_Upload50MBThroughTheRelay)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

void Goal(const char* work, const Result& result, double goal) {
    if (result.rounds == 0)
        return;
    const double ratio = result.curl / result.ours;
    std::printf("GOAL\t%s\t%.2fx curl's speed (ours %.0f ms, curl %.0f ms)\t>= %.2fx\t%s\n", work, ratio,
                result.ours * 1000 / result.rounds, result.curl * 1000 / result.rounds, goal,
                ratio >= goal ? "met" : "missed");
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
    const long before = StatusKilobytes("VmRSS:");
    const bool reset = ResetPeak();
    const bool uploaded = Upload(directHost);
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
