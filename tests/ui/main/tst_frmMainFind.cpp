// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>

#include "linkbase/CLinks.h"
#include "program/Startup.h"
#include "state/ProgramState.h"
#include "state/modMain.h"
#include "tests/linkbase/SampleBases.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TestMain.h"
#include "ui/main/FindField.h"
#include "ui/main/frmMain.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QSignalSpy>

#include <memory>

using skellion::test::ScriptedUi;

using skellion::test::AddSampleEntry;
using skellion::test::FindSample;
using skellion::test::FindSampleBase;

namespace {

void Type(QWidget* box, const QString& text) {
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

} // namespace

class tst_frmMainFind : public QObject {
    Q_OBJECT

    ProgramState state;
    std::unique_ptr<ScriptedUi> m_ui;

    std::unique_ptr<frmMain> Open() {
        auto w = std::make_unique<frmMain>(state);
        w->show();
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w.get()))
            qFatal("the window did not become active");
        return w;
    }

    // Ctrl+F on the list, as the person presses it.
    static void PressCtrlF(frmMain& w) { QTest::keyClick(w.lstPictures, Qt::Key_F, Qt::ControlModifier); }

    static qint32 Selected(const frmMain& w) {
        const QModelIndexList rows = w.lstPictures->selectionModel()->selectedRows();
        return rows.size() == 1 ? rows.front().row() : -1;
    }

