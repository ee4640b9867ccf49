// SPDX-License-Identifier: GPL-3.0-or-later
#include "outside/SingleInstanceGuard.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

namespace outside {

namespace {

QString RuntimeFolder() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return folder.isEmpty() ? QDir::tempPath() : folder;
}

// Knocking is all the running copy needs: any connection asks it to show itself.
void Knock(const QString& socketPath) {
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (socket.waitForConnected(2000))
        socket.disconnectFromServer();
}

} // namespace

SingleInstanceGuard::SingleInstanceGuard() = default;
SingleInstanceGuard::~SingleInstanceGuard() = default;

bool SingleInstanceGuard::CheckInstance(const QString& identifier) {
    if (lock_)
        return true;
    const QString base = RuntimeFolder() + QLatin1Char('/') + identifier;
    auto lock = std::make_unique<QLockFile>(base + QStringLiteral(".lock"));
    if (!lock->tryLock(0)) {
        if (lock->error() == QLockFile::LockFailedError) {
            Knock(base + QStringLiteral(".socket"));
            return false;
        }
        // The lock cannot be made at all (no runtime folder, no space): better to run unguarded
        // than to end without a word.
        return true;
    }
    lock_ = std::move(lock);
    Listen(base + QStringLiteral(".socket"));
    return true;
}

void SingleInstanceGuard::Listen(const QString& socketPath) {
    // Whoever holds the lock owns the socket name; one left by a crashed copy is in the way.
    QLocalServer::removeServer(socketPath);
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    QObject::connect(server_.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            socket->disconnectFromServer();
        }
        Q_EMIT ActivationRequested();
    });
    if (!server_->listen(socketPath))
        server_.reset();
}

} // namespace outside
