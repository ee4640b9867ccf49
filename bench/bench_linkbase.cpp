// SPDX-License-Identifier: GPL-3.0-or-later
// The link base at 100,000 entries, each side against its baseline in alternated runs, the order of the
// two changing from run to run; the goals compare the medians. Goals: LoadLinks within 1.2 times a raw
// pugixml parse of the same file; LoadLinks of the file with a comment, a processing instruction and a
// CDATA section inside Links within 1.3 times the time and the peak memory of the same file without
// them; SaveLinks within 1.6 times a raw atomic write of the same bytes; Update of 100,000 entries, a
// third of them already in the base, into 100,000 within 50 ms.

#include "bench/AlternatedRuns.h"
#include "bench/ProcessMemory.h"
#include "linkbase/CLinks.h"
#include "linkbase/modXML.h"
#include "platform/Result.h"
#include "state/ProgramState.h"
#include "state/modMain.h"
#include "tests/support/TestHome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <malloc.h>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

using skellion::bench::Median;

namespace {

// The state of the program that a benchmark runs.
ProgramState program;

// Times loading, saving and merging of a link base, the first two against a raw parse and a raw
// file write of the same data. main builds the base in modMain::BaseLinks and writes it to
// modMain::LinksXmlPath, and the benchmarks read from these, so that setup has to come first. Each
// benchmark leaves its best time in the shared seconds map under a name. Afterwards main looks up
// those names, prints one line per goal and turns the outcome into the exit code, so the names
// used on both sides must stay the same.
constexpr int Entries = 100000;

// The runs of each measurement, in seconds.
std::map<std::string, std::vector<double>> runs;

// The least memory that a run of each took at its peak, in bytes.
std::map<std::string, double> peakBytes;

// The base of program.LinksXmlPath with a comment, a processing instruction and a CDATA section inside
// Links.
QString markedUpPath;

using Clock = std::chrono::steady_clock;

// Entries as the host and the toolbars hand them out, about 1 KB each in the file. With knownEvery,
// every knownEvery-th entry is the one of the same position in the base of prefix "old".
std::shared_ptr<CLinks> MakeBase(const QString& prefix, int entries, int knownEvery = 0) {
    auto links = std::make_shared<CLinks>();
    for (int i = 0; i < entries; ++i) {
        const QString key = QStringLiteral("history(%1).").arg(i);
        const bool known = knownEvery > 0 && i % knownEvery == 0;
        const QString id = (known ? QStringLiteral("old") : prefix) + QString::number(i, 36);
        const QString image = QStringLiteral("http://i.tarnlow.example/") + id + QStringLiteral(".jpg");
        const QString thumb = QStringLiteral("http://t.tarnlow.example/") + id + QStringLiteral(".jpg");
        const QString page = QStringLiteral("http://www.tarnlow.example/view/") + id;
        links->AddEntry(key + QStringLiteral("Location"), QStringLiteral("Иван Петров"));
        links->AddEntry(key + QStringLiteral("ad_link"), page);
        links->AddEntry(key + QStringLiteral("image_bb"), QStringLiteral("[url=") + page +
                                                              QStringLiteral("][img]") + image +
                                                              QStringLiteral("[/img][/url]"));
        links->AddEntry(key + QStringLiteral("image_bb2"), QStringLiteral("[url=") + page +
                                                               QStringLiteral("][img=") + image +
                                                               QStringLiteral("][/url]"));
        links->AddEntry(key + QStringLiteral("image_html"),
                        QStringLiteral("<a href=\"") + page +
                            QStringLiteral("\" target=\"_blank\"><img src=\"") + image +
                            QStringLiteral("\" border=\"0\"></a>"));
        links->AddEntry(key + QStringLiteral("image_link"), image);
        links->AddEntry(key + QStringLiteral("image_name"), QStringLiteral("Снимок экрана %1.jpg").arg(i));
        links->AddEntry(key + QStringLiteral("thumb_bb"), QStringLiteral("[url=") + page +
                                                              QStringLiteral("][img]") + thumb +
                                                              QStringLiteral("[/img][/url]"));
        links->AddEntry(key + QStringLiteral("thumb_bb2"), QStringLiteral("[url=") + page +
                                                               QStringLiteral("][img=") + thumb +
                                                               QStringLiteral("][/url]"));
        links->AddEntry(key + QStringLiteral("thumb_html"),
                        QStringLiteral("<a href=\"") + page +
                            QStringLiteral("\" target=\"_blank\"><img src=\"") + thumb +
                            QStringLiteral("\" border=\"0\"></a>"));
        links->AddEntry(key + QStringLiteral("thumb_link"), thumb);
    }
    return links;
}

// A file that cannot be opened gives the same empty array as an empty file, so a caller cannot
// tell the two apart.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The same steps as any atomic replacement: temporary file, write, fsync, rename, fsync of the folder.
bool RawAtomicWrite(const QByteArray& path, const QByteArray& bytes) {
    // The temporary file lies in the same folder as the target, since rename replaces a file
    // atomically only within one file system.
    const QByteArray temp = path + ".raw";
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // All bytes go out in one call, and a short write counts as a failure rather than being
    // continued.
    bool ok = ::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())) == bytes.size();
    // The call stands before "&& ok" here and in the next line, so that a failed write still leads
    // to the flush and the close, and the descriptor is released on each path.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    // Only a file that was fully written, flushed and closed may replace the target; after an
    // earlier failure the target keeps its old content.
    ok = ok && ::rename(temp.constData(), path.constData()) == 0;
    // The rename is an entry in the folder, so the folder needs its own flush to make it durable.
    // This part adds to the time but not to the result: ok stays as it is even when the folder
    // cannot be opened.
    const int dir = ::open(QFile::encodeName(QFileInfo(QString::fromLocal8Bit(path)).path()).constData(),
                           O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return ok;
}

