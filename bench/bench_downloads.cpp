// A batch of 1,000 thumbnails of 20 KB from a local server, against curl fetching the same addresses
// sequentially over one connection in one process. Goal: at least 80 % of curl's throughput.

#include "app/CacheDownloads.h"
#include "app/IPictureWindow.h"
#include "app/modMain.h"
#include "linkbase/CLinks.h"
#include "outside/Application.h"
#include "tests/support/HostStandIn.h"
#include "tests/support/TestHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

using skellion::test::HostStandIn;

namespace {

constexpr int FileCount = 1000;
constexpr qint64 FileSize = 20 * 1024;

QString S(const char* text) {
    return QString::fromLatin1(text);
}

// The window as the batch sees it: no widgets, so that the transfers themselves are measured.
class BenchWindow : public IPictureWindow {
public:
    qint32 selected = -1;
    qint32 ListCount() const override { return modMain::BaseLinks->Count(); }
    qint32 ListIndex() const override { return selected; }
    void SelectLine(qint32 line) override { selected = line; }
    void lstPictures_Click() override {}
    QString SelectedLineText() const override { return QString(); }
    QString DirectLinkText() const override { return QString(); }
    QString ThumbLinkText() const override { return QString(); }
    void DownloadMode(bool) override {}
    void SetProgressText(const QString& text) override { last = text; }
    bool IsStopRequested() const override { return false; }
    void ClearStopRequest() override {}
    QString last;
};

HostStandIn* host = nullptr;
QString work;
QString curlConfig;
double ourSeconds = 0;
double curlSeconds = 0;

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

QString Url(int n) {
    return S("http://") + host->HostName() + S("/t/") + QString::number(n) + S(".jpg");
}

bool Prepare() {
    QByteArray body(FileSize, Qt::Uninitialized);
    for (qint64 i = 0; i < FileSize; ++i)
        body[i] = static_cast<char>((i * 131) ^ (i >> 7));
    host->SetFallback(HostStandIn::Ok(body, "image/jpeg"));

    work = QDir::tempPath() + S("/bench-downloads");
    modMain::ThumbsFolder = work + S("/Thumbs");
    modMain::PicturesFolder = work + S("/Pictures");
    QDir().mkpath(modMain::ThumbsFolder);
    QDir().mkpath(modMain::PicturesFolder);
    QDir().mkpath(work + S("/curl"));
    modMain::RequestTimeout = 30000;

    modMain::BaseLinks = std::make_shared<CLinks>();
    QByteArray config = "silent\nfail\n";
    for (int n = 0; n < FileCount; ++n) {
        const QString key = S("e") + QString::number(n) + S(".");
        modMain::BaseLinks->AddEntry(key + S("image_link"), Url(n) + S("?picture"));
        modMain::BaseLinks->AddEntry(key + S("thumb_link"), Url(n));
        config += "url = \"" + Url(n).toLatin1() + "\"\n";
        config +=
            "output = \"" + QFile::encodeName(work + S("/curl/") + modMain::CacheFileName(Url(n))) + "\"\n";
    }
    curlConfig = work + S("/curl.config");
    QFile file(curlConfig);
    return file.open(QIODevice::WriteOnly) && file.write(config) == config.size();
}

double TimeCurl(bool& ok) {
    QDir(work + S("/curl")).removeRecursively();
    QDir().mkpath(work + S("/curl"));
    QProcess curl;
    const auto start = std::chrono::steady_clock::now();
    curl.start(S("curl"), {S("-K"), curlConfig});
    ok = curl.waitForFinished(120000) && curl.exitStatus() == QProcess::NormalExit && curl.exitCode() == 0;
    return Seconds(start);
}

void BM_Batch1000Thumbnails(benchmark::State& state) {
    BenchWindow window;
    CacheDownloads downloads(window);
    for (auto _ : state) {
        QDir(modMain::ThumbsFolder).removeRecursively();
        QDir().mkpath(modMain::ThumbsFolder);
        host->ClearRecords();
        const auto start = std::chrono::steady_clock::now();
        downloads.DownloadAll(CacheDownloads::AllThumbnails, false);
        const double ours = Seconds(start);
        if (host->RequestCount() != FileCount ||
            QDir(modMain::ThumbsFolder).entryList(QDir::Files).size() != FileCount)
            state.SkipWithError("the batch did not fetch every thumbnail");
        bool curlOk = false;
        const double baseline = TimeCurl(curlOk);
        if (!curlOk)
            state.SkipWithError("curl failed");
        state.SetIterationTime(ours);
        ourSeconds += ours;
        curlSeconds += baseline;
    }
    state.SetBytesProcessed(state.iterations() * FileCount * FileSize);
    state.counters["curl_s"] = curlSeconds / double(state.iterations());
    state.counters["ratio_to_curl"] = curlSeconds / ourSeconds;
}

BENCHMARK(BM_Batch1000Thumbnails)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    skellion::test::TestHome home;
    QCoreApplication app(argc, argv);
    outside::SetupApplication();
    benchmark::Initialize(&argc, argv);

    // The server works on a thread of its own, so that it keeps up with curl as with the program.
    QThread serverThread;
    host = new HostStandIn;
    host->SetKeepBodies(false);
    host->moveToThread(&serverThread);
    serverThread.start();
    bool listening = false;
    QMetaObject::invokeMethod(
        host, [&] { listening = host->Listen(); }, Qt::BlockingQueuedConnection);
    if (!listening || !Prepare())
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (ourSeconds > 0) {
        const double ratio = curlSeconds / ourSeconds;
        std::printf(
            "batch   %.2f of curl's throughput (goal >= 0.80) %s; ours %.1f ms, curl %.1f ms per 1,000\n",
            ratio, ratio >= 0.80 ? "met" : "MISSED", ourSeconds * 1000 / 5, curlSeconds * 1000 / 5);
    }
    QMetaObject::invokeMethod(
        host, [] { delete host; }, Qt::BlockingQueuedConnection);
    serverThread.quit();
    serverThread.wait();
    return 0;
}