private Q_SLOTS:
    void initTestCase() {
        m_ui = std::make_unique<ScriptedUi>(state);
        QVERIFY(modMain::InitDataLocations(state));
    }

    void init() {
        m_ui->boxes.clear();
        m_ui->dialogs.clear();
        state.BaseLinks = FindSampleBase();
    }

    void ctrlFOpensTheFieldOverTheList() {
        const auto w = Open();
        w->SelectLine(1);
        QVERIFY(!w->FindOpen());
        PressCtrlF(*w);
        QVERIFY(w->FindOpen());
        QVERIFY(w->txtFind->isVisible());
        QVERIFY(w->txtFind->hasFocus());
        // Over the top of the lines, as wide as they are.
        QCOMPARE(w->txtFind->parentWidget(), w->lstPictures);
        const QRect lines = w->lstPictures->viewport()->geometry();
        QCOMPARE(w->txtFind->geometry().bottom() + 1, lines.top());
        QCOMPARE(w->txtFind->x(), lines.x());
        QCOMPARE(w->txtFind->width(), lines.width());
        QVERIFY(!w->txtFind->NoMatchShown());
        QCOMPARE(Selected(*w), 1);
    }

    void menuItemOpensTheField() {
        const auto w = Open();
        QAction* item = w->mnuContextAdd[7];
        QCOMPARE(w->mnuContextMain[1]->actions().constLast(), item);
        QCOMPARE(item->text(), QStringLiteral("Найти..."));
        QCOMPARE(item->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
        item->trigger();
        QVERIFY(w->FindOpen());
        QVERIFY(w->txtFind->hasFocus());
    }

    void typingSelects_data() {
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("found");
        QTest::newRow("a name, Cyrillic") << 0 << QStringLiteral("море") << 0;
        QTest::newRow("a name with Ё, typed with е") << 0 << QStringLiteral("елк") << 1;
        QTest::newRow("a name, Latin in other case") << 0 << QStringLiteral("SCREEN") << 2;
        QTest::newRow("a direct link") << 0 << QStringLiteral("d4.g") << 3;
        QTest::newRow("an owner") << 0 << QStringLiteral("мария") << 3;
        QTest::newRow("from the selected line on") << 1 << QStringLiteral("иван") << 4;
        QTest::newRow("the selected line itself") << 4 << QStringLiteral("иван") << 4;
        QTest::newRow("wrapping round the end") << 3 << QStringLiteral("закат") << 0;
    }
    void typingSelects() {
        QFETCH(int, selected);
        QFETCH(QString, text);
        QFETCH(int, found);
        const auto w = Open();
        w->SelectLine(selected);
        PressCtrlF(*w);
        Type(w->txtFind, text);
        QCOMPARE(Selected(*w), found);
        // The selection handler ran: the boxes show the entry.
        QCOMPARE(w->txtDirectLink->text(), QString::fromUtf8(FindSample[found].link));
        QCOMPARE(w->txtLocation->text(), QString::fromUtf8(FindSample[found].owner));
        QVERIFY(!w->txtFind->NoMatchShown());
        QVERIFY(w->txtFind->hasFocus());
    }

    void nextAndPrevious() {
        const auto w = Open();
        w->SelectLine(0);
        QSignalSpy open(w->mnuContext[0], &QAction::triggered);
        QSignalSpy syncImport(w->mnuContextAdd[3], &QAction::triggered);
        PressCtrlF(*w);
        Type(w->txtFind, QStringLiteral("иван"));
        QCOMPARE(Selected(*w), 0);
        QTest::keyClick(w->txtFind, Qt::Key_Return);
        QCOMPARE(Selected(*w), 4);
        QTest::keyClick(w->txtFind, Qt::Key_F3);
        QCOMPARE(Selected(*w), 0);
        QTest::keyClick(w->txtFind, Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(Selected(*w), 4);
        QTest::keyClick(w->txtFind, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(Selected(*w), 0);
        QCOMPARE(w->txtDirectLink->text(), QString::fromUtf8(FindSample[0].link));
        // Neither the window's Enter (open the picture) nor its F3 (the sync import) ran.
        QCOMPARE(open.count(), 0);
        QCOMPARE(syncImport.count(), 0);
        QVERIFY(m_ui->dialogs.isEmpty());
        // The arrows go on to the list.
        QTest::keyClick(w->txtFind, Qt::Key_Down);
        QCOMPARE(Selected(*w), 1);
        QVERIFY(w->txtFind->hasFocus());
    }

    void noMatch() {
        const auto w = Open();
        w->SelectLine(2);
        PressCtrlF(*w);
        Type(w->txtFind, QStringLiteral("щук"));
        QVERIFY(w->txtFind->NoMatchShown());
        auto* label = w->txtFind->findChild<QLabel*>();
        QVERIFY(label && label->isVisible());
        QCOMPARE(label->text(), QStringLiteral("нет совпадений"));
        QCOMPARE(Selected(*w), 2);
        QTest::keyClick(w->txtFind, Qt::Key_F3);
        QTest::keyClick(w->txtFind, Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(Selected(*w), 2);
        QVERIFY(w->txtFind->NoMatchShown());
        // An empty field finds nothing and leaves the selection.
        QTest::keyClick(w->txtFind, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(w->txtFind, Qt::Key_Backspace);
        QCOMPARE(w->txtFind->text(), QString());
        QVERIFY(!w->txtFind->NoMatchShown());
        QCOMPARE(Selected(*w), 2);
        Type(w->txtFind, QStringLiteral("anna"));
        QVERIFY(!w->txtFind->NoMatchShown());
        QVERIFY(!label->isVisible());
        QCOMPARE(Selected(*w), 1);
    }

    void escClosesTheFieldOnly_data() {
        QTest::addColumn<bool>("onTheList");
        QTest::newRow("in the field") << false;
        QTest::newRow("on the list") << true;
    }
    void escClosesTheFieldOnly() {
        QFETCH(bool, onTheList);
        const auto w = Open();
        w->SelectLine(0);
        PressCtrlF(*w);
        Type(w->txtFind, QStringLiteral("sea"));
        QCOMPARE(Selected(*w), 4);
        QWidget* target = w->txtFind;
        if (onTheList) {
            w->lstPictures->setFocus();
            target = w->lstPictures;
        }
        QTest::keyClick(target, Qt::Key_Escape);
        QVERIFY(!w->FindOpen());
        QVERIFY(w->isVisible());
        QCOMPARE(Selected(*w), 4);
        QVERIFY(w->lstPictures->hasFocus());
        QCOMPARE(w->lstPictures->viewport()->y(), w->lstPictures->frameWidth());
        // With the field closed, Esc closes the window as before.
        QTest::keyClick(w->lstPictures, Qt::Key_Escape);
        QVERIFY(!w->isVisible());
    }

    void reopenedFieldKeepsItsTextSelected() {
        const auto w = Open();
        PressCtrlF(*w);
        Type(w->txtFind, QStringLiteral("ёж"));
        QTest::keyClick(w->txtFind, Qt::Key_Escape);
        PressCtrlF(*w);
        QVERIFY(w->FindOpen());
        QCOMPARE(w->txtFind->selectedText(), QStringLiteral("ёж"));
        Type(w->txtFind, QStringLiteral("sea"));
        QCOMPARE(w->txtFind->text(), QStringLiteral("sea"));
        QCOMPARE(Selected(*w), 4);
    }

    void findsEntriesThatCameLater() {
        const auto w = Open();
        w->SelectLine(0);
        PressCtrlF(*w);
        AddSampleEntry(*state.BaseLinks, 5, QStringLiteral("Новый кадр.jpg"),
                       QStringLiteral("http://i.tarnlow.example/f6.jpg"), QStringLiteral("Anna"));
        state.Events().TellEntriesAdded(5, 1);
        w->txtFind->setFocus();
        Type(w->txtFind, QStringLiteral("кадр"));
        QCOMPARE(Selected(*w), 5);
        QCOMPARE(w->txtDirectLink->text(), QStringLiteral("http://i.tarnlow.example/f6.jpg"));
    }

    void nothingDuringATransfer() {
        const auto w = Open();
        w->SelectLine(0);
        w->DownloadMode(true);
        PressCtrlF(*w);
        QVERIFY(!w->FindOpen());
        w->mnuContextAdd[7]->trigger();
        QVERIFY(!w->FindOpen());
        w->DownloadMode(false);

        // A field open when the transfer begins finds nothing until it ends.
        PressCtrlF(*w);
        Type(w->txtFind, QStringLiteral("иван"));
        QCOMPARE(Selected(*w), 0);
        w->DownloadMode(true);
        QTest::keyClick(w->txtFind, Qt::Key_F3);
        Type(w->txtFind, QStringLiteral("sea"));
        QCOMPARE(Selected(*w), 0);
        QCOMPARE(w->txtFind->text(), QStringLiteral("иван"));
        QVERIFY(w->isVisible());
        w->DownloadMode(false);
        QVERIFY(w->FindOpen());
        QTest::keyClick(w->txtFind, Qt::Key_F3);
        QCOMPARE(Selected(*w), 4);
    }
};

SKELLION_GUI_TEST_MAIN(tst_frmMainFind)
#include "tst_frmMainFind.moc"
