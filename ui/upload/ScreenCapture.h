// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A picture of the screen for the upload list. The desktop's screenshot portal lets the person choose
// the whole screen, a window or an area; where no portal answers, the whole screen is grabbed on X11,
// and on Wayland, where a program cannot read the screen by itself, the person is told why none can
// be taken.

#include "platform/ScreenshotPortal.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>

class ProgramState;
class QWidget;

class ScreenCapture : public QObject {
    Q_OBJECT
public:
    explicit ScreenCapture(ProgramState& state, QObject* parent = nullptr);

    // Takes one picture; finished comes once, later. window, when given, is the one the portal's
    // dialog belongs to. False while a picture is being taken already.
    bool Take(QWidget* window);

    // The whole screen as the window system shows it; null where it cannot be read.
    static QImage GrabScreen();
    // Whether the platform lets a program read the screen without a portal: not on Wayland, nor on X
    // inside a Wayland session, where the X server sees only the windows of X programs.
    static bool CanGrabScreen(const QString& platformName, const QString& sessionType);
    static bool CanGrabScreen();

Q_SIGNALS:
    // The picture as PNG; empty when the person cancelled or none could be taken (then the person has
    // been told why).
    void finished(const QByteArray& png);

private:
    void Taken(outside::ScreenshotPortal::Outcome outcome, const QString& path);
    void Finish(const QImage& image, const QString& failure);

    ProgramState& state_;
    outside::ScreenshotPortal portal_;
};
