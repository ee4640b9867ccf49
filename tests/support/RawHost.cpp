// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/RawHost.h"

#include "tests/support/Sockets.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace skellion::test {

using namespace sockets;

namespace {

// Runs a small TCP server on loopback that plays a fixed script to its clients. One thread accepts
// connections and gives each its own worker, which reads a request, sends the scripted bytes and
// ends the connection as the script says. The script is set before the threads start and only read
// afterwards; the recorded heads are shared under a mutex. All waits also watch a wake pipe, which
// the destructor uses to stop the threads.
qint64 ContentLength(const QByteArray& head) {
    for (const QByteArray& line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == "content-length")
            return line.mid(colon + 1).trimmed().toLongLong();
    }
    return 0;
}

} // namespace

RawHost::RawHost() = default;

RawHost::~RawHost() = default;

bool RawHost::Listen(const Script& script) {
    Script_ = script;
    return Server_.Listen([this](int socket) { Serve(socket); });
}

QList<QByteArray> RawHost::Heads() const {
    const std::lock_guard lock(Mutex_);
    return Heads_;
}

void RawHost::Serve(int socket) {
    QByteArray pending; // received, not yet taken as a request
    bool open = true;
    auto receive = [&]() { return Receive(socket, Server_.Wake(), pending); };
    while (open) {
        if (Script_.readRequest) {
            qsizetype end = -1;
            while ((end = pending.indexOf("\r\n\r\n")) < 0) {
                if (!receive()) {
                    ::close(socket);
                    return;
                }
            }
            const QByteArray head = pending.left(end + 4);
            pending.remove(0, end + 4);
            {
                const std::lock_guard lock(Mutex_);
                Heads_.append(head);
            }
            qint64 body = ContentLength(head);
            if (Script_.readBody >= 0)
                body = std::min(body, Script_.readBody);
            while (pending.size() < body) {
                if (!receive()) {
                    ::close(socket);
                    return;
                }
            }
            pending.remove(0, static_cast<qsizetype>(body));
        }
        if (!Script_.lead.isEmpty() &&
            ::send(socket, Script_.lead.constData(), static_cast<size_t>(Script_.lead.size()),
                   MSG_NOSIGNAL) != Script_.lead.size())
            open = false;
        for (int round = 0; open && round < Script_.repeat; ++round) {
            for (const Step& step : Script_.steps) {
                if (step.delayMs > 0 &&
                    WaitFor(socket, Server_.Wake(), step.delayMs, false) != Ready::Timeout) {
                    open = false;
                    break;
                }
                if (!step.bytes.isEmpty() &&
                    ::send(socket, step.bytes.constData(), static_cast<size_t>(step.bytes.size()),
                           MSG_NOSIGNAL) != step.bytes.size()) {
                    open = false;
                    break;
                }
            }
        }
        if (!open || Script_.end != End::Again)
            break;
    }
    if (open && Script_.end == End::Hold)
        WaitFor(socket, Server_.Wake(), -1, false);
    if (Script_.end == End::Reset) {
        const linger reset{1, 0};
        ::setsockopt(socket, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    }
    ::close(socket);
}

} // namespace skellion::test