// The bytes of a base with one comment before its first entry, one processing instruction between two
// entries in the middle and a CDATA section in a field of its last entry: the same entries.
QByteArray MarkedUp(QByteArray bytes) {
    const qsizetype cdataAt = bytes.lastIndexOf("<image_name>") + 12;
    const qsizetype cdataEnd = bytes.indexOf("</image_name>", cdataAt);
    bytes.insert(cdataEnd, "]]>");
    bytes.insert(cdataAt, "<![CDATA[");
    const qsizetype middle = bytes.indexOf("</Link>", bytes.size() / 2) + 7;
    bytes.insert(middle, "\r\n  <?note the middle?>");
    const qsizetype first = bytes.indexOf("<Links>") + 7;
    bytes.insert(first, "\r\n  <!-- written by hand -->");
    return bytes;
}

double Seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs the baseline and ours in turn in every iteration, the first of the two changing from one
// iteration to the next, so that both meet the same state of the machine; prepare runs before each,
// outside the measurement. Keeps every run of each.
template <typename Prepare, typename Baseline, typename Ours>
void Compare(benchmark::State& state, const std::string& name, const std::string& baselineName,
             Prepare prepare, Baseline baseline, Ours ours) {
    std::vector<double>& baselineRuns = runs[baselineName];
    std::vector<double>& ourRuns = runs[name];
    bool baselineFirst = true;
    for (auto _ : state) {
        for (int turn = 0; turn < 2; ++turn) {
            const bool isBaseline = (turn == 0) == baselineFirst;
            state.PauseTiming();
            prepare();
            state.ResumeTiming();
            const auto start = Clock::now();
            if (isBaseline)
                baseline(state);
            else
                ours(state);
            (isBaseline ? baselineRuns : ourRuns).push_back(Seconds(start));
        }
        baselineFirst = !baselineFirst;
    }
    prepare();
    state.counters[baselineName + "_ms"] = Median(baselineRuns) * 1000;
    state.counters[name + "_ms"] = Median(ourRuns) * 1000;
    state.counters["ratio"] = Median(ourRuns) / Median(baselineRuns);
}

