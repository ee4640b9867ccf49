// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>

#include "linkbase/CLinks.h"
#include "linkbase/modXML.h"
#include "program/Startup.h"
#include "program/modUpgrade.h"
#include "prompts/UiPort.h"
#include "state/ProgramState.h"
#include "state/modMain.h"
#include "sync/modSyncFileWorks.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestHome.h"
#include "tests/support/TestMain.h"
#include "ui/main/frmMain.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>

#include <memory>

using skellion::test::ReadFile;
using skellion::test::ScriptedUi;
using skellion::test::TestHome;
using skellion::test::WriteFile;

namespace {

// Runs the import, check and export of sync files through the window's menu actions, with scripted
// file names and answers in place of the dialogs. initTestCase() writes one sync file with three
// links, which import() and check() then read. Each test saves its own base before it constructs
// the window, because the list is filled from that base on construction. File names and answers
// are queued before trigger(), which uses them while it runs. A link's index gives both its
// address and its cached picture, so index 2 means the same picture throughout.
QString Address(int i) {
    return QStringLiteral("http://i.tarnlow.example/p/%1.jpg").arg(i);
}

// Writes a base of count entries to Links.XML and makes it the base in memory.
bool SaveBase(ProgramState& state, int count) {
    state.BaseLinks = std::make_shared<CLinks>();
    for (int i = 0; i < count; ++i) {
        const QString key = QStringLiteral("history(%1).").arg(i);
        state.BaseLinks->AddEntry(key + QStringLiteral("image_link"), Address(i));
        state.BaseLinks->AddEntry(key + QStringLiteral("image_name"), QStringLiteral("name%1.jpg").arg(i));
    }
    return modXML::SaveLinks(state).Ok();
}

} // namespace

// The База menu's sync items on the real window: each reaches its command, and the import refills the
// list and hands the focus to it.
class tst_frmMainSync : public QObject {
    Q_OBJECT

    ProgramState state;

private:
    // Written once in initTestCase() and used as the input of import() and check().
    QString syncPath_;

private Q_SLOTS:
    void initTestCase() {
        state.ProgramFolder = TestHome::Current()->Path() + QStringLiteral("/program");
        QVERIFY(QDir().mkpath(state.ProgramFolder));
        const ScriptedUi person(state);
        QVERIFY(modMain::InitDataLocations(state));
        // A sync file of another installation that knows three links and a picture of the third.
        QVERIFY(SaveBase(state, 3));
        QVERIFY(WriteFile(state.PictureCachePath(Address(2)), "picture 2"));
        syncPath_ = TestHome::Current()->Path() + QStringLiteral("/other.Sync");
        QVERIFY(modSyncFileWorks::WriteSyncFile(syncPath_, state.LinksXmlPath, state.ThumbsFolder,
                                                state.PicturesFolder));
        QVERIFY(QFile::remove(state.PictureCachePath(Address(2))));
        QVERIFY(person.boxes.isEmpty());
    }

    void import() {
        QVERIFY(SaveBase(state, 1));
        ScriptedUi person(state);
        frmMain w(state);
        QCOMPARE(w.lstPictures->model()->rowCount(), 1);
        w.txtDirectLink->setFocus(Qt::OtherFocusReason);

        person.fileNames << syncPath_;
        person.answers << outside::mb::Ok;
        w.mnuContextAdd[3]->trigger();

        QCOMPARE(person.boxes.size(), 2);
        QCOMPARE(person.boxes[1].text,
                 QStringLiteral("Добавилось ссылок:         2.\r\nДобавилось картинок:       "
                                "1.\r\nДобавилось предпросмотров: 0."));
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(w.lstPictures->model()->rowCount(), 3);
        QCOMPARE(w.lstPictures->model()->index(2, 0).data().toString(), QStringLiteral("name2.jpg"));
        QCOMPARE(w.focusWidget(), w.lstPictures);
        QCOMPARE(ReadFile(state.PictureCachePath(Address(2))), QByteArray("picture 2"));
    }

    void check() {
        QVERIFY(SaveBase(state, 1));
        ScriptedUi person(state);
        frmMain w(state);
        person.fileNames << syncPath_;
        w.mnuContextAdd[4]->trigger();

        QCOMPARE(person.dialogs.size(), 1);
        QVERIFY(!person.dialogs[0].save);
        QCOMPARE(person.Texts(), QStringList{QStringLiteral("Файл синхронизации \"") + syncPath_ +
                                             QStringLiteral("\" не содержит ошибок.")});
    }

    void exportBase() {
        QVERIFY(SaveBase(state, 2));
        ScriptedUi person(state);
        frmMain w(state);
        const QString target = TestHome::Current()->Path() + QStringLiteral("/exported.Sync");
        person.fileNames << target;
        w.mnuContextAdd[5]->trigger();

        QCOMPARE(person.dialogs.size(), 1);
        QVERIFY(person.dialogs[0].save);
        QCOMPARE(person.Texts(),
                 QStringList{QStringLiteral("Экспорт успешно выполнен в файл синхронизации \"") + target +
                             QStringLiteral("\".")});
        QVERIFY(modSyncFileWorks::CheckSyncFile(target));
    }
};

SKELLION_GUI_TEST_MAIN(tst_frmMainSync)
#include "tst_frmMainSync.moc"
