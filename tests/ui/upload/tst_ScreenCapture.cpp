// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>

#include "ui/upload/ScreenCapture.h"

#include "program/Startup.h"
#include "state/ProgramState.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/ScreenshotPortalServer.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QImage>
#include <QScreen>
#include <QSignalSpy>
#include <QUrl>

using skellion::test::ScreenshotPortalServer;
using skellion::test::ScriptedUi;

namespace {

// What a capture came to: the PNG bytes, empty for none.
QByteArray TakeAndWait(ScreenCapture& capture) {
    QSignalSpy finished(&capture, &ScreenCapture::finished);
    if (!capture.Take(nullptr) || (finished.isEmpty() && !finished.wait(10000)))
        return QByteArrayLiteral("no answer");
    return finished.first().first().toByteArray();
}

} // namespace

class tst_ScreenCapture : public QObject {
    Q_OBJECT

    ProgramState state;
    std::unique_ptr<ScriptedUi> ui;

    // A picture of four pixels, in the format given, where the portal saves its pictures.
    QString PortalPicture(const char* format) {
        QImage image(2, 2, QImage::Format_RGB32);
        image.setPixel(0, 0, qRgb(255, 0, 0));
        image.setPixel(1, 0, qRgb(0, 255, 0));
        image.setPixel(0, 1, qRgb(0, 0, 255));
        image.setPixel(1, 1, qRgb(255, 255, 255));
        const QString path =
            QDir(state.DataFolder).filePath(QStringLiteral("Снимок портала.") + QLatin1String(format));
        image.save(path, format, 100);
        return path;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(modMain::InitDataLocations(state)); }
    void init() { ui = std::make_unique<ScriptedUi>(state); }
    void cleanup() { ui.reset(); }

    void portalPictureComesAsPng_data() {
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("PNG") << QByteArray("png");
        QTest::newRow("BMP") << QByteArray("bmp");
    }
    void portalPictureComesAsPng() {
        QFETCH(QByteArray, format);
        ScreenshotPortalServer server;
        server.uri = QUrl::fromLocalFile(PortalPicture(format.constData())).toString();
        QVERIFY(server.Start());
        ScreenCapture capture(state);
        const QByteArray png = TakeAndWait(capture);
        QVERIFY(png.startsWith("\x89PNG"));
        const QImage image = QImage::fromData(png, "PNG");
        QCOMPARE(image.size(), QSize(2, 2));
        QCOMPARE(image.pixel(0, 0), qRgb(255, 0, 0));
        QCOMPARE(image.pixel(1, 1), qRgb(255, 255, 255));
        QCOMPARE(server.requests.size(), 1);
        QVERIFY(ui->boxes.isEmpty());
    }

    void cancelledInThePortalGivesNothingSilently() {
        ScreenshotPortalServer server;
        server.response = 1;
        QVERIFY(server.Start());
        ScreenCapture capture(state);
        QCOMPARE(TakeAndWait(capture), QByteArray());
        QVERIFY(ui->boxes.isEmpty());
    }

    void portalFileThatIsNoPictureIsTold() {
        const QString path = QDir(state.DataFolder).filePath(QStringLiteral("не картинка.png"));
        skellion::test::WriteFile(path, "not a picture");
        ScreenshotPortalServer server;
        server.uri = QUrl::fromLocalFile(path).toString();
        QVERIFY(server.Start());
        ScreenCapture capture(state);
        QCOMPARE(TakeAndWait(capture), QByteArray());
        QCOMPARE(ui->boxes.size(), 1);
        QVERIFY(ui->boxes.first().text.startsWith(QStringLiteral("Не удалось прочитать снимок экрана")));
        QVERIFY(ui->boxes.first().text.endsWith(path));
    }

    // Without a portal the whole screen is grabbed, where the platform lets a program read it.
    void withoutAPortalTheScreenIsGrabbed() {
        ScreenCapture capture(state);
        const QByteArray png = TakeAndWait(capture);
        const QImage image = QImage::fromData(png, "PNG");
        QVERIFY(!image.isNull());
        QScreen* screen = QGuiApplication::primaryScreen();
        QCOMPARE(image.size(), screen->geometry().size() * screen->devicePixelRatio());
        QVERIFY(ui->boxes.isEmpty());
    }

    void whereTheScreenCanBeGrabbed_data() {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("session");
        QTest::addColumn<bool>("can");
        QTest::newRow("X11") << "xcb"
                             << "x11" << true;
        QTest::newRow("X11 without a session type") << "xcb"
                                                    << "" << true;
        QTest::newRow("offscreen") << "offscreen"
                                   << "" << true;
        QTest::newRow("Wayland") << "wayland"
                                 << "wayland" << false;
        QTest::newRow("Wayland's EGL platform") << "wayland-egl"
                                                << "wayland" << false;
        QTest::newRow("X inside a Wayland session") << "xcb"
                                                    << "wayland" << false;
    }
    void whereTheScreenCanBeGrabbed() {
        QFETCH(QString, platform);
        QFETCH(QString, session);
        QFETCH(bool, can);
        QCOMPARE(ScreenCapture::CanGrabScreen(platform, session), can);
    }
};

SKELLION_GUI_TEST_MAIN_OWN_BUS(tst_ScreenCapture)
#include "tst_ScreenCapture.moc"