void BM_LoadLinks(benchmark::State& state) {
    std::shared_ptr<CLinks> links;
    QByteArray bytes;
    pugi::xml_document document;
    Compare(
        state, "LoadLinks", "RawParse",
        [&] {
            // Releasing a result is not part of loading, on either side. LoadLinks gives its memory back
            // to the system: both sides start from there, as in a new process.
            links.reset();
            document.reset();
            bytes = QByteArray();
            ::malloc_trim(0);
        },
        [&](benchmark::State&) {
            bytes = ReadAll(program.LinksXmlPath);
            benchmark::DoNotOptimize(document.load_buffer_inplace(
                bytes.data(), static_cast<size_t>(bytes.size()), modXML::ParseOptions, pugi::encoding_utf8));
        },
        [&](benchmark::State& s) {
            outside::Result failure;
            links = modXML::LoadLinks(program.LinksXmlPath, failure);
            if (!links || links->Count() != Entries)
                s.SkipWithError("LoadLinks failed");
        });
}

// The same file with and without markup that a person or another tool may add inside Links, read in
// turn; the peak is what the process took beyond what it held before the load.
void BM_LoadLinksMarkedUp(benchmark::State& state) {
    std::shared_ptr<CLinks> links;
    double before = 0;
    const auto load = [&](benchmark::State& s, const QString& path, const std::string& name) {
        outside::Result failure;
        links = modXML::LoadLinks(path, failure);
        const double peak = skellion::bench::StatusKilobytes("VmHWM:") * 1024.0 - before;
        peakBytes[name] = peakBytes.count(name) ? std::min(peakBytes[name], peak) : peak;
        if (!links || links->Count() != Entries)
            s.SkipWithError("LoadLinks failed");
    };
    Compare(
        state, "LoadLinksMarkedUp", "LoadLinksPlain",
        [&] {
            links.reset();
            ::malloc_trim(0);
            skellion::bench::ResetPeak();
            before = skellion::bench::StatusKilobytes("VmRSS:") * 1024.0;
        },
        [&](benchmark::State& s) { load(s, program.LinksXmlPath, "LoadLinksPlain"); },
        [&](benchmark::State& s) { load(s, markedUpPath, "LoadLinksMarkedUp"); });
    state.counters["plain_MB"] = peakBytes["LoadLinksPlain"] / 1e6;
    state.counters["marked_up_MB"] = peakBytes["LoadLinksMarkedUp"] / 1e6;
}

void BM_SaveLinks(benchmark::State& state) {
    const QByteArray bytes = ReadAll(program.LinksXmlPath);
    const QByteArray path = QFile::encodeName(program.LinksXmlPath);
    Compare(
        state, "SaveLinks", "RawAtomicWrite", [] {},
        [&](benchmark::State& s) {
            if (!RawAtomicWrite(path, bytes))
                s.SkipWithError("write failed");
        },
        [&](benchmark::State& s) {
            if (!modXML::SaveLinks(program))
                s.SkipWithError("SaveLinks failed");
        });
    if (ReadAll(program.LinksXmlPath) != bytes)
        state.SkipWithError("SaveLinks wrote other bytes");
}

void BM_Update(benchmark::State& state) {
    // A third of the incoming entries are in the base already, as when a history is imported again.
    const std::shared_ptr<CLinks> incoming = MakeBase(QStringLiteral("new"), Entries, 3);
    const qint32 fresh = Entries - (Entries + 2) / 3;
    QStringList names;
    QStringList addresses;
    for (qint32 i = 0; i < program.BaseLinks->Count(); ++i) {
        names << program.BaseLinks->Key(i) + QStringLiteral(".image_link");
        addresses << program.BaseLinks->Item(i)->image_link;
    }
    std::vector<double>& updates = runs["Update"];
    for (auto _ : state) {
        // A base of its own for every merge, made outside the measurement.
        state.PauseTiming();
        auto base = std::make_unique<CLinks>();
        for (qsizetype i = 0; i < names.size(); ++i)
            base->AddEntry(names[i], addresses[i]);
        state.ResumeTiming();
        const auto start = Clock::now();
        qint32 pictures = 0;
        qint32 thumbs = 0;
        if (base->Update(*incoming, QString(), pictures, thumbs, program) != fresh)
            state.SkipWithError("Update added the wrong number");
        updates.push_back(Seconds(start));
        state.PauseTiming();
        base.reset();
        state.ResumeTiming();
    }
    state.counters["ms"] = Median(updates) * 1000;
}

