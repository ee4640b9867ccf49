// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>

#include "commands/PictureCommands.h"
#include "linkbase/CLinks.h"
#include "linkbase/modXML.h"
#include "platform/SettingsStore.h"
#include "program/Startup.h"
#include "prompts/UiPort.h"
#include "state/ProgramState.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestMain.h"
#include "ui/main/frmMain.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QMenu>

#include <memory>

using skellion::test::LoadBase;
using skellion::test::ScriptedUi;
using skellion::test::WriteFile;

namespace {

QString PictureAddress(int i) {
    return QStringLiteral("http://i.tarnlow.example/p/%1.jpg").arg(i);
}
QString ThumbAddress(int i) {
    return QStringLiteral("http://t.tarnlow.example/p/%1.jpg").arg(i);
}

QStringList ListLines(const frmMain& w) {
    QStringList lines;
    const QAbstractItemModel* model = w.lstPictures->model();
    for (int row = 0; row < model->rowCount(); ++row)
        lines << model->index(row, 0).data().toString();
    return lines;
}

} // namespace

// The selected entry of the main window: removed from the base by the Картинка menu or Del, and copied
// through "Копировать как".
class tst_frmMainEntries : public QObject {
    Q_OBJECT

    ProgramState state;
    std::unique_ptr<ScriptedUi> m_ui;

    // A base of count entries named name0.jpg, name1.jpg, …, saved, with their cached files.
    void MakeBase(int count) {
        state.BaseLinks = std::make_shared<CLinks>();
        for (int i = 0; i < count; ++i) {
            const QString key = QStringLiteral("history(%1).").arg(i);
            state.BaseLinks->AddEntry(key + QStringLiteral("image_link"), PictureAddress(i));
            state.BaseLinks->AddEntry(key + QStringLiteral("thumb_link"), ThumbAddress(i));
            state.BaseLinks->AddEntry(key + QStringLiteral("image_name"),
                                      QStringLiteral("name%1.jpg").arg(i));
            QVERIFY(WriteFile(state.PictureCachePath(PictureAddress(i)), "picture"));
            QVERIFY(WriteFile(state.ThumbCachePath(ThumbAddress(i)), "thumb"));
        }
        QVERIFY(modXML::SaveLinks(state).Ok());
    }

    std::unique_ptr<frmMain> Open() {
        auto w = std::make_unique<frmMain>(state);
        w->show();
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w.get()))
            qFatal("the window did not become active");
        return w;
    }

    QStringList Saved() const {
        QStringList names;
        if (const std::shared_ptr<CLinks> saved = LoadBase(state.LinksXmlPath))
            for (qint32 i = 0; i < saved->Count(); ++i)
                names << saved->Item(i)->image_name;
        return names;
    }

