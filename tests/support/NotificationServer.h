// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace skellion::test {

// A notification service on the test's session bus under the real name org.freedesktop.Notifications,
// on a connection of its own so that every call goes through the bus. Records the notices it is
// asked to show and emits the signals that a person's click would.
class NotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Notice {
        QString appName;
        quint32 replacesId;
        QString appIcon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        qint32 expireTimeout;
    };

    NotificationServer();
    ~NotificationServer() override;
    // False when the name could not be had (another service holds it).
    bool Start();

    QList<Notice> notices;
    QStringList capabilities{QStringLiteral("actions"), QStringLiteral("body")};

    // The person chose the button key of notice id.
    void Click(quint32 id, const QString& key);
    void Close(quint32 id);

public Q_SLOTS:
    QStringList GetCapabilities();
    quint32 Notify(const QString& app_name, quint32 replaces_id, const QString& app_icon,
                   const QString& summary, const QString& body, const QStringList& actions,
                   const QVariantMap& hints, qint32 expire_timeout);
    void CloseNotification(quint32 id);

Q_SIGNALS:
    void ActionInvoked(quint32 id, const QString& action_key);
    void NotificationClosed(quint32 id, quint32 reason);
    // Not on the bus: a notice came in.
    void notified();

private:
    QDBusConnection bus_;
};

} // namespace skellion::test
