// SPDX-License-Identifier: GPL-3.0-or-later
// A batch of 1,000 thumbnails of 20 KB from a local server (100 through the relay, five pairs and
// more), against curl fetching the same addresses sequentially over one connection in one process,
// alternated in one run; curl's figure is its wall time less that of a curl process that makes one
// empty transfer. Goals, on the ratio of the medians: at least 0.8 of curl's speed over loopback, and
// 0.95 in the main window through a relay that adds 20 ms each way and passes at most 100 Mbit/s.
// Measured the downloads alone and in the main window, which sets the progress text and lets its events
// run on every block, and every 40 ms selects the line that the batch has got to, shows its codes, caption
// and thumbnail, and paints what changed; each over loopback and through the relay. Run on two cores
// (taskset -c 0,1).

#include "bench/AlternatedRuns.h"
#include "commands/CacheDownloads.h"
#include "commands/IPictureWindow.h"
#include "linkbase/CLinks.h"
#include "platform/Application.h"
#include "program/Startup.h"
#include "state/ProgramState.h"
#include "state/modMain.h"
#include "tests/support/HostStandIn.h"
#include "tests/support/TestHome.h"
#include "ui/main/frmMain.h"

#include "LoopbackRelay.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using skellion::test::HostStandIn;

using skellion::bench::Median;

namespace {

// The state of the program that a benchmark runs.
ProgramState program;

constexpr int FileCount = 1000;
constexpr int RelayedFileCount = 100; // 40 ms a round trip
constexpr qint64 FileSize = 20 * 1024;

QString S(const char* text) {
    return QString::fromLatin1(text);
}

// The window as the batch sees it, without widgets.
class BenchWindow : public IPictureWindow {
public:
    qint32 selected = -1;
    QString last;
    qint32 ListCount() const override { return program.BaseLinks->Count(); }
    qint32 ListIndex() const override { return selected; }
    void ShowBatchLine(qint32 line) override { selected = line; }
    void lstPictures_Click() override {}
    void DownloadMode(bool) override {}
    void SetProgressText(const QString& text) override { last = text; }
    void ShowPendingProgress() override {}
};

// The seconds of each alternated pair.
struct Result {
    std::vector<double> ours;
    std::vector<double> curl;
};

HostStandIn* host = nullptr;
QString work;
QString curlConfig;
qint64 thumbnailSize = 0;
Result alone;
Result inWindow;
Result inWindowRelayed;
Result aloneRelayed;
QString hostName; // where the addresses of the base and of curl's list lead
int batchFiles = FileCount;
QString directHost;
QString relayHost;

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

QString Url(int n) {
    return S("http://") + hostName + S("/t/") + QString::number(n) + S(".jpg");
}

// A JPEG of nearly FileSize bytes: noise compresses badly, so a small picture fills it.
QByteArray Thumbnail() {
    quint32 state = 2463534242u;
    QByteArray best;
    for (int side = 40; side <= 200; side += 2) {
        QImage image(side, side, QImage::Format_RGB32);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                state ^= state << 13;
                state ^= state >> 17;
                state ^= state << 5;
                image.setPixel(x, y, state & 0xFFFFFF);
            }
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", 75);
        if (bytes.size() > FileSize)
            break;
        best = bytes;
    }
    return best;
}

bool Prepare() {
    if (!modMain::InitDataLocations(program))
        return false;
    const QByteArray body = Thumbnail();
    thumbnailSize = body.size();
    host->SetFallback(HostStandIn::Ok(body, "image/jpeg"));
    work = program.TempFolder + S("/bench-downloads");
    QDir().mkpath(work + S("/curl"));
    program.RequestTimeout = 30000;
    return true;
}

// The base and curl's list of count addresses at the host given.
bool Addresses(const QString& name, int count = FileCount) {
    hostName = name;
    batchFiles = count;
    program.BaseLinks = std::make_shared<CLinks>();
    QByteArray config = "silent\nfail\nwrite-out = \"%{time_total}\\n\"\n";
    for (int n = 0; n < count; ++n) {
        const QString key = S("e") + QString::number(n) + S(".");
        program.BaseLinks->AddEntry(key + S("image_link"), Url(n) + S("?picture"));
        program.BaseLinks->AddEntry(key + S("thumb_link"), Url(n));
        program.BaseLinks->AddEntry(key + S("image_name"), S("picture ") + QString::number(n) + S(".jpg"));
        config += "url = \"" + Url(n).toLatin1() + "\"\n";
        config +=
            "output = \"" + QFile::encodeName(work + S("/curl/") + modMain::CacheFileName(Url(n))) + "\"\n";
    }
    curlConfig = work + S("/curl.config");
    QFile file(curlConfig);
    return file.open(QIODevice::WriteOnly) && file.write(config) == config.size();
}

// How long a curl process takes that makes one transfer of nothing: its start and end, taken off
// the batch's wall time. The median of three.
double TimeCurlStart() {
    double runs[3] = {};
    for (double& run : runs) {
        QProcess curl;
        const auto start = std::chrono::steady_clock::now();
        curl.start(S("curl"), {S("-s"), S("-o"), S("/dev/null"), S("file:///dev/null")});
        curl.waitForFinished(30000);
        run = Seconds(start);
    }
    std::sort(std::begin(runs), std::end(runs));
    return runs[1];
}

