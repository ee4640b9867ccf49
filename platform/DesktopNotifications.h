// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Notices on the desktop through its notification service (org.freedesktop.Notifications on the
// session bus). Where no service answers, a notice is dropped without a word: it only repeats what the
// window shows.

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <utility>

namespace outside {

class DesktopNotifications : public QObject {
    Q_OBJECT
public:
    struct Notice {
        QString Summary;
        // Plain text; marked-up characters are escaped for a service that reads markup.
        QString Body;
        // A picture file shown beside the text; empty for none.
        QString ImagePath;
        // The buttons, each a key and its label, in their order; a service without buttons shows none.
        QList<std::pair<QString, QString>> Actions;
        // Called with the key of the button the person chose.
        std::function<void(const QString& key)> OnAction;
    };

    explicit DesktopNotifications(QObject* parent = nullptr);
    ~DesktopNotifications() override;

    // Asks the service to show the notice; the answer comes later as shown or dropped.
    void Show(Notice notice);

Q_SIGNALS:
    // The service shows the notice under id.
    void shown(quint32 id);
    // No service answered, or it refused the notice.
    void dropped();

private Q_SLOTS:
    void ActionInvoked(quint32 id, const QString& key);
    void NotificationClosed(quint32 id, quint32 reason);

private:
    void Notify(const Notice& notice, const QStringList& capabilities);

    bool listening_ = false;
    // The buttons' calls of the notices on the desktop, by their ids.
    QHash<quint32, std::function<void(const QString&)>> onAction_;
};

} // namespace outside
