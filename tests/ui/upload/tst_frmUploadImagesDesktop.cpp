// SPDX-License-Identifier: GPL-3.0-or-later
// The upload window and the desktop's services on a session bus of the test's own: the screenshot
// portal behind "Снимок экрана..." and the notification service that a run out of sight tells.
#include <QApplication>

#include "state/ProgramState.h"
#include "ui/upload/frmUploadImages.h"

#include "linkbase/CLinks.h"
#include "program/Startup.h"
#include "tests/support/HostStandIn.h"
#include "tests/support/NotificationServer.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/ScreenshotPortalServer.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestMain.h"
#include "tests/ui/upload/UploadWindowGround.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QUrl>

using skellion::test::HostStandIn;
using skellion::test::NotificationServer;
using skellion::test::ScreenshotPortalServer;
using skellion::test::TarnlowAnswer;

class tst_frmUploadImagesDesktop : public QObject, protected skellion::test::UploadWindowGround {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { MakeFolders(); }

    void init() {
        QFile::remove(frmUploadImages(state).Tasks.TaskListPath(state));
        QVERIFY(StartUploadGround());
    }

    void cleanup() { EndUploadGround(); }

    // The portal's picture joins the list as a file of the temporary folder named by the moment; a
    // capture that the person cancels adds nothing.
    void screenshotFromTheMenuAndTheToolbar_data() {
        QTest::addColumn<bool>("fromMenu");
        QTest::addColumn<quint32>("response");
        QTest::newRow("menu item") << true << 0u;
        QTest::newRow("toolbar entry") << false << 0u;
        QTest::newRow("cancelled in the portal") << true << 1u;
    }
    void screenshotFromTheMenuAndTheToolbar() {
        QFETCH(bool, fromMenu);
        QFETCH(quint32, response);
        QImage picture(3, 2, QImage::Format_RGB32);
        picture.fill(qRgb(10, 200, 30));
        const QString shot = QDir(pictures).filePath(QStringLiteral("portal.png"));
        QVERIFY(picture.save(shot));
        ScreenshotPortalServer server;
        server.response = response;
        server.uri = QUrl::fromLocalFile(shot).toString();
        QVERIFY(server.Start());
        frmUploadImages window(state);
        QSignalSpy finished(&window.Capture, &ScreenCapture::finished);
        (fromMenu ? window.mnuAddItems[3] : window.tbScreen)->trigger();
        QVERIFY(finished.wait(10000));
        QCOMPARE(server.requests.size(), 1);
        QVERIFY(ui->boxes.isEmpty());
        if (response != 0) {
            QCOMPARE(window.lvTasks->topLevelItemCount(), 0);
            return;
        }
        QCOMPARE(window.lvTasks->topLevelItemCount(), 1);
        const QString path = window.Tasks.At(0).FullName;
        QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(state.TempFolder).absoluteFilePath());
        QVERIFY2(QFileInfo(path).fileName().contains(QRegularExpression(QStringLiteral(
                     "^Снимок \\d{4}-\\d\\d-\\d\\d \\d\\d-\\d\\d-\\d\\d( \\(\\d+\\))?\\.png$"))),
                 qPrintable(path));
        QCOMPARE(window.Tasks.At(0).MimeType, QStringLiteral("image/png"));
        QCOMPARE(QImage(path), picture);
        QFile::remove(path);
    }

    // A run that ends behind another window tells of it on the desktop, and the notice's buttons work.
    void runOutOfSightEndsWithANotice() {
        NotificationServer server;
        QVERIFY(server.Start());
        host->Enqueue("/index.php", HostStandIn::Ok(TarnlowAnswer(1)));
        host->Enqueue("/index.php", HostStandIn::Ok(TarnlowAnswer(2)));
        frmUploadImages window(state);
        window.AddTaskFiles({Picture(QStringLiteral("1.png")), Picture(QStringLiteral("2.png"))});
        QVERIFY(!window.isActiveWindow());
        window.RunUpload();
        QTRY_COMPARE(server.notices.size(), 1);
        const NotificationServer::Notice& notice = server.notices.first();
        QCOMPARE(notice.summary, QStringLiteral("Закачка завершена"));
        QCOMPARE(notice.body, QStringLiteral("Закачано 2 картинки.\nhttp://i.tarnlow.example/1.png"));
        QCOMPARE(notice.actions, (QStringList{QStringLiteral("open"), QStringLiteral("Открыть"),
                                              QStringLiteral("copy"), QStringLiteral("Копировать")}));
        QCOMPARE(notice.hints.value(QStringLiteral("image-path")).toString(),
                 QUrl::fromLocalFile(state.PictureCachePath(QStringLiteral("http://i.tarnlow.example/1.png")))
                     .toString());
        ui->clipboard.clear();
        server.Click(41, QStringLiteral("copy"));
        QTRY_COMPARE(ui->clipboard,
                     QStringLiteral("http://i.tarnlow.example/1.png\nhttp://i.tarnlow.example/2.png"));
    }

    void runInSightShowsNoNotice() {
        NotificationServer server;
        QVERIFY(server.Start());
        host->Enqueue("/index.php", HostStandIn::Ok(TarnlowAnswer(1)));
        frmUploadImages window(state);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        window.AddTaskFiles({Picture(QStringLiteral("1.png"))});
        window.RunUpload();
        QCOMPARE(window.Tasks.LastRun.Added, 1);
        // A notice of the test's own comes after whatever the run would have asked for.
        QSignalSpy shown(&state.Notifications(), &outside::DesktopNotifications::shown);
        state.Notifications().Show({QStringLiteral("probe"), {}, {}, {}, {}});
        QVERIFY(shown.wait(10000));
        QCOMPARE(server.notices.size(), 1);
        QCOMPARE(server.notices.first().summary, QStringLiteral("probe"));
    }

    void withoutANotificationServiceARunEndsQuietly() {
        host->Enqueue("/index.php", HostStandIn::Ok(TarnlowAnswer(1)));
        frmUploadImages window(state);
        window.AddTaskFiles({Picture(QStringLiteral("1.png"))});
        QSignalSpy dropped(&state.Notifications(), &outside::DesktopNotifications::dropped);
        window.RunUpload();
        QVERIFY(dropped.wait(10000));
        QCOMPARE(window.Tasks.LastRun.Added, 1);
        QVERIFY(ui->boxes.isEmpty());
    }
};

SKELLION_GUI_TEST_MAIN_OWN_BUS(tst_frmUploadImagesDesktop)
#include "tst_frmUploadImagesDesktop.moc"
