// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

namespace skellion::test {

// The desktop's screenshot portal on the test's session bus under the real name
// org.freedesktop.portal.Desktop, on a connection of its own. Records each request and, once it has
// answered the call, answers on the request object as the portal does when the person has chosen.
class ScreenshotPortalServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Screenshot")
public:
    struct Request {
        QString sender;
        QString parentWindow;
        QVariantMap options;
        QString handle;
    };

    ScreenshotPortalServer();
    ~ScreenshotPortalServer() override;
    bool Start();

    QList<Request> requests;
    // The answer: 0 taken, 1 cancelled, 2 failed; uri names the picture.
    quint32 response = 0;
    QString uri;

public Q_SLOTS:
    QDBusObjectPath Screenshot(const QString& parent_window, const QVariantMap& options,
                               const QDBusMessage& message);

private:
    QDBusConnection bus_;
};

} // namespace skellion::test
