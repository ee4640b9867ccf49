// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SecretStore.h"

#include "platform/EventWait.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>

#include <qt6keychain/keychain.h>

namespace outside::SecretStore {

namespace {
QString Service() {
    return QCoreApplication::applicationName();
}

void Wait(QKeychain::Job& job) {
    EventWait wait;
    QObject::connect(&job, &QKeychain::Job::finished, &job, [&wait] { wait.Finish(); });
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.start();
    wait.Run();
}

// A locked collection answers a read as if nothing were stored. The service still lists a locked
// item's attributes, so ask it whether one is there. The attributes are those that QtKeychain gives
// the items it stores.
bool StoredButLocked(const QString& key) {
    QDBusMessage search = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("SearchItems"));
    const QMap<QString, QString> attributes = {
        {QStringLiteral("xdg:schema"), QStringLiteral("org.qt.keychain")},
        {QStringLiteral("server"), Service()},
        {QStringLiteral("user"), key},
    };
    // Qt keeps the registration; a second one finds it there.
    qDBusRegisterMetaType<QMap<QString, QString>>();
    search << QVariant::fromValue(attributes);
    const QDBusMessage reply = QDBusConnection::sessionBus().call(search, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2)
        return false;
    const auto locked = qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().at(1));
    return !locked.isEmpty();
}
} // namespace

Result Read(const QString& key, QString& value) {
    QKeychain::ReadPasswordJob job(Service());
    job.setKey(key);
    Wait(job);
    switch (job.error()) {
    case QKeychain::NoError:
        value = job.textData();
        return Result::Found;
    case QKeychain::EntryNotFound:
        return StoredButLocked(key) ? Result::Unavailable : Result::NotFound;
    default:
        return Result::Unavailable;
    }
}

bool Write(const QString& key, const QString& value) {
    QKeychain::WritePasswordJob job(Service());
    job.setKey(key);
    job.setTextData(value);
    Wait(job);
    return job.error() == QKeychain::NoError;
}

bool Remove(const QString& key) {
    QKeychain::DeletePasswordJob job(Service());
    job.setKey(key);
    Wait(job);
    return job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound;
}

} // namespace outside::SecretStore