private Q_SLOTS:
    void initTestCase() {
        m_ui = std::make_unique<ScriptedUi>(state);
        QVERIFY(modMain::InitDataLocations(state));
    }

    void init() {
        m_ui->boxes.clear();
        m_ui->answers.clear();
        m_ui->clipboard.clear();
        outside::SettingsStore settings;
        settings.RemoveSetting(QStringLiteral("List"), QStringLiteral("Last Selected"));
        settings.RemoveSetting(QStringLiteral("List"), QStringLiteral("Top Index"));
        for (const QString& folder : {state.ThumbsFolder, state.PicturesFolder, state.XmlFolder}) {
            QDir dir(folder);
            for (const QString& name : dir.entryList(QDir::Files | QDir::System))
                dir.remove(name);
        }
        MakeBase(3);
    }

    void cleanup() { state.BaseLinks.reset(); }

    void newItemsComeAfterTheLastOne() {
        const auto w = Open();
        QMenu* copyAs = w->mnuContext[19]->menu();
        QVERIFY(copyAs);
        QCOMPARE(w->mnuContext[19]->text(), QStringLiteral("Копировать как"));
        QCOMPARE(copyAs->actions(), (QList<QAction*>{w->mnuCopyAs.begin(), w->mnuCopyAs.end()}));
        QVERIFY(w->mnuContext[20]->isSeparator());
        QCOMPARE(w->mnuContext[PictureCommands::RemoveItem]->text(), QStringLiteral("Удалить из базы\tDel"));
    }

    void removeTheSelectedEntry_data() {
        QTest::addColumn<bool>("byDel"); // else by the menu item
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("line");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("selected"); // the line selected afterwards
        const QStringList name0{QStringLiteral("name0.jpg")};
        const QStringList names02{QStringLiteral("name0.jpg"), QStringLiteral("name2.jpg")};
        const QStringList names01{QStringLiteral("name0.jpg"), QStringLiteral("name1.jpg")};
        QTest::newRow("menu item, a middle line: the next line") << false << 3 << 1 << names02 << 1;
        QTest::newRow("Del, a middle line: the next line") << true << 3 << 1 << names02 << 1;
        QTest::newRow("Del, the last line: the line before") << true << 3 << 2 << names01 << 1;
        QTest::newRow("menu item, the only entry: an empty list") << false << 1 << 0 << QStringList() << -1;
    }

    void removeTheSelectedEntry() {
        QFETCH(bool, byDel);
        QFETCH(int, count);
        QFETCH(int, line);
        QFETCH(QStringList, lines);
        QFETCH(int, selected);
        MakeBase(count);
        const auto w = Open();
        w->SelectLine(line);
        m_ui->answers << outside::mb::Yes;

        if (byDel)
            QTest::keyClick(w->lstPictures, Qt::Key_Delete);
        else
            w->mnuContext[PictureCommands::RemoveItem]->trigger();

        const QString name = QStringLiteral("name%1.jpg").arg(line);
        QCOMPARE(m_ui->Texts(), QStringList{QStringLiteral("Удалить из базы картинку \"") + name +
                                            QStringLiteral("\"? Картинка и её предпросмотр будут удалены из "
                                                           "кэша.")});
        QCOMPARE(ListLines(*w), lines);
        QCOMPARE(Saved(), lines);
        QVERIFY(QFileInfo::exists(state.LinksXmlPath + QStringLiteral(".BAK00")));
        QVERIFY(!QFileInfo::exists(state.PictureCachePath(PictureAddress(line))));
        QCOMPARE(w->ListIndex(), selected);
        if (selected >= 0) {
            const CLink& shown = *state.BaseLinks->Item(selected);
            QCOMPARE(w->txtDirectLink->text(), shown.image_link);
            QCOMPARE(w->windowTitle(), QStringLiteral("Skellion - [%1/%2: %3]")
                                           .arg(selected + 1)
                                           .arg(lines.size())
                                           .arg(shown.image_name));
        } else {
            QCOMPARE(w->txtDirectLink->text(), QString());
            QCOMPARE(w->txtHTMLThumb->text(), QString());
            QCOMPARE(w->windowTitle(), QStringLiteral("Skellion"));
            QVERIFY(!w->mnuContextMain[0]->menuAction()->isEnabled());
        }
    }

    void noOrAClosedBoxChangesNothing_data() {
        QTest::addColumn<QList<int>>("answers");
        QTest::newRow("No") << QList<int>{int(outside::mb::No)};
        QTest::newRow("box closed") << QList<int>{};
    }

    void noOrAClosedBoxChangesNothing() {
        QFETCH(QList<int>, answers);
        const auto w = Open();
        w->SelectLine(1);
        for (const int answer : answers)
            m_ui->answers << outside::BoxAnswer(answer);
        QTest::keyClick(w->lstPictures, Qt::Key_Delete);
        QCOMPARE(m_ui->boxes.size(), 1);
        QCOMPARE(ListLines(*w).size(), 3);
        QCOMPARE(Saved().size(), 3);
        QCOMPARE(w->ListIndex(), 1);
        QVERIFY(!QFileInfo::exists(state.LinksXmlPath + QStringLiteral(".BAK00")));
    }

    void delElsewhereRemovesNothing() {
        const auto w = Open();
        w->SelectLine(1);
        m_ui->answers << outside::mb::Yes;
        QTest::keyClick(w->txtDirectLink, Qt::Key_Delete);
        QTest::keyClick(w->lstPictures, Qt::Key_Delete, Qt::ShiftModifier);
        QVERIFY(m_ui->boxes.isEmpty());
        QCOMPARE(state.BaseLinks->Count(), 3);
    }

    void nothingIsRemovedDuringATransfer() {
        const auto w = Open();
        w->SelectLine(1);
        m_ui->answers << outside::mb::Yes;
        w->DownloadMode(true);
        QVERIFY(!w->mnuContext[PictureCommands::RemoveItem]->isEnabled());
        QTest::keyClick(w->lstPictures, Qt::Key_Delete);
        w->mnuContext[PictureCommands::RemoveItem]->trigger();
        w->DownloadMode(false);
        QVERIFY(m_ui->boxes.isEmpty());
        QCOMPARE(state.BaseLinks->Count(), 3);
        QVERIFY(w->mnuContext[PictureCommands::RemoveItem]->isEnabled());
    }

    void copyAs_data() {
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("copied");
        QTest::newRow("direct link") << 0 << QStringLiteral("Прямая ссылка") << PictureAddress(1);
        QTest::newRow("forum code") << 1 << QStringLiteral("Код для форума")
                                    << QStringLiteral("[URL=") + PictureAddress(1) +
                                           QStringLiteral("][IMG]") + ThumbAddress(1) +
                                           QStringLiteral("[/IMG][/URL]");
        QTest::newRow("HTML") << 2 << QStringLiteral("HTML")
                              << QStringLiteral("<A HREF=\"") + PictureAddress(1) +
                                     QStringLiteral("\"><IMG SRC=\"") + ThumbAddress(1) +
                                     QStringLiteral("\" BORDER=\"0\"></A>");
        QTest::newRow("Markdown") << 3 << QStringLiteral("Markdown")
                                  << QStringLiteral("[![name1.jpg](") + ThumbAddress(1) +
                                         QStringLiteral(")](") + PictureAddress(1) + QLatin1Char(')');
    }

    void copyAs() {
        QFETCH(int, item);
        QFETCH(QString, caption);
        QFETCH(QString, copied);
        const auto w = Open();
        w->SelectLine(1);
        QAction* action = w->mnuCopyAs[static_cast<size_t>(item)];
        QCOMPARE(action->text(), caption);
        action->trigger();
        QCOMPARE(m_ui->clipboard, copied);
        QVERIFY(m_ui->boxes.isEmpty());
        QCOMPARE(state.BaseLinks->Count(), 3);
    }
};

SKELLION_GUI_TEST_MAIN(tst_frmMainEntries)
#include "tst_frmMainEntries.moc"
