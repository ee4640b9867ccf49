// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SingleInstanceGuard.h"

#include <QDataStream>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QStandardPaths>

namespace outside {

namespace {

QString RuntimeFolder() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return folder.isEmpty() ? QDir::tempPath() : folder;
}

QString SocketBase(const QString& identifier) {
    return RuntimeFolder() + QLatin1Char('/') + identifier;
}

// How long a windowless upload waits for the running copy to take its entries.
constexpr int EntriesAnswerMs = 120000;

// What a knock may carry (the entries of a long windowless upload among them); anything longer is no
// start of this program.
constexpr qint64 MaxKnock = 64 * 1024 * 1024;

// A connection asks the running copy to show itself; the arguments follow as a QDataStream of a
// QStringList, ended by the end of the connection. Entries handed over follow the (empty) arguments as
// a QByteArray, and are answered with "1" once merged and saved, else "0".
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

SingleInstanceGuard::Holding SingleInstanceGuard::Take(const QString& identifier) {
    if (lock_)
        return Holding::Taken;
    const QString base = SocketBase(identifier);
    auto lock = std::make_unique<QLockFile>(base + QStringLiteral(".lock"));
    if (!lock->tryLock(0)) {
        // The lock cannot be made at all (no runtime folder, no space): better to run unguarded
        // than to end without a word.
        return lock->error() == QLockFile::LockFailedError ? Holding::HeldElsewhere : Holding::Unguarded;
    }
    lock_ = std::move(lock);
    Listen(base + QStringLiteral(".socket"));
    return Holding::Taken;
}

bool SingleInstanceGuard::CheckInstance(const QString& identifier) {
    if (Take(identifier) != Holding::HeldElsewhere)
        return true;
    Knock(SocketBase(identifier) + QStringLiteral(".socket"), Arguments);
    return false;
}

bool SingleInstanceGuard::Hold(const QString& identifier) {
    return Take(identifier) != Holding::HeldElsewhere;
}

bool SingleInstanceGuard::HandEntries(const QString& identifier, const QByteArray& entries) {
    QLocalSocket socket;
    socket.connectToServer(SocketBase(identifier) + QStringLiteral(".socket"));
    if (!socket.waitForConnected(2000))
        return false;
    QByteArray message;
    QDataStream stream(&message, QIODevice::WriteOnly);
    stream << QStringList() << entries;
    socket.write(message);
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(2000))
            return false;
    }
    // One byte once the merge is over; a save that fails may wait for the person to try again.
    while (socket.bytesAvailable() == 0) {
        if (!socket.waitForReadyRead(EntriesAnswerMs))
            return false;
    }
    const bool taken = socket.read(1) == "1";
    socket.disconnectFromServer();
    return taken;
}

void SingleInstanceGuard::Listen(const QString& socketPath) {
    // Whoever holds the lock owns the socket name; one left by a crashed copy is in the way.
    QLocalServer::removeServer(socketPath);
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    QObject::connect(server_.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            auto message = std::make_shared<QByteArray>();
            auto handed = std::make_shared<bool>(false);
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket, message, handed] {
                *message += socket->readAll();
                if (message->size() > MaxKnock) {
                    socket->abort();
                    return;
                }
                if (*handed)
                    return;
                QDataStream stream(*message);
                QStringList arguments;
                QByteArray entries;
                stream >> arguments >> entries;
                if (stream.status() != QDataStream::Ok)
                    return;
                *handed = true;
                bool taken = false;
                // The merge may ask the person (a save to retry) with the events running.
                const QPointer<QLocalSocket> alive(socket);
                Q_EMIT EntriesHanded(entries, taken);
                if (alive) {
                    alive->write(taken ? "1" : "0");
                    alive->flush();
                }
            });
            QObject::connect(socket, &QLocalSocket::disconnected, this, [this, socket, message, handed] {
                if (*handed) {
                    socket->deleteLater();
                    return;
                }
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
