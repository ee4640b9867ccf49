// SPDX-License-Identifier: GPL-3.0-or-later
// Upload of a 50 MB picture file to the host stand-in. Goals: at least 80 % of curl's throughput posting
// the same file to the same server; peak memory growth at most 3 times the file's size.

#include "app/modMain.h"
#include "linkbase/CLinks.h"
#include "outside/Application.h"
#include "outside/HttpRequest.h"
#include "outside/SettingsStore.h"
#include "tests/support/HostStandIn.h"
#include "tests/support/TestHome.h"
#include "upload/modTarnlowUpload.h"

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

constexpr qint64 FileSize = 50 * 1024 * 1024;

// Seconds of every iteration of each benchmark; the ratio compares medians, which a busy machine's
// stray slow iteration does not move.
std::map<std::string, std::vector<double>> seconds;
using Clock = std::chrono::steady_clock;

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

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

bool Upload() {
    NoProgress progress;
    CLinks links;
    return modTarnlowUpload::UploadTask(progress, picturePath, QStringLiteral("image/jpeg"), QString(),
                                        QString(), 0, links) &&
           links.Count() == 1;
}

void UploadTask(benchmark::State& state) {
    for (auto _ : state) {
        const auto start = Clock::now();
        if (!Upload()) {
            state.SkipWithError("upload failed");
            return;
        }
        seconds["UploadTask"].push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.SetBytesProcessed(state.iterations() * FileSize);
}
BENCHMARK(UploadTask)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

void Curl(benchmark::State& state) {
    const QStringList arguments{QStringLiteral("-s"),
                                QStringLiteral("-o"),
                                QStringLiteral("/dev/null"),
                                QStringLiteral("-X"),
                                QStringLiteral("POST"),
                                QStringLiteral("-H"),
                                QStringLiteral("Content-Type: multipart/form-data; boundary=x"),
                                QStringLiteral("-T"),
                                picturePath,
                                QStringLiteral("http://%1/index.php").arg(host->HostName())};
    for (auto _ : state) {
        QProcess curl;
        const auto start = Clock::now();
        curl.start(QStringLiteral("curl"), arguments);
        if (!curl.waitForFinished(60000) || curl.exitCode() != 0) {
            state.SkipWithError("curl failed");
            return;
        }
        seconds["Curl"].push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.SetBytesProcessed(state.iterations() * FileSize);
}
BENCHMARK(Curl)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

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

    modMain::TempFolder = home.TempDir();
    modMain::RequestTimeout = 60000;
    outside::SettingsStore().WriteSetting(QStringLiteral("Tarnlow"), QStringLiteral("MainHost"), 0,
                                          host->HostName());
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
    const bool uploaded = Upload();
    const long peak = StatusKilobytes("VmHWM:");
    if (!uploaded) {
        std::fprintf(stderr, "the upload failed\n");
        return 1;
    }

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    hostThread.quit();
    hostThread.wait();

    const double fileMB = static_cast<double>(FileSize) / (1024.0 * 1024.0);
    const double upload = Median(seconds["UploadTask"]);
    const double curl = Median(seconds["Curl"]);
    if (upload > 0 && curl > 0) {
        std::printf("UploadTask: %.0f MB/s, curl: %.0f MB/s (medians)\n", fileMB / upload, fileMB / curl);
        std::printf("UploadTask / curl throughput: %.2f (goal >= 0.80)\n", curl / upload);
    }
    if (reset) {
        const double growth = static_cast<double>(peak - before) * 1024.0 / static_cast<double>(FileSize);
        std::printf("Peak memory growth of one upload: %.0f MB, %.2f times the file (goal <= 3)\n",
                    static_cast<double>(peak - before) / 1024.0, growth);
    } else {
        std::printf("Peak memory: /proc/self/clear_refs cannot be written, not measured\n");
    }
    return 0;
}
