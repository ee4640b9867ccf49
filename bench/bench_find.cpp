// SPDX-License-Identifier: GPL-3.0-or-later
// Find in a base of 300,000 entries on one core. Goal: every keystroke answers within 30 ms, Ctrl+F
// (which builds the folded copy of the base) among them; the keystrokes type a word one character at a
// time from the middle of the base, go to the next and the previous match, and end in a text that
// matches nothing. Measured twice: the find alone, and through the main window on the offscreen
// platform (the field, the selection, the boxes and the thumbnail, the list painted). Baseline of the
// same run: the three fields of every entry searched with QString::contains, case-insensitive, for the
// text that matches nothing. Also told: the memory that the folded copy takes per entry.

#include <QApplication>

#include "linkbase/BaseSearch.h"
#include "linkbase/CLinks.h"
#include "linkbase/modXML.h"
#include "platform/Application.h"
#include "platform/Result.h"
#include "program/Startup.h"
#include "state/ProgramState.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TestHome.h"
#include "ui/main/FindField.h"
#include "ui/main/frmMain.h"

#include <QListView>
#include <QTest>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <malloc.h>
#include <map>
#include <string>
#include <vector>

namespace {

ProgramState program;

constexpr int Entries = 300000;
constexpr int StartLine = Entries / 2;

using Clock = std::chrono::steady_clock;

// The best run of each keystroke, in seconds, by benchmark; and the best of the baseline.
std::map<std::string, std::vector<double>> keystrokes;
double baselineSeconds = 0;
double bytesPerEntry = 0;
double heapPerEntry = 0;

QString NameOf(int i) {
    switch (i % 6) {
    case 0:
        return QStringLiteral("Снимок экрана %1.png").arg(i);
    case 1:
        return QStringLiteral("IMG_%1.JPG").arg(i, 6, 10, QLatin1Char('0'));
    case 2:
        return QStringLiteral("Отпуск в Крыму, день %1.jpg").arg(i % 14 + 1);
    case 3:
        return QStringLiteral("DSC%1.jpg").arg(i, 6, 10, QLatin1Char('0'));
    case 4:
        return QStringLiteral("Ёлка у бабушки %1.jpeg").arg(i);
    default:
        return QStringLiteral("screenshot_%1 (2).png").arg(i);
    }
}

std::shared_ptr<CLinks> MakeBase() {
    const QString owners[] = {QStringLiteral("Иван Петров"), QStringLiteral("Anna Smith"),
                              QStringLiteral("Пётр Семёнов"), QStringLiteral("Мария Ёлкина")};
    auto links = std::make_shared<CLinks>();
    for (int i = 0; i < Entries; ++i) {
        const QString key = QStringLiteral("history(%1).").arg(i);
        const QString id = QString::number(quint64(i) * 7919 + 104729, 36);
        links->AddEntry(key + QStringLiteral("image_name"), NameOf(i));
        links->AddEntry(key + QStringLiteral("image_link"),
                        QStringLiteral("http://i.tarnlow.example/") + id + QStringLiteral(".jpg"));
        links->AddEntry(key + QStringLiteral("thumb_link"),
                        QStringLiteral("http://t.tarnlow.example/") + id + QStringLiteral(".jpg"));
        links->AddEntry(key + QStringLiteral("Location"), owners[(i / 7) % 4]);
    }
    return links;
}

// What the person does after Ctrl+F: types the word, then F3, Shift+Enter, one more letter that
// leaves no match, and Shift+Enter once more.
QString Word() {
    return QStringLiteral("ЁЛКА у бабушки 2999");
}
// The entry that the keystrokes end on: the first from the middle on whose name holds the word.
constexpr qint32 FoundLine = 299902;
constexpr char16_t NoMatchLetter = u'ж';

enum class Step { Open, Letter, Next, Previous };

struct Keystroke {
    Step step;
    QChar letter;
};

std::vector<Keystroke> Keystrokes() {
    std::vector<Keystroke> strokes{{Step::Open, {}}};
    for (const QChar c : Word())
        strokes.push_back({Step::Letter, c});
    strokes.push_back({Step::Next, {}});
    strokes.push_back({Step::Previous, {}});
    strokes.push_back({Step::Letter, QChar(NoMatchLetter)});
    strokes.push_back({Step::Previous, {}});
    return strokes;
}

double Seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void KeepBest(std::vector<double>& best, size_t index, double run) {
    if (best.size() <= index)
        best.resize(index + 1, 0);
    best[index] = best[index] == 0 ? run : std::min(best[index], run);
}

size_t HeapInUse() {
    const struct mallinfo2 info = ::mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The find as the window asks it, on a copy that the first keystroke builds.
void BM_FindInBase(benchmark::State& state) {
    const std::vector<Keystroke> strokes = Keystrokes();
    std::vector<double>& best = keystrokes["FindInBase"];
    for (auto _ : state) {
        BaseSearch search(program);
        const size_t heapBefore = HeapInUse();
        QString text;
        qint32 selected = StartLine;
        for (size_t i = 0; i < strokes.size(); ++i) {
            const auto start = Clock::now();
            qint32 found = -1;
            switch (strokes[i].step) {
            case Step::Open:
                search.Prepare();
                found = selected;
                break;
            case Step::Letter:
                text += strokes[i].letter;
                found = search.Find(SearchFolded(text), selected, SearchDirection::Forward);
                break;
            case Step::Next:
                found = search.Find(SearchFolded(text), selected + 1, SearchDirection::Forward);
                break;
            case Step::Previous:
                found = search.Find(SearchFolded(text), selected - 1, SearchDirection::Backward);
                break;
            }
            if (found >= 0)
                selected = found;
            KeepBest(best, i, Seconds(start));
            if (i == 0) {
                bytesPerEntry = double(search.Bytes()) / Entries;
                heapPerEntry = double(HeapInUse() - heapBefore) / Entries;
            }
        }
        if (selected != FoundLine)
            state.SkipWithError("the word found another entry");
    }
    state.counters["worst_ms"] = *std::max_element(best.begin(), best.end()) * 1000;
    state.counters["bytes_per_entry"] = bytesPerEntry;
}

// The three fields of every entry, each searched as it stands: what the copy spares.
void BM_PlainContains(benchmark::State& state) {
    const QString text = Word() + QChar(NoMatchLetter);
    const CLinks& links = *program.BaseLinks;
    for (auto _ : state) {
        const auto start = Clock::now();
        qint32 found = -1;
        for (qint32 i = 0; i < links.Count() && found < 0; ++i) {
            const std::shared_ptr<CLink> link = links.Item(i);
            if (link->image_name.contains(text, Qt::CaseInsensitive) ||
                link->image_link.contains(text, Qt::CaseInsensitive) ||
                link->Location.contains(text, Qt::CaseInsensitive))
                found = i;
        }
        benchmark::DoNotOptimize(found);
        const double run = Seconds(start);
        baselineSeconds = baselineSeconds == 0 ? run : std::min(baselineSeconds, run);
    }
    state.counters["ms"] = baselineSeconds * 1000;
}

// The same keystrokes through the main window, each until the window has painted what it changed.
void BM_FindInWindow(benchmark::State& state) {
    const std::vector<Keystroke> strokes = Keystrokes();
    std::vector<double>& best = keystrokes["FindInWindow"];
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<frmMain>(program);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get())) {
            state.SkipWithError("the window was not shown");
            return;
        }
        window->activateWindow();
        window->SelectLine(StartLine);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        for (size_t i = 0; i < strokes.size(); ++i) {
            const auto start = Clock::now();
            switch (strokes[i].step) {
            case Step::Open:
                QTest::keyClick(window->lstPictures, Qt::Key_F, Qt::ControlModifier);
                break;
            case Step::Letter:
                QTest::sendKeyEvent(QTest::Click, window->txtFind, Qt::Key_unknown,
                                    QString(strokes[i].letter), Qt::NoModifier);
                break;
            case Step::Next:
                QTest::keyClick(window->txtFind, Qt::Key_F3);
                break;
            case Step::Previous:
                QTest::keyClick(window->txtFind, Qt::Key_Return, Qt::ShiftModifier);
                break;
            }
            QCoreApplication::processEvents();
            KeepBest(best, i, Seconds(start));
        }
        if (window->ListIndex() != FoundLine || !window->txtFind->NoMatchShown())
            state.SkipWithError("the field found another entry");
        state.PauseTiming();
        window->CloseFind();
        window->close();
        window.reset();
        state.ResumeTiming();
    }
    state.counters["worst_ms"] = *std::max_element(best.begin(), best.end()) * 1000;
}

