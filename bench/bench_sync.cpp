// SPDX-License-Identifier: GPL-3.0-or-later
// Export and unpacking of 1 GB of cache (1,000 files of 1 MB) against cp of the same files, and the
// check of a 10,000-entry sync file, alternated in one run. Goals, on the ratio of the medians: the
// export at least 70 % of the throughput of cp with its copies flushed, the unpacking at least 1.5
// times that of cp, each with at most 64 MB of peak memory growth; the check within 20 ms.
//
// Both sides of the unpacking start alike: a fresh empty target folder made before the clock starts,
// the file system flushed, the sources (the sync file, the cached files) in the page cache, where the
// export and the preparation left them. Both copy page cache to page cache inside the kernel; cp does
// it file after file from 1,000 source files on one core, while the unpacking reads the fields of one
// file and then writes the files on every core that it may run on, each file by a part of its own. On
// two cores 1.5 times cp is within reach of that alone. Nothing is flushed on either side: the unpacked
// files are temporaries that the import reads back and removes.

#include "bench/AlternatedRuns.h"
#include "bench/ProcessMemory.h"
#include "sync/modSyncFileWorks.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/statvfs.h>
#include <unistd.h>

using skellion::bench::Median;

namespace {

constexpr int FileCount = 1000;
constexpr qint64 FileSize = qint64(1) << 20;
constexpr int CheckEntries = 10000;
constexpr qint64 CheckEntrySize = 4096;
constexpr double NeededGigabytes = 4.5; // the cache, the sync file, the unpacked and the copied files

QString work;
QString links, thumbs, pictures, syncFile, unpacked, copied, checkFile;

// Seconds of each round; the medians are compared, as the machine may be busy with other work.
struct Result {
    std::vector<double> ours;
    std::vector<double> cp;
    std::vector<double> cpSynced; // cp, then the copies flushed to disk: the export flushes its file
    double peakGrowthMb = 0;
};
Result exportResult, unpackResult;
double checkMs = 0;

QString S(const char* text) {
    return QString::fromUtf8(text);
}

std::string Quoted(const QString& path) {
    // The paths are of our own making under /tmp: no quote inside.
    std::string quoted(1, '\'');
    quoted.append(QFile::encodeName(path).constData());
    quoted.push_back('\'');
    return quoted;
}

double Seconds(const std::chrono::steady_clock::time_point& start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Run(const std::string& command) {
    if (std::system(command.c_str()) != 0)
        std::fprintf(stderr, "bench_sync: failed: %s\n", command.c_str());
}

// The baseline: cp of the same files that the sync file holds (the link base file and the 1,000
// pictures; the thumbnail folder is empty) into a fresh folder, which is there before the clock starts,
// as the unpack's is; when synced, then the file system flushed to disk (the export flushes its file
// before it reports success).
double TimeCp(bool synced) {
    Run("rm -rf " + Quoted(copied));
    QDir().mkpath(copied);
    Run("sync");
    const auto start = std::chrono::steady_clock::now();
    Run("cp -r " + Quoted(pictures + S("/.")) + " " + Quoted(links) + " " + Quoted(copied) +
        (synced ? " && sync -f " + Quoted(copied) : ""));
    return Seconds(start);
}

bool WriteFile(const QString& path, const QByteArray& data) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

bool Prepare() {
    struct statvfs fs {};
    if (::statvfs("/tmp", &fs) != 0 ||
        double(fs.f_bavail) * double(fs.f_frsize) < NeededGigabytes * (1 << 30)) {
        std::fprintf(stderr, "bench_sync: needs %.1f GB free in /tmp\n", NeededGigabytes);
        return false;
    }
    char name[] = "/tmp/skellion-bench-sync-XXXXXX";
    if (!::mkdtemp(name))
        return false;
    work = QFile::decodeName(name);
    links = work + S("/XML/Links.XML");
    thumbs = work + S("/Thumbs");
    pictures = work + S("/Pictures");
    syncFile = work + S("/out.Sync");
    unpacked = work + S("/unpacked");
    copied = work + S("/copied");
    checkFile = work + S("/check.Sync");
    QDir().mkpath(work + S("/XML"));
    QDir().mkpath(thumbs);
    QDir().mkpath(pictures);
    QDir().mkpath(unpacked);
    if (!WriteFile(links, QByteArray(64 * 1024, 'x')))
        return false;

    quint64 state = 0x9E3779B97F4A7C15ull;
    QByteArray data(FileSize, Qt::Uninitialized);
    for (int i = 0; i < FileCount; ++i) {
        auto* words = reinterpret_cast<quint64*>(data.data());
        for (qint64 w = 0; w < FileSize / 8; ++w) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            words[w] = state;
        }
        const QString path =
            pictures + S("/http~~~i.tarnlow.example~") + QString::number(i) + S("~picture.jpg");
        if (!WriteFile(path, data))
            return false;
    }

    // 10,000 thumbnails of 4 KB under cache names of a usual length.
    QFile check(checkFile);
    if (!check.open(QIODevice::WriteOnly))
        return false;
    const auto int32 = [](qint32 value) {
        char bytes[4];
        qToLittleEndian(value, bytes);
        return QByteArray(bytes, 4);
    };
    check.write(QByteArray("{FC48249E-44AC-4141-A6B4-E910D7AB87BC}") + int32(CheckEntries));
    const QByteArray thumb(CheckEntrySize, 't');
    for (int i = 0; i < CheckEntries; ++i) {
        const QString entryName = S("http~~~t.tarnlow.example~") + QString::number(i) + S("~thumbnail.jpg");
        QByteArray entry = int32(modSyncFileWorks::Thumbnail) + int32(qint32(entryName.size()));
        for (const QChar c : entryName)
            entry += int32(c.unicode()).left(2);
        check.write(entry + int32(qint32(thumb.size())) + thumb);
    }
    return check.error() == QFileDevice::NoError;
}

void Report(benchmark::State& state, const Result& result) {
    state.counters["cp_ms"] = Median(result.cp) * 1000;
    state.counters["ratio_to_cp"] = Median(result.cp) / Median(result.ours);
    if (!result.cpSynced.empty())
        state.counters["ratio_to_cp_synced"] = Median(result.cpSynced) / Median(result.ours);
    state.counters["peak_growth_MB"] = result.peakGrowthMb;
}

// One measured round of an operation on the 1,000 files, with its peak memory growth.
template <typename Operation> void Round(benchmark::State& state, Result& result, Operation operation) {
    Run("sync");
    skellion::bench::ResetPeak();
    const long before = skellion::bench::StatusKilobytes("VmRSS:");
    const auto start = std::chrono::steady_clock::now();
    const bool done = operation();
    const double seconds = Seconds(start);
    result.peakGrowthMb =
        std::max(result.peakGrowthMb, double(skellion::bench::StatusKilobytes("VmHWM:") - before) / 1024.0);
    if (!done)
        state.SkipWithError("the operation failed");
    state.SetIterationTime(seconds);
    result.ours.push_back(seconds);
}

void BM_Export(benchmark::State& state) {
    Result result;
    for (auto _ : state) {
        QFile::remove(syncFile);
        Round(state, result,
              [] { return modSyncFileWorks::WriteSyncFile(syncFile, links, thumbs, pictures); });
        result.cp.push_back(TimeCp(false));
        result.cpSynced.push_back(TimeCp(true));
    }
    state.SetBytesProcessed(state.iterations() * FileCount * FileSize);
    Report(state, result);
    exportResult = result;
}

void BM_Unpack(benchmark::State& state) {
    Result result;
    if (!QFile::exists(syncFile) && !modSyncFileWorks::WriteSyncFile(syncFile, links, thumbs, pictures))
        state.SkipWithError("WriteSyncFile failed");
    for (auto _ : state) {
        // A fresh folder, as cp's: removing the last round's files is not part of the measure.
        QDir(unpacked).removeRecursively();
        QDir().mkpath(unpacked);
        Round(state, result, [] { return modSyncFileWorks::UnpackSyncFile(syncFile, unpacked); });
        result.cp.push_back(TimeCp(false));
    }
    state.SetBytesProcessed(state.iterations() * FileCount * FileSize);
    Report(state, result);
    unpackResult = result;
}

void BM_Check10000Entries(benchmark::State& state) {
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const bool valid = modSyncFileWorks::CheckSyncFile(checkFile);
        const double seconds = Seconds(start);
        if (!valid)
            state.SkipWithError("CheckSyncFile refused the file");
        state.SetIterationTime(seconds);
        total += seconds;
    }
    checkMs = total * 1000.0 / double(state.iterations());
    state.counters["ms"] = checkMs;
}