// curl's time for the batch: its wall time without its start and end. The sum of its own transfer
// times (-w %{time_total}) would leave out work that our side's time holds: each output file's close,
// and setting each transfer up and taking it down.
double TimeCurl(bool& ok) {
    QDir(work + S("/curl")).removeRecursively();
    QDir().mkpath(work + S("/curl"));
    const double startAndEnd = TimeCurlStart();
    QProcess curl;
    const auto start = std::chrono::steady_clock::now();
    curl.start(S("curl"), {S("-K"), curlConfig});
    ok = curl.waitForFinished(300000) && curl.exitStatus() == QProcess::NormalExit && curl.exitCode() == 0;
    const double wall = Seconds(start);
    // Every transfer answered, each in its own time.
    double total = 0;
    int transfers = 0;
    for (const QByteArray& line : curl.readAllStandardOutput().split('\n')) {
        bool parsed = false;
        const double seconds = line.trimmed().toDouble(&parsed);
        if (parsed) {
            total += seconds;
            ++transfers;
        }
    }
    const double batch = wall - startAndEnd;
    ok = ok && transfers == batchFiles && total <= batch;
    return batch;
}

double TimeOurs(CacheDownloads& downloads, benchmark::State& state) {
    QDir(program.ThumbsFolder).removeRecursively();
    QDir().mkpath(program.ThumbsFolder);
    host->ClearRecords();
    const auto start = std::chrono::steady_clock::now();
    downloads.DownloadAll(CacheDownloads::AllThumbnails, false);
    const double ours = Seconds(start);
    if (host->RequestCount() != batchFiles ||
        QDir(program.ThumbsFolder).entryList(QDir::Files).size() != batchFiles)
        state.SkipWithError("the batch did not fetch every thumbnail");
    return ours;
}

// The two sides take turns at going first: what one leaves behind (connections winding down, files just
// deleted, which make creating files slower for a while) falls on both alike.
void RunBatch(benchmark::State& state, CacheDownloads& downloads, Result& result) {
    for (auto _ : state) {
        const bool curlFirst = result.ours.size() % 2 == 1;
        bool curlOk = false;
        double baseline = curlFirst ? TimeCurl(curlOk) : 0;
        const double ours = TimeOurs(downloads, state);
        if (!curlFirst)
            baseline = TimeCurl(curlOk);
        if (!curlOk)
            state.SkipWithError("curl failed");
        state.SetIterationTime(ours);
        result.ours.push_back(ours);
        result.curl.push_back(baseline);
    }
    state.SetBytesProcessed(state.iterations() * batchFiles * thumbnailSize);
    state.counters["curl_ms"] = Median(result.curl) * 1000;
    state.counters["ratio_to_curl"] = Median(result.curl) / Median(result.ours);
}

void BM_Batch1000Thumbnails(benchmark::State& state) {
    Addresses(directHost);
    BenchWindow window;
    CacheDownloads downloads(program, window);
    RunBatch(state, downloads, alone);
}

void BM_Batch1000ThumbnailsInTheWindow(benchmark::State& state) {
    Addresses(directHost);
    frmMain window(program);
    window.show();
    QApplication::processEvents();
    RunBatch(state, *window.Downloads, inWindow);
}

void BM_Batch1000ThumbnailsThroughTheRelay(benchmark::State& state) {
    Addresses(relayHost, RelayedFileCount);
    BenchWindow window;
    CacheDownloads downloads(program, window);
    RunBatch(state, downloads, aloneRelayed);
}
BENCHMARK(BM_Batch1000ThumbnailsThroughTheRelay)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_Batch1000ThumbnailsInTheWindowThroughTheRelay(benchmark::State& state) {
    Addresses(relayHost, RelayedFileCount);
    frmMain window(program);
    window.show();
    QApplication::processEvents();
    RunBatch(state, *window.Downloads, inWindowRelayed);
}

BENCHMARK(BM_Batch1000Thumbnails)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Batch1000ThumbnailsInTheWindow)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
// 100 round trips of 40 ms each a pass.
BENCHMARK(BM_Batch1000ThumbnailsInTheWindowThroughTheRelay)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The speed of ours as a share of curl's.
void Goal(const char* what, const Result& result, double goal) {
    skellion::bench::PrintSpeedGoal(what, result.ours, result.curl, 1, goal);
}

} // namespace

int main(int argc, char** argv) {
    skellion::test::TestHome home;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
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
    LoopbackRelay relay(host->Port(), std::chrono::milliseconds(20), 100e6);
    if (!relay.Listen())
        return 1;
    directHost = host->HostName();
    relayHost = QString::fromStdString(relay.HostName());

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("thumbnails: JPEG of %lld bytes\n", static_cast<long long>(thumbnailSize));
    Goal("Batch of 1,000 thumbnails over loopback, 2 cores", alone, 0.8);
    Goal("Batch of 1,000 thumbnails in the main window over loopback, 2 cores", inWindow, 0.8);
    Goal("Batch of 100 thumbnails, 20 ms each way at 100 Mbit/s, 2 cores", aloneRelayed, 0.95);
    Goal("Batch of 100 thumbnails in the main window, 20 ms each way at 100 Mbit/s, 2 cores", inWindowRelayed,
         0.95);
    QDir(work).removeRecursively();
    QMetaObject::invokeMethod(
        host, [] { delete host; }, Qt::BlockingQueuedConnection);
    serverThread.quit();
    serverThread.wait();
    return 0;
}
