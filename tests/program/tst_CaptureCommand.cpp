// SPDX-License-Identifier: GPL-3.0-or-later
// skellion --capture: the picture from the screenshot portal of the test's own session bus, written as
// a pasted picture is; with --upload, uploaded at once by the whole program against
// skellion-host-standin.
#include <QApplication>

#include "linkbase/CLinks.h"
#include "program/CaptureCommand.h"
#include "state/ProgramState.h"
#include "tests/program/ProgramRuns.h"
#include "tests/support/NotificationServer.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/ScreenshotPortalServer.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestHome.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QUrl>

using skellion::test::BasePath;
using skellion::test::LoadBase;
using skellion::test::NotificationServer;
using skellion::test::Ran;
using skellion::test::RunProgram;
using skellion::test::ScreenshotPortalServer;
using skellion::test::ScriptedUi;
using skellion::test::StartStandIn;
using skellion::test::StopStandIn;
using skellion::test::TestHome;
using skellion::test::UseHost;
using skellion::test::Waiting;

namespace {

QString TempFolder() {
    return TestHome::Current()->TempDir() + QStringLiteral("/{FC48249E-44AC-4141-A6B4-E910D7AB87BC}");
}

QStringList Captures() {
    return QDir(TempFolder()).entryList({QStringLiteral("Снимок *.png")}, QDir::Files);
}

// The program on the offscreen platform, waited for with the events running, so that the portal of
// this process answers it.
Ran Run(const QStringList& arguments) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return RunProgram(environment, arguments, QByteArray(), Waiting::WithEvents);
}

} // namespace

class tst_CaptureCommand : public QObject {
    Q_OBJECT

    QProcess standin;
    QString host;
    QString shot; // the portal's picture
    QImage picture;

private Q_SLOTS:
    void initTestCase() {
        picture = QImage(4, 3, QImage::Format_RGB32);
        picture.fill(qRgb(200, 40, 90));
        shot = TestHome::Current()->Path() + QStringLiteral("/portal.png");
        QVERIFY(picture.save(shot));
        StartStandIn(standin, {}, host);
    }

    void cleanupTestCase() { StopStandIn(standin); }

    void init() {
        QDir(TestHome::Current()->ConfigHome()).removeRecursively();
        QDir(TestHome::Current()->DataHome()).removeRecursively();
        QDir(TempFolder()).removeRecursively();
        UseHost(host);
    }

    void captureIsWrittenAsAPastedPicture() {
        ScreenshotPortalServer server;
        server.uri = QUrl::fromLocalFile(shot).toString();
        QVERIFY(server.Start());
        ProgramState state;
        ScriptedUi ui(state);
        const QString path = CaptureToTempFolder(state);
        QCOMPARE(QFileInfo(path).absolutePath(), TempFolder());
        QVERIFY2(QFileInfo(path).fileName().contains(QRegularExpression(QStringLiteral(
                     "^Снимок \\d{4}-\\d\\d-\\d\\d \\d\\d-\\d\\d-\\d\\d( \\(\\d+\\))?\\.png$"))),
                 qPrintable(path));
        QCOMPARE(QImage(path), picture);
        // The portal's own file stays where the portal put it.
        QVERIFY(QFile::exists(shot));
        QVERIFY(ui.boxes.isEmpty());
    }

    void cancelledCaptureWritesNothing() {
        ScreenshotPortalServer server;
        server.response = 1;
        QVERIFY(server.Start());
        ProgramState state;
        ScriptedUi ui(state);
        QCOMPARE(CaptureToTempFolder(state), QString());
        QCOMPARE(Captures(), QStringList());
        QVERIFY(ui.boxes.isEmpty());
    }

    void captureUploadPrintsTheLinkAndJoinsTheBase() {
        ScreenshotPortalServer server;
        server.uri = QUrl::fromLocalFile(shot).toString();
        QVERIFY(server.Start());
        NotificationServer notifications;
        QVERIFY(notifications.Start());
        const Ran ran = Run({QStringLiteral("--capture"), QStringLiteral("--upload")});
        QVERIFY2(ran.status == 0, ran.err.constData());
        QCOMPARE(server.requests.size(), 1);
        QCOMPARE(server.requests.first().options.value(QStringLiteral("interactive")), QVariant(true));
        const std::shared_ptr<CLinks> base = LoadBase(BasePath());
        QVERIFY(base);
        QCOMPARE(base->Count(), 1);
        const CLink& entry = *base->Item(0);
        QCOMPARE(QString::fromUtf8(ran.out), entry.image_link + QLatin1Char('\n'));
        QVERIFY(entry.image_link.startsWith(QStringLiteral("http://") + host));
        QVERIFY2(entry.image_name.startsWith(QStringLiteral("Снимок ")), qPrintable(entry.image_name));
        // Nothing else tells of the end of an upload from a desktop key; the process ends with it, so
        // the notice has no buttons.
        QCOMPARE(notifications.notices.size(), 1);
        QCOMPARE(notifications.notices.first().summary, QStringLiteral("Закачка завершена"));
        QCOMPARE(notifications.notices.first().body,
                 QStringLiteral("Закачана 1 картинка.\n") + entry.image_link);
        QCOMPARE(notifications.notices.first().actions, QStringList());
    }

    void cancelledCaptureUploadsNothing_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("--capture") << QStringList{QStringLiteral("--capture")};
        QTest::newRow("--capture --upload")
            << QStringList{QStringLiteral("--capture"), QStringLiteral("--upload")};
    }
    void cancelledCaptureUploadsNothing() {
        QFETCH(QStringList, arguments);
        ScreenshotPortalServer server;
        server.response = 1;
        QVERIFY(server.Start());
        const Ran ran = Run(arguments);
        QVERIFY(ran.status == 0 || ran.status == 1);
        QCOMPARE(ran.err, QByteArray());
        QCOMPARE(ran.out, QByteArray());
        QCOMPARE(server.requests.size(), 1);
        QVERIFY(!QFile::exists(BasePath()));
        QCOMPARE(Captures(), QStringList());
    }

    void optionsAreCheckedBeforeTheCapture() {
        ScreenshotPortalServer server;
        server.uri = QUrl::fromLocalFile(shot).toString();
        QVERIFY(server.Start());
        const Ran ran =
            Run({QStringLiteral("--capture"), QStringLiteral("--upload"), QStringLiteral("--code")});
        QCOMPARE(ran.status, 2);
        QVERIFY2(QString::fromUtf8(ran.err).contains(QStringLiteral("у параметра «--code» нет значения")),
                 ran.err.constData());
        QCOMPARE(server.requests.size(), 0);
    }
};

SKELLION_GUI_TEST_MAIN_OWN_BUS(tst_CaptureCommand)
#include "tst_CaptureCommand.moc"