BENCHMARK(BM_Export)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Unpack)->Iterations(11)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Check10000Entries)->Iterations(50)->UseManualTime()->Unit(benchmark::kMillisecond);

// One line a goal, as scripts/bench.sh collects them: work, figure, goal, met or missed.
void Goal(const std::string& task, const std::string& figure, const char* goal, bool met) {
    std::printf("GOAL\t%s\t%s\t%s\t%s\n", task.c_str(), figure.c_str(), goal, met ? "met" : "missed");
}

std::string Number(double value, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// The export flushes what it writes, so its baseline is cp with its copies flushed too, the same work;
// an unflushed cp is shown beside it.
void Summary(const std::string& what, const Result& result, double goal) {
    const double plain = Median(result.cp) / Median(result.ours);
    const bool flushed = !result.cpSynced.empty();
    const std::vector<double>& cp = flushed ? result.cpSynced : result.cp;
    const double ratio = Median(cp) / Median(result.ours);
    const skellion::bench::PairSpread pairs = skellion::bench::SpreadOfPairs(cp, result.ours);
    const std::string spread =
        pairs.pairs == 0 ? std::string() : " (pairs " + Number(pairs.low, 2) + "-" + Number(pairs.high, 2);
    const std::string figure = flushed ? Number(ratio, 2) + " of cp's throughput with the copies flushed" +
                                             spread + "; " + Number(plain, 2) + " of an unflushed cp)"
                                       : Number(ratio, 2) + " of cp's throughput" + spread + ")";
    Goal(what + " of a sync file, median of " + std::to_string(pairs.pairs) + " alternated pairs", figure,
         (">= " + Number(goal, 2)).c_str(), ratio >= goal);
    Goal(what + " of a sync file, peak memory growth", Number(result.peakGrowthMb, 1) + " MB", "<= 64 MB",
         result.peakGrowthMb <= 64);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!Prepare())
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!exportResult.ours.empty())
        Summary("Export", exportResult, 0.70);
    if (!unpackResult.ours.empty())
        Summary("Unpack", unpackResult, 1.5);
    if (checkMs > 0)
        Goal("CheckSyncFile of 10,000 entries", Number(checkMs, 2) + " ms", "<= 20 ms", checkMs <= 20);
    QDir(work).removeRecursively();
    return 0;
}
