#include "outside/SecretStore.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <qt6keychain/keychain.h>

namespace outside::SecretStore {

namespace {
QString Service() { return QCoreApplication::applicationName(); }

void Wait(QKeychain::Job& job)
{
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.start();
    loop.exec();
}
} // namespace

Result Read(const QString& key, QString& value)
{
    QKeychain::ReadPasswordJob job(Service());
    job.setKey(key);
    Wait(job);
    switch (job.error()) {
    case QKeychain::NoError:
        value = job.textData();
        return Result::Found;
    case QKeychain::EntryNotFound:
        return Result::NotFound;
    default:
        return Result::Unavailable;
    }
}

bool Write(const QString& key, const QString& value)
{
    QKeychain::WritePasswordJob job(Service());
    job.setKey(key);
    job.setTextData(value);
    Wait(job);
    return job.error() == QKeychain::NoError;
}

bool Remove(const QString& key)
{
    QKeychain::DeletePasswordJob job(Service());
    job.setKey(key);
    Wait(job);
    return job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound;
}

} // namespace outside::SecretStore
