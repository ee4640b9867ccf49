// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SingleInstanceGuard.h"

#include "platform/EventWait.h"

#include <QDataStream>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QStandardPaths>

#include <optional>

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
// How long a start waits for the answer to its knock. A copy too busy to answer by then takes the knock
// later, as if it had answered that it shows itself.
constexpr int KnockAnswerMs = 10000;
// How long a start waits for the lock of a copy that ended as it knocked.
constexpr int EndingCopyMs = 2000;

// What a knock may carry (the entries of a long windowless upload among them); anything longer is no
// start of this program.
constexpr qint64 MaxKnock = 64 * 1024 * 1024;

// A connection carries one message, a QDataStream of a QStringList of arguments and a QByteArray of
// entries, and one byte answers it. Entries handed over (never empty) follow empty arguments and are
// answered "1" once merged and saved, else "0". Without entries the message asks the running copy to
// show itself and take the arguments: "1" when it does, "0" when it has no window.
enum class KnockAnswer { Shown, NoWindow, Gone };

void Reply(QLocalSocket& socket, bool yes) {
    if (socket.state() != QLocalSocket::ConnectedState)
        return;
    socket.write(yes ? "1" : "0");
    socket.flush();
}

KnockAnswer Knock(const QString& socketPath, const QStringList& arguments) {
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(2000))
        return KnockAnswer::Gone;
    QByteArray message;
    QDataStream stream(&message, QIODevice::WriteOnly);
    stream << arguments << QByteArray();
    socket.write(message);
    // With the events running: the copy that holds the guard may be this process itself.
    EventWait wait;
    QObject::connect(&socket, &QLocalSocket::readyRead, [&wait] { wait.Finish(); });
    QObject::connect(&socket, &QLocalSocket::disconnected, [&wait] { wait.Finish(); });
    const bool answered = wait.Run(KnockAnswerMs) != EventWait::End::TimeUp;
    const QByteArray answer = socket.read(1);
    socket.abort();
    if (answer == "0")
        return KnockAnswer::NoWindow;
    return answer == "1" || !answered ? KnockAnswer::Shown : KnockAnswer::Gone;
}

} // namespace

SingleInstanceGuard::SingleInstanceGuard() = default;
SingleInstanceGuard::~SingleInstanceGuard() = default;

SingleInstanceGuard::Holding SingleInstanceGuard::Take(const QString& identifier, int waitMs) {
    if (lock_)
        return Holding::Taken;
    const QString base = SocketBase(identifier);
    auto lock = std::make_unique<QLockFile>(base + QStringLiteral(".lock"));
    if (!lock->tryLock(waitMs)) {
        // The lock cannot be made at all (no runtime folder, no space): better to run unguarded
        // than to end without a word.
        return lock->error() == QLockFile::LockFailedError ? Holding::HeldElsewhere : Holding::Unguarded;
    }
    lock_ = std::move(lock);
    Listen(base + QStringLiteral(".socket"));
    return Holding::Taken;
}

bool SingleInstanceGuard::CheckInstance(const QString& identifier) {
    holderHasNoWindow_ = false;
    if (Take(identifier) != Holding::HeldElsewhere)
        return true;
    switch (Knock(SocketBase(identifier) + QStringLiteral(".socket"), Arguments)) {
    case KnockAnswer::Shown:
        return false;
    case KnockAnswer::NoWindow:
        holderHasNoWindow_ = true;
        return false;
    case KnockAnswer::Gone:
        break;
    }
    // The copy ended without an answer: its lock goes a moment after its socket.
    return Take(identifier, EndingCopyMs) != Holding::HeldElsewhere;
}

bool SingleInstanceGuard::Hold(const QString& identifier) {
    windowless_ = true;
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
            auto answered = std::make_shared<bool>(false);
            // The arguments of a knock that this copy shows itself for, once the knocking start has gone.
            auto shown = std::make_shared<std::optional<QStringList>>();
            // Once the whole message has come, whether or not the other side still waits for the answer.
            auto take = [this, socket, message, answered, shown] {
                *message += socket->readAll();
                if (*answered)
                    return;
                if (message->size() > MaxKnock) {
                    *answered = true;
                    socket->abort();
                    return;
                }
                QDataStream stream(*message);
                QStringList arguments;
                QByteArray entries;
                stream >> arguments >> entries;
                if (stream.status() != QDataStream::Ok)
                    return;
                *answered = true;
                if (entries.isEmpty()) {
                    Reply(*socket, !windowless_);
                    if (!windowless_)
                        *shown = arguments;
                    return;
                }
                bool taken = false;
                // The merge may ask the person (a save to retry) with the events running.
                const QPointer<QLocalSocket> alive(socket);
                Q_EMIT EntriesHanded(entries, taken);
                if (alive)
                    Reply(*alive, taken);
            };
            QObject::connect(socket, &QLocalSocket::readyRead, socket, take);
            QObject::connect(socket, &QLocalSocket::disconnected, this, [this, socket, take, shown] {
                take();
                socket->deleteLater();
                if (*shown)
                    Q_EMIT ActivationRequested(**shown);
            });
        }
    });
    if (!server_->listen(socketPath))
        server_.reset();
}

} // namespace outside
