// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tests/support/Sockets.h"

#include <QByteArray>
#include <QList>

#include <atomic>
#include <mutex>

namespace skellion::test {

// A proxy on 127.0.0.1 on a thread of its own: HTTP (requests with an absolute address, and CONNECT
// tunnels) with Basic or Digest logins (or one that asks for NTLM and takes none), or SOCKS5 with or
// without a login. Whatever name a client
// asks for is reached at 127.0.0.1 on the port asked for, so a name that resolves nowhere shows that
// the proxy resolved it. A connection carries one target.
class TestProxy {
public:
    enum class Kind { Http, Socks5 };
    enum class Login { None, Basic, Digest, Ntlm };

    TestProxy(Kind kind, Login login = Login::None, const QByteArray& user = QByteArray(),
              const QByteArray& password = QByteArray());
    ~TestProxy();
    TestProxy(const TestProxy&) = delete;
    TestProxy& operator=(const TestProxy&) = delete;

    bool Listen();
    quint16 Port() const { return Server_.Port(); }

    // "CONNECT host:port", "GET http://host/path" or "SOCKS5 host:port" (a name) or "SOCKS5 address:port",
    // for every request let through.
    QList<QByteArray> Targets() const;
    // How many requests were refused for their login.
    int Refusals() const { return Refusals_; }
    // The Proxy-Authorization of every HTTP request that brought one, in the order they came.
    QList<QByteArray> Authorizations() const;

private:
    void Serve(int client);
    void ServeHttp(int client);
    void ServeSocks(int client);
    bool LoginHolds(const QByteArray& method, const QByteArray& authorization) const;
    void Relay(int client, int upstream, const QByteArray& first);
    void Note(const QByteArray& target);

    Kind Kind_;
    Login Login_;
    QByteArray User_;
    QByteArray Password_;
    std::atomic<int> Refusals_{0};
    mutable std::mutex Mutex_;
    QList<QByteArray> Targets_;
    QList<QByteArray> Authorizations_;
    sockets::LoopbackServer Server_; // last: it ends first
};

} // namespace skellion::test
