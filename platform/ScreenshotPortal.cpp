// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ScreenshotPortal.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QUrl>

namespace outside {

namespace {

constexpr QLatin1StringView Service("org.freedesktop.portal.Desktop");
constexpr QLatin1StringView Path("/org/freedesktop/portal/desktop");
constexpr QLatin1StringView Interface("org.freedesktop.portal.Screenshot");
constexpr QLatin1StringView RequestInterface("org.freedesktop.portal.Request");

// The path of the request object that the portal makes for a token: the caller's unique name without
// its colon and with "_" for its dots.
QString RequestPath(const QDBusConnection& bus, const QString& token) {
    QString sender = bus.baseService();
    sender.remove(0, 1).replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/request/") + sender + QLatin1Char('/') + token;
}

} // namespace

ScreenshotPortal::ScreenshotPortal(QObject* parent)
    : QObject(parent) {}

bool ScreenshotPortal::Take(const QString& parentWindow) {
    if (busy_)
        return false;
    busy_ = true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        Finish(Outcome::Unavailable);
        return true;
    }
    const QString token = QStringLiteral("skellion%1").arg(++requests_);
    // Listened to before the call: the answer may come before the call's reply.
    Listen(RequestPath(bus, token));
    QDBusMessage call =
        QDBusMessage::createMethodCall(Service, Path, Interface, QStringLiteral("Screenshot"));
    const QVariantMap options{{QStringLiteral("handle_token"), token},
                              {QStringLiteral("interactive"), true},
                              {QStringLiteral("modal"), true}};
    call << parentWindow << options;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* answered) {
        answered->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> handle = *answered;
        if (!busy_)
            return;
        if (handle.isError()) {
            Finish(Outcome::Unavailable);
            return;
        }
        // An older portal makes a request object of another name.
        if (handle.value().path() != handle_)
            Listen(handle.value().path());
    });
    return true;
}

void ScreenshotPortal::Listen(const QString& handle) {
    StopListening();
    handle_ = handle;
    QDBusConnection::sessionBus().connect(Service, handle_, RequestInterface, QStringLiteral("Response"),
                                          this, SLOT(Response(quint32, QVariantMap)));
}

void ScreenshotPortal::StopListening() {
    if (handle_.isEmpty())
        return;
    QDBusConnection::sessionBus().disconnect(Service, handle_, RequestInterface, QStringLiteral("Response"),
                                             this, SLOT(Response(quint32, QVariantMap)));
    handle_.clear();
}

void ScreenshotPortal::Response(quint32 code, const QVariantMap& results) {
    if (!busy_)
        return;
    if (code == 1) {
        Finish(Outcome::Cancelled);
        return;
    }
    // Only a local file is taken: the answer names where the portal saved the picture.
    const QUrl uri(results.value(QStringLiteral("uri")).toString());
    if (code != 0 || !uri.isLocalFile() || !QFileInfo(uri.toLocalFile()).isFile()) {
        Finish(Outcome::Unavailable);
        return;
    }
    Finish(Outcome::Taken, uri.toLocalFile());
}

void ScreenshotPortal::Finish(Outcome outcome, const QString& path) {
    StopListening();
    busy_ = false;
    Q_EMIT finished(outcome, path);
}

} // namespace outside
