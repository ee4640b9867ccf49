// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/upload/ScreenCapture.h"

#include "prompts/UiPort.h"
#include "state/ProgramState.h"

#include <QBuffer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

namespace {

// A picture of the portal is the size of a screen; beyond this it is no picture the portal made.
constexpr qint64 MaxPictureBytes = 512LL * 1024 * 1024;

QString NoPortalOnWayland() {
    return QStringLiteral("Снимок экрана сделать не удалось: на Wayland программа может снять экран только "
                          "через портал рабочего стола (xdg-desktop-portal), а он не ответил. Установите "
                          "портал для своего рабочего стола или снимите экран его средствами и вставьте "
                          "картинку из буфера обмена (Shift+Ins).");
}

} // namespace

ScreenCapture::ScreenCapture(ProgramState& state, QObject* parent)
    : QObject(parent)
    , state_(state) {
    connect(&portal_, &outside::ScreenshotPortal::finished, this, &ScreenCapture::Taken);
}

bool ScreenCapture::Take(QWidget* window) {
    QString parent;
    if (window && QGuiApplication::platformName() == QLatin1String("xcb"))
        parent = QStringLiteral("x11:") + QString::number(window->window()->winId(), 16);
    return portal_.Take(parent);
}

bool ScreenCapture::CanGrabScreen(const QString& platformName, const QString& sessionType) {
    return !platformName.startsWith(QLatin1String("wayland")) && sessionType != QLatin1String("wayland");
}

bool ScreenCapture::CanGrabScreen() {
    return CanGrabScreen(QGuiApplication::platformName(), qEnvironmentVariable("XDG_SESSION_TYPE"));
}

QImage ScreenCapture::GrabScreen() {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen || !CanGrabScreen())
        return {};
    return screen->grabWindow(0).toImage();
}

void ScreenCapture::Taken(outside::ScreenshotPortal::Outcome outcome, const QString& path) {
    switch (outcome) {
    case outside::ScreenshotPortal::Outcome::Cancelled:
        Q_EMIT finished({});
        return;
    case outside::ScreenshotPortal::Outcome::Taken: {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        if (QFileInfo(path).size() > MaxPictureBytes) {
            Finish({}, QStringLiteral("Снимок экрана слишком велик."));
            return;
        }
        const QImage image = reader.read();
        Finish(image, QStringLiteral("Не удалось прочитать снимок экрана: файл, который сохранил портал, не "
                                     "является картинкой.\r\n\r\nИмя файла: ") +
                          path);
        return;
    }
    case outside::ScreenshotPortal::Outcome::Unavailable:
        if (!CanGrabScreen()) {
            Finish({}, NoPortalOnWayland());
            return;
        }
        Finish(GrabScreen(), QStringLiteral("Снимок экрана сделать не удалось: экран не читается."));
        return;
    }
}

void ScreenCapture::Finish(const QImage& image, const QString& failure) {
    QByteArray png;
    if (!image.isNull()) {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    if (png.isEmpty())
        state_.Ui().MessageBox(failure, outside::mb::OkOnly | outside::mb::Critical);
    Q_EMIT finished(png);
}
