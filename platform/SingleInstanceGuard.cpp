// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SingleInstanceGuard.h"

#include <QDataStream>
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

// What a knock may carry; anything longer is no start of this program.
constexpr qint64 MaxKnock = 1024 * 1024;

// A connection asks the running copy to show itself; the arguments follow as a QDataStream of a
// QStringList, ended by the end of the connection.
void Knock(const QString& socketPath, const QStringList& arguments) {
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(2000))
        return;
    QByteArray message;
    QDataStream stream(&message, QIODevice::WriteOnly);
    stream << arguments;
    socket.write(message);
    socket.waitForBytesWritten(2000);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(2000);
}

QStringList ArgumentsOf(const QByteArray& message) {
    QStringList arguments;
    QDataStream stream(message);
    stream >> arguments;
    return stream.status() == QDataStream::Ok ? arguments : QStringList();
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
            Knock(base + QStringLiteral(".socket"), Arguments);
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
            auto message = std::make_shared<QByteArray>();
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, message] {
                *message += socket->readAll();
                if (message->size() > MaxKnock)
                    socket->abort();
            });
            QObject::connect(socket, &QLocalSocket::disconnected, this, [this, socket, message] {
                if (message->size() <= MaxKnock)
                    *message += socket->readAll();
                socket->deleteLater();
                Q_EMIT ActivationRequested(message->size() <= MaxKnock ? ArgumentsOf(*message)
                                                                       : QStringList());
            });
        }
    });
    if (!server_->listen(socketPath))
        server_.reset();
}

} // namespace outside
