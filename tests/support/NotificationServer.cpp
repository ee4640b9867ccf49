// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/NotificationServer.h"

#include <QDBusConnectionInterface>

namespace skellion::test {

namespace {
const QString Name = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");
const QString ConnectionName = QStringLiteral("skellion-test-notification-server");
} // namespace

NotificationServer::NotificationServer()
    : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, ConnectionName)) {}

NotificationServer::~NotificationServer() {
    bus_.unregisterObject(Path);
    bus_.unregisterService(Name);
    QDBusConnection::disconnectFromBus(ConnectionName);
}

bool NotificationServer::Start() {
    return bus_.isConnected() &&
           bus_.registerObject(Path, this,
                               QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals) &&
           bus_.registerService(Name);
}

void NotificationServer::Click(quint32 id, const QString& key) {
    Q_EMIT ActionInvoked(id, key);
}

void NotificationServer::Close(quint32 id) {
    Q_EMIT NotificationClosed(id, 2);
}

QStringList NotificationServer::GetCapabilities() {
    return capabilities;
}

quint32 NotificationServer::Notify(const QString& app_name, quint32 replaces_id, const QString& app_icon,
                                   const QString& summary, const QString& body, const QStringList& actions,
                                   const QVariantMap& hints, qint32 expire_timeout) {
    notices.append({app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout});
    Q_EMIT notified();
    return static_cast<quint32>(notices.size()) + 40;
}

void NotificationServer::CloseNotification(quint32 id) {
    Close(id);
}

} // namespace skellion::test
