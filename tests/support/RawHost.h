// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tests/support/Sockets.h"

#include <QByteArray>
#include <QList>

#include <mutex>

namespace skellion::test {

// A host on 127.0.0.1 that answers every connection with scripted bytes, right or wrong, on a thread
// of its own: for the faults that a well-behaved server never shows.
class RawHost {
public:
    struct Step {
        int delayMs = 0; // before the bytes are written
        QByteArray bytes;
    };
    enum class End {
        Hold,  // the connection stays open, silent, until the client leaves
        Close, // closed in order
        Reset, // closed with a reset
        Again  // the next request on the same connection gets the same answer
    };
    struct Script {
        QByteArray lead; // written once, before the steps
        QList<Step> steps;
        int repeat = 1; // the steps this many times over
        End end = End::Close;
        qint64 readBody = -1;    // of the request's body, before answering: -1 all of it, else at most this
        bool readRequest = true; // false: nothing is read, not even the head
    };

    RawHost();
    ~RawHost();
    RawHost(const RawHost&) = delete;
    RawHost& operator=(const RawHost&) = delete;

    // Listens on a free port and serves the script on every connection.
    bool Listen(const Script& script);
    quint16 Port() const { return Server_.Port(); }
    // The heads of the requests received so far, in their order.
    QList<QByteArray> Heads() const;
    int ConnectionCount() const { return Server_.ConnectionCount(); }

private:
    void Serve(int socket);

    Script Script_;
    mutable std::mutex Mutex_;
    QList<QByteArray> Heads_;
    sockets::LoopbackServer Server_; // last: it ends first
};

} // namespace skellion::test