BENCHMARK(BM_FindInBase)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK(BM_PlainContains)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1);
BENCHMARK(BM_FindInWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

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
    // The base as the program holds it: read from Links.XML at start-up.
    program.BaseLinks = MakeBase();
    outside::Result failure;
    if (!modXML::SaveLinks(program) ||
        !(program.BaseLinks = modXML::LoadLinks(program.LinksXmlPath, failure)) ||
        program.BaseLinks->Count() != Entries) {
        std::fprintf(stderr, "cannot write and read the base\n");
        return 1;
    }

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // The letter that leaves no match, the last but one keystroke.
    const auto NoMatchKeystroke = [] {
        const std::vector<double>& best = keystrokes["FindInBase"];
        return best.size() < 2 ? 0.0 : best[best.size() - 2];
    };
    const auto worst = [](const char* name) {
        const std::vector<double>& best = keystrokes[name];
        return best.empty() ? 0.0 : *std::max_element(best.begin(), best.end()) * 1000;
    };
    const auto goal = [](const QByteArray& work, double figure, const char* unit, double limit) {
        const bool met = figure > 0 && figure <= limit;
        std::printf("GOAL\t%s\t%.1f%s\t<= %g%s\t%s\n", work.constData(), figure, unit, limit, unit,
                    met ? "met" : "missed");
        return met;
    };
    const int cores = QThread::idealThreadCount();
    const QByteArray onCores = QByteArray::number(cores) + (cores == 1 ? " core" : " cores");
    const QByteArray copy = ", folded copy built by Ctrl+F and counted in; " +
                            QByteArray::number(bytesPerEntry, 'f', 0) + " B an entry (" +
                            QByteArray::number(heapPerEntry, 'f', 0) + " B of heap)";
    const double ratio = baselineSeconds > 0 ? NoMatchKeystroke() / baselineSeconds : 0;
    bool met = goal("Find, worst keystroke, 300,000 entries, " + onCores + copy + ", no match " +
                        QByteArray::number(ratio, 'f', 2) + " x a plain case-insensitive contains",
                    worst("FindInBase"), " ms", 30);
    met = goal("Find through the main window, worst keystroke until painted, 300,000 entries, " + onCores,
               worst("FindInWindow"), " ms", 30) &&
          met;
    program.InstanceGuard.reset();
    return ui.boxes.isEmpty() && met ? 0 : 1;
}
