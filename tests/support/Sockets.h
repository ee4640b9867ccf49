// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Small helpers of the test servers that work on plain sockets.

#include <QByteArray>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace skellion::test::sockets {

enum class Ready { Readable, Timeout, Gone };

// Waits up to ms (-1: without end) for bytes from the peer (forBytes), or only for it to leave;
// Gone when it left or wake became readable.
Ready WaitFor(int socket, int wake, int ms, bool forBytes);
// A listening socket on 127.0.0.1 with a free port, or -1.
int ListenOnLoopback(quint16& port);
// A connection to 127.0.0.1 at port, or -1.
int ConnectToLoopback(quint16 port);
// Appends what the peer sends next; false when it left.
bool Receive(int socket, int wake, QByteArray& into);
bool SendAll(int socket, const QByteArray& bytes);

// A listening socket on 127.0.0.1 whose connections are served each on a thread of its own. Ending
// the server makes Wake() readable, for the threads to see, and waits for all of them: the owner
// keeps the server as its last member, so that it ends before anything that serve uses.
class LoopbackServer {
public:
    LoopbackServer() = default;
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // Listens on a free port; serve gets each connection, and closes it.
    bool Listen(std::function<void(int socket)> serve);
    quint16 Port() const { return Port_; }
    // Readable once the server ends.
    int Wake() const { return Wake_[0]; }
    int ConnectionCount() const { return Connections_; }

private:
    void Accept();

    std::function<void(int)> Serve_;
    int Listener_ = -1;
    int Wake_[2] = {-1, -1};
    quint16 Port_ = 0;
    std::atomic<int> Connections_{0};
    std::thread Acceptor_;
    std::vector<std::thread> Workers_;
};

} // namespace skellion::test::sockets
