// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DesktopNotifications.h"

#include "platform/Application.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QUrl>
#include <QVariantMap>

namespace outside {

namespace {

constexpr QLatin1StringView Service("org.freedesktop.Notifications");
constexpr QLatin1StringView Path("/org/freedesktop/Notifications");
constexpr QLatin1StringView Interface("org.freedesktop.Notifications");

QDBusMessage Call(const QString& method) {
    return QDBusMessage::createMethodCall(Service, Path, Interface, method);
}

// Calls and hands the reply to done once it comes, on the object's thread.
void WhenAnswered(QObject* context, const QDBusMessage& call,
                  std::function<void(const QDBusPendingCallWatcher&)> done) {
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [done = std::move(done)](QDBusPendingCallWatcher* answered) {
                         answered->deleteLater();
                         done(*answered);
                     });
}

} // namespace

DesktopNotifications::DesktopNotifications(QObject* parent)
    : QObject(parent) {}

DesktopNotifications::~DesktopNotifications() = default;

void DesktopNotifications::Show(Notice notice) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        Q_EMIT dropped();
        return;
    }
    if (!listening_) {
        listening_ = true;
        bus.connect(Service, Path, Interface, QStringLiteral("ActionInvoked"), this,
                    SLOT(ActionInvoked(quint32, QString)));
        bus.connect(Service, Path, Interface, QStringLiteral("NotificationClosed"), this,
                    SLOT(NotificationClosed(quint32, quint32)));
    }
    WhenAnswered(this, Call(QStringLiteral("GetCapabilities")),
                 [this, notice = std::move(notice)](const QDBusPendingCallWatcher& answer) {
                     const QDBusPendingReply<QStringList> capabilities = answer;
                     if (capabilities.isError()) {
                         Q_EMIT dropped();
                         return;
                     }
                     Notify(notice, capabilities.value());
                 });
}

void DesktopNotifications::Notify(const Notice& notice, const QStringList& capabilities) {
    QStringList actions;
    if (capabilities.contains(QLatin1String("actions"))) {
        for (const auto& [key, label] : notice.Actions)
            actions << key << label;
    }
    const QString body =
        capabilities.contains(QLatin1String("body-markup")) ? notice.Body.toHtmlEscaped() : notice.Body;
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QLatin1String(DesktopEntryName));
    if (!notice.ImagePath.isEmpty())
        hints.insert(QStringLiteral("image-path"), QUrl::fromLocalFile(notice.ImagePath).toString());
    QDBusMessage call = Call(QStringLiteral("Notify"));
    call << QLatin1String(ApplicationName) << quint32(0) << QLatin1String(IconName) << notice.Summary << body
         << actions << hints << qint32(-1);
    WhenAnswered(this, call, [this, onAction = notice.OnAction](const QDBusPendingCallWatcher& answer) {
        const QDBusPendingReply<quint32> id = answer;
        if (id.isError()) {
            Q_EMIT dropped();
            return;
        }
        if (onAction)
            onAction_.insert(id.value(), onAction);
        Q_EMIT shown(id.value());
    });
}

void DesktopNotifications::ActionInvoked(quint32 id, const QString& key) {
    // A copy: the call may show another notice.
    const auto found = onAction_.constFind(id);
    if (found == onAction_.constEnd())
        return;
    const std::function<void(const QString&)> onAction = found.value();
    onAction(key);
}

void DesktopNotifications::NotificationClosed(quint32 id, quint32) {
    onAction_.remove(id);
}

} // namespace outside
