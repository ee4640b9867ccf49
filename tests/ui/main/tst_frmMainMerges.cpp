// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>

#include "linkbase/CLinks.h"
#include "linkbase/modXML.h"
#include "platform/SettingsStore.h"
#include "program/Startup.h"
#include "prompts/UiPort.h"
#include "state/ProgramState.h"
#include "sync/modSyncFileWorks.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TestHome.h"
#include "tests/support/TestMain.h"
#include "ui/main/frmMain.h"
#include "ui/upload/frmUploadImages.h"
#include "upload/UploadJournal.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QListView>
#include <QSignalSpy>
#include <QTimer>

#include <memory>

using skellion::test::ScriptedUi;
using skellion::test::TestHome;

namespace {

std::shared_ptr<CLinks> Entries(int from, int to) {
    auto links = std::make_shared<CLinks>();
    for (int i = from; i < to; ++i) {
        const QString key = QStringLiteral("history(%1).").arg(i);
        links->AddEntry(key + QStringLiteral("image_link"),
                        QStringLiteral("http://i.tarnlow.example/e/%1.jpg").arg(i));
        links->AddEntry(key + QStringLiteral("image_name"), QStringLiteral("name%1.jpg").arg(i));
    }
    return links;
}

QStringList ListLines(const frmMain& w) {
    QStringList lines;
    const QAbstractItemModel* model = w.lstPictures->model();
    for (int row = 0; row < model->rowCount(); ++row)
        lines << model->index(row, 0).data().toString();
    return lines;
}

} // namespace

// Every merge into the base reaches the open main window through the base's signal, and its list then
// shows the new lines after the old ones.
class tst_frmMainMerges : public QObject {
    Q_OBJECT

    ProgramState state;

private:
    QString syncPath_;

private Q_SLOTS:
    void initTestCase() {
        state.ProgramFolder = TestHome::Current()->Path() + QStringLiteral("/program");
        QVERIFY(QDir().mkpath(state.ProgramFolder));
        const ScriptedUi person(state);
        QVERIFY(modMain::InitDataLocations(state));
        // Another installation's sync file, with the entries 0 to 2.
        state.BaseLinks = Entries(0, 3);
        QVERIFY(modXML::SaveLinks(state).Ok());
        syncPath_ = TestHome::Current()->Path() + QStringLiteral("/other.Sync");
        QVERIFY(modSyncFileWorks::WriteSyncFile(syncPath_, state.LinksXmlPath, state.ThumbsFolder,
                                                state.PicturesFolder));
        outside::SettingsStore().WriteSetting(QStringLiteral("Registry"), QStringLiteral("File"), 0,
                                              QStringLiteral(SKELLION_TEST_DATA "/registry/user.reg"));
        QVERIFY(person.boxes.isEmpty());
    }

    void init() {
        state.BaseLinks = Entries(0, 1);
        QVERIFY(modXML::SaveLinks(state).Ok());
        QFile::remove(UploadJournal::Path(state));
    }

    void mergeReachesTheWindow_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("newLines");
        const QStringList two{QStringLiteral("name1.jpg"), QStringLiteral("name2.jpg")};
        // Of the toolbars' history, the first entry of each address that the base does not know.
        QTest::newRow("toolbar import") << QStringLiteral("toolbar")
                                        << QStringList{QStringLiteral("Кот.jpg"),
                                                       QStringLiteral("C:\\Фото\\1.png"),
                                                       QStringLiteral("no address.gif"),
                                                       QString(),
                                                       QString(),
                                                       QStringLiteral("g0.jpg")};
        QTest::newRow("upload window's close") << QStringLiteral("upload") << two;
        QTest::newRow("journal left behind, at start") << QStringLiteral("journal") << two;
        QTest::newRow("sync import") << QStringLiteral("sync") << two;
    }

    void mergeReachesTheWindow() {
        QFETCH(QString, kind);
        QFETCH(QStringList, newLines);
        ScriptedUi person(state);
        frmMain w(state);
        w.show();
        QCOMPARE(ListLines(w), QStringList{QStringLiteral("name0.jpg")});
        QList<int> linesAtBoxes;
        person.onBox = [&](const ScriptedUi::Box&) { linesAtBoxes << w.ListCount(); };
        QSignalSpy added(&state.Events(), &BaseEvents::entriesAdded);

        if (kind == QLatin1String("toolbar")) {
            w.cmdAdd_Click();
        } else if (kind == QLatin1String("upload")) {
            QTimer::singleShot(0, &w, [&] {
                frmUploadImages* upload = w.UploadWindow;
                QVERIFY(upload);
                upload->Tasks.UploadedLinks = Entries(1, 3);
                upload->close();
            });
            w.UploadImages();
        } else if (kind == QLatin1String("journal")) {
            QVERIFY(UploadJournal::Record(state, *Entries(1, 3), 0));
            UploadJournal::MergeLeftOver(state);
        } else {
            person.fileNames << syncPath_;
            person.answers << outside::mb::Ok;
            w.SyncImport();
        }

        QCOMPARE(added.size(), 1);
        QCOMPARE(added[0], (QVariantList{1, qint32(newLines.size())}));
        QCOMPARE(ListLines(w), QStringList{QStringLiteral("name0.jpg")} + newLines);
        // The person reads what came before the list shows it.
        for (const int lines : std::as_const(linesAtBoxes))
            QCOMPARE(lines, 1);
        QVERIFY(w.lstPictures->isEnabled());
    }
};

SKELLION_GUI_TEST_MAIN(tst_frmMainMerges)
#include "tst_frmMainMerges.moc"
