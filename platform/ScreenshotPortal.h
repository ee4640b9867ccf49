// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A picture of the screen through the desktop's screenshot portal (org.freedesktop.portal.Screenshot
// on the session bus), interactive: the desktop lets the person choose the whole screen, a window or
// an area, on Wayland and X11 alike, and saves the picture in a file of its own.

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtGlobal>

namespace outside {

class ScreenshotPortal : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        Taken,
        // The person closed the portal's dialog.
        Cancelled,
        // No portal answered, or it could take no picture.
        Unavailable,
    };
    Q_ENUM(Outcome)

    explicit ScreenshotPortal(QObject* parent = nullptr);

    // Asks for one picture; finished comes once, later. parentWindow names the window the portal's
    // dialog belongs to, as portals name windows ("x11:1a00004"), or is empty. False while a picture
    // is being taken already.
    bool Take(const QString& parentWindow);

Q_SIGNALS:
    // path: the local file of a taken picture.
    void finished(outside::ScreenshotPortal::Outcome outcome, const QString& path);

private Q_SLOTS:
    void Response(quint32 code, const QVariantMap& results);

private:
    // Where the portal will answer: the request object of the handle token.
    void Listen(const QString& handle);
    void StopListening();
    void Finish(Outcome outcome, const QString& path = QString());

    bool busy_ = false;
    quint32 requests_ = 0; // for a token of each request's own
    QString handle_;
};

} // namespace outside
