// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/Sockets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace skellion::test::sockets {

// Wraps blocking sockets so that a thread waiting on one can be ended from outside. WaitFor polls
// the socket together with a wake descriptor, and Receive builds on it, so a byte in the wake pipe
// interrupts either. The wake descriptor is checked first and wins over data that is ready. The
// two functions that open loopback sockets close them again on failure.
Ready WaitFor(int socket, int wake, int ms, bool forBytes) {
    pollfd fds[2] = {{socket, static_cast<short>(forBytes ? POLLIN | POLLRDHUP : POLLRDHUP), 0},
                     {wake, POLLIN, 0}};
    for (;;) {
        const int ready = ::poll(fds, 2, ms);
        // A signal restarts the wait with the full ms.
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0 || (fds[1].revents & POLLIN))
            return Ready::Gone;
        if (ready == 0)
            return Ready::Timeout;
        // Bytes come before a hangup: when a peer sends and closes at once, its last bytes are
        // still read.
        if (forBytes && (fds[0].revents & POLLIN))
            return Ready::Readable;
        return Ready::Gone;
    }
}

int ListenOnLoopback(quint16& port) {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port in address is still 0, so the system picks a free one, which getsockname then
    // reports.
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 64) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (listener >= 0)
            ::close(listener);
        return -1;
    }
    port = ntohs(address.sin_port);
    return listener;
}

int ConnectToLoopback(quint16 port) {
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (socket >= 0 && ::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        return socket;
    if (socket >= 0)
        ::close(socket);
    return -1;
}

bool Receive(int socket, int wake, QByteArray& into) {
    char buffer[65536];
    if (WaitFor(socket, wake, -1, true) != Ready::Readable)
        return false;
    // A readable socket that yields 0 bytes means that the peer has closed its side.
    const ssize_t got = ::recv(socket, buffer, sizeof buffer, 0);
    if (got <= 0)
        return false;
    into.append(buffer, got);
    return true;
}

bool SendAll(int socket, const QByteArray& bytes) {
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        // send may take only a part, so the next round continues after the bytes already sent.
        const ssize_t done =
            ::send(socket, bytes.constData() + sent, static_cast<size_t>(bytes.size() - sent), MSG_NOSIGNAL);
        if (done <= 0)
            return false;
        sent += done;
    }
    return true;
}

LoopbackServer::~LoopbackServer() {
    if (Wake_[1] >= 0) {
        const char byte = 0;
        [[maybe_unused]] const ssize_t written = ::write(Wake_[1], &byte, 1);
    }
    if (Acceptor_.joinable())
        Acceptor_.join();
    for (std::thread& worker : Workers_)
        worker.join();
    for (const int fd : {Listener_, Wake_[0], Wake_[1]}) {
        if (fd >= 0)
            ::close(fd);
    }
}

bool LoopbackServer::Listen(std::function<void(int socket)> serve) {
    Serve_ = std::move(serve);
    if (::pipe2(Wake_, O_CLOEXEC) != 0)
        return false;
    Listener_ = ListenOnLoopback(Port_);
    if (Listener_ < 0)
        return false;
    Acceptor_ = std::thread([this] { Accept(); });
    return true;
}

void LoopbackServer::Accept() {
    while (WaitFor(Listener_, Wake_[0], -1, true) == Ready::Readable) {
        const int socket = ::accept4(Listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0)
            continue;
        ++Connections_;
        Workers_.emplace_back([this, socket] { Serve_(socket); });
    }
}

} // namespace skellion::test::sockets
