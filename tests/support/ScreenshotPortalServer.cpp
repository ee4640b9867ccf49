// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/ScreenshotPortalServer.h"

#include <QTimer>

namespace skellion::test {

namespace {
const QString Name = QStringLiteral("org.freedesktop.portal.Desktop");
const QString Path = QStringLiteral("/org/freedesktop/portal/desktop");
const QString ConnectionName = QStringLiteral("skellion-test-screenshot-portal");
} // namespace

ScreenshotPortalServer::ScreenshotPortalServer()
    : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, ConnectionName)) {}

ScreenshotPortalServer::~ScreenshotPortalServer() {
    bus_.unregisterObject(Path);
    bus_.unregisterService(Name);
    QDBusConnection::disconnectFromBus(ConnectionName);
}

bool ScreenshotPortalServer::Start() {
    return bus_.isConnected() && bus_.registerObject(Path, this, QDBusConnection::ExportAllSlots) &&
           bus_.registerService(Name);
}

QDBusObjectPath ScreenshotPortalServer::Screenshot(const QString& parent_window, const QVariantMap& options,
                                                   const QDBusMessage& message) {
    QString sender = message.service();
    sender.remove(0, 1).replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString handle = QStringLiteral("/org/freedesktop/portal/desktop/request/") + sender +
                           QLatin1Char('/') + options.value(QStringLiteral("handle_token")).toString();
    requests.append({message.service(), parent_window, options, handle});
    const quint32 code = response;
    const QVariantMap results = uri.isNull() ? QVariantMap() : QVariantMap{{QStringLiteral("uri"), uri}};
    QTimer::singleShot(0, this, [this, handle, code, results] {
        QDBusMessage answer = QDBusMessage::createSignal(
            handle, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        answer << code << results;
        bus_.send(answer);
    });
    return QDBusObjectPath(handle);
}

} // namespace skellion::test