// Many alternated runs each, so that the medians are steady.
BENCHMARK(BM_LoadLinks)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_LoadLinksMarkedUp)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_SaveLinks)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_Update)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);

} // namespace

int main(int argc, char** argv) {
    skellion::test::TestHome home;
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    program.LinksXmlPath = home.DataHome() + QStringLiteral("/Links.XML");
    program.BaseLinks = MakeBase(QStringLiteral("old"), Entries);
    if (!modXML::SaveLinks(program)) {
        std::fprintf(stderr, "cannot write the base\n");
        return 1;
    }
    std::printf("Links.XML of %d entries: %.1f MB\n", Entries,
                static_cast<double>(QFileInfo(program.LinksXmlPath).size()) / 1e6);
    markedUpPath = home.DataHome() + QStringLiteral("/MarkedUp.XML");
    {
        QFile marked(markedUpPath);
        if (!marked.open(QIODevice::WriteOnly) || marked.write(MarkedUp(ReadAll(program.LinksXmlPath))) < 0) {
            std::fprintf(stderr, "cannot write the marked-up base\n");
            return 1;
        }
    }

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // One line per goal, for scripts/bench.sh: work, figure (the median, the spread and the medians
    // of both sides), goal, met or missed.
    const int cores = QThread::idealThreadCount();
    const std::string onCores = std::to_string(cores) + (cores == 1 ? " core" : " cores");
    const auto ratioGoal = [&](const std::string& work, const char* name, const char* baseline,
                               double limit) {
        const std::vector<double>& ours = runs[name];
        const std::vector<double>& theirs = runs[baseline];
        const double ratio = Median(theirs) > 0 ? Median(ours) / Median(theirs) : 0;
        const skellion::bench::PairSpread pairs = skellion::bench::SpreadOfPairs(ours, theirs);
        const bool met = ratio > 0 && ratio <= limit;
        std::printf(
            "GOAL\t%s, %s, median of %zu alternated runs / %s\t%.2fx (pairs %.2f-%.2f; %.1f ms / %.1f "
            "ms)\t<= %gx\t%s\n",
            work.c_str(), onCores.c_str(), pairs.pairs, baseline, ratio, pairs.low, pairs.high,
            Median(ours) * 1000, Median(theirs) * 1000, limit, met ? "met" : "missed");
        return met;
    };
    bool met = ratioGoal("LoadLinks 100,000 entries", "LoadLinks", "RawParse", 1.2);
    met = ratioGoal("LoadLinks 100,000 entries with a comment, an instruction and CDATA inside Links",
                    "LoadLinksMarkedUp", "LoadLinksPlain", 1.3) &&
          met;
    const double memory =
        peakBytes["LoadLinksPlain"] > 0 ? peakBytes["LoadLinksMarkedUp"] / peakBytes["LoadLinksPlain"] : 0.0;
    const bool memoryMet = memory > 0 && memory <= 1.3;
    std::printf("GOAL\tLoadLinks 100,000 entries with a comment, an instruction and CDATA inside Links, %s, "
                "least peak memory / the same file without them\t%.2fx (%.1f MB / %.1f MB)\t<= 1.3x\t%s\n",
                onCores.c_str(), memory, peakBytes["LoadLinksMarkedUp"] / 1e6,
                peakBytes["LoadLinksPlain"] / 1e6, memoryMet ? "met" : "missed");
    met = memoryMet && met;
    met = ratioGoal("SaveLinks 100,000 entries", "SaveLinks", "RawAtomicWrite", 1.6) && met;
    const std::vector<double>& updates = runs["Update"];
    const double update = Median(updates) * 1000;
    const bool updateMet = update > 0 && update <= 50;
    std::printf(
        "GOAL\tUpdate of 100,000 (a third in the base already) into 100,000, %s, median of %zu\t%.1f ms "
        "(%.1f-%.1f)\t<= 50 ms\t%s\n",
        onCores.c_str(), updates.size(), update,
        updates.empty() ? 0 : *std::min_element(updates.begin(), updates.end()) * 1000,
        updates.empty() ? 0 : *std::max_element(updates.begin(), updates.end()) * 1000,
        updateMet ? "met" : "missed");
    met = updateMet && met;
    return met ? 0 : 1;
}
