// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/TestProxy.h"

#include "tests/support/Sockets.h"

#include <QCryptographicHash>
#include <QMap>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace skellion::test {

using namespace sockets;

namespace {

const QByteArray Realm = "skellion";
const QByteArray Nonce = "6f1c0e5b2a";

QByteArray Md5(const QByteArray& text) {
    return QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex();
}

// The name="value" and name=value pairs of a Digest answer.
QMap<QByteArray, QByteArray> DigestFields(const QByteArray& text) {
    // For the text username="u", nc=00000001 this gives username as u and nc as 00000001. Names
    // are lowercased and the blank after a comma is trimmed.
    QMap<QByteArray, QByteArray> fields;
    qsizetype at = 0;
    while (at < text.size()) {
        const qsizetype equals = text.indexOf('=', at);
        if (equals < 0)
            break;
        const QByteArray name = text.mid(at, equals - at).trimmed().toLower();
        qsizetype end = 0;
        QByteArray value;
        // A quoted value runs to its closing quote, so a comma inside it does not split the field.
        if (equals + 1 < text.size() && text.at(equals + 1) == '"') {
            end = text.indexOf('"', equals + 2);
            if (end < 0)
                break;
            value = text.mid(equals + 2, end - equals - 2);
            end = text.indexOf(',', end);
        } else {
            end = text.indexOf(',', equals);
            value = text.mid(equals + 1, end < 0 ? -1 : end - equals - 1).trimmed();
        }
        fields.insert(name, value);
        if (end < 0)
            break;
        at = end + 1;
    }
    return fields;
}

QByteArray HeaderValue(const QByteArray& head, const QByteArray& name) {
    for (const QByteArray& line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == name)
            return line.mid(colon + 1).trimmed();
    }
    return QByteArray();
}

// "host:port", "[v6]:port" or an absolute address: the port asked for.
quint16 PortOf(const QByteArray& target, quint16 fallback) {
    QByteArray authority = target;
    const qsizetype scheme = authority.indexOf("://");
    if (scheme >= 0) {
        authority = authority.mid(scheme + 3);
        authority = authority.left(authority.indexOf('/'));
    }
    // The last colon counts because an IPv6 address has colons of its own: "[::1]:8443" gives
    // 8443, while "[::1]" ends in a bracket and gets the fallback.
    const qsizetype colon = authority.lastIndexOf(':');
    if (colon < 0 || authority.endsWith(']'))
        return fallback;
    return static_cast<quint16>(authority.mid(colon + 1).toUInt());
}

} // namespace

TestProxy::TestProxy(Kind kind, Login login, const QByteArray& user, const QByteArray& password)
    : Kind_(kind)
    , Login_(login)
    , User_(user)
    , Password_(password) {}

TestProxy::~TestProxy() = default;

bool TestProxy::Listen() {
    return Server_.Listen([this](int client) { Serve(client); });
}

QList<QByteArray> TestProxy::Targets() const {
    const std::lock_guard lock(Mutex_);
    return Targets_;
}

QList<QByteArray> TestProxy::Authorizations() const {
    const std::lock_guard lock(Mutex_);
    return Authorizations_;
}

void TestProxy::Note(const QByteArray& target) {
    const std::lock_guard lock(Mutex_);
    Targets_.append(target);
}

// The client socket is closed here alone, so the two protocol functions can return at any point
// without closing it.
void TestProxy::Serve(int client) {
    if (Kind_ == Kind::Http)
        ServeHttp(client);
    else
        ServeSocks(client);
    ::close(client);
}

bool TestProxy::LoginHolds(const QByteArray& method, const QByteArray& authorization) const {
    switch (Login_) {
    case Login::None:
        return true;
    case Login::Ntlm:
        return false;
    case Login::Basic:
        return authorization == "Basic " + QByteArray(User_ + ':' + Password_).toBase64();
    case Login::Digest: {
        if (!authorization.startsWith("Digest "))
            return false;
        const QMap<QByteArray, QByteArray> f = DigestFields(authorization.mid(7));
        const QByteArray first = Md5(User_ + ':' + Realm + ':' + Password_);
        const QByteArray second = Md5(method + ':' + f.value("uri"));
        const QByteArray expected = f.value("qop").isEmpty()
                                        ? Md5(first + ':' + Nonce + ':' + second)
                                        : Md5(first + ':' + Nonce + ':' + f.value("nc") + ':' +
                                              f.value("cnonce") + ':' + f.value("qop") + ':' + second);
        return f.value("username") == User_ && f.value("nonce") == Nonce && f.value("response") == expected;
    }
    }
    return false;
}

void TestProxy::ServeHttp(int client) {
    QByteArray pending;
    for (;;) {
        qsizetype end = -1;
        while ((end = pending.indexOf("\r\n\r\n")) < 0) {
            if (!Receive(client, Server_.Wake(), pending))
                return;
        }
        QByteArray head = pending.left(end + 4);
        pending.remove(0, end + 4);
        const QList<QByteArray> line = head.left(head.indexOf("\r\n")).split(' ');
        const QByteArray method = line.value(0);
        const QByteArray target = line.value(1);
        const QByteArray authorization = HeaderValue(head, "proxy-authorization");
        if (!authorization.isEmpty()) {
            const std::lock_guard lock(Mutex_);
            Authorizations_.append(authorization);
        }
        if (!LoginHolds(method, authorization)) {
            ++Refusals_;
            const QByteArray challenge =
                Login_ == Login::Digest ? QByteArray("Digest realm=\"" + Realm + "\", nonce=\"" + Nonce +
                                                     "\", qop=\"auth\", algorithm=MD5")
                : Login_ == Login::Ntlm ? QByteArray("NTLM")
                                        : QByteArray("Basic realm=\"" + Realm + "\"");
            // The body of a refused request is read and dropped; the connection stays for the next try.
            const qint64 length = HeaderValue(head, "content-length").toLongLong();
            while (pending.size() < length) {
                if (!Receive(client, Server_.Wake(), pending))
                    return;
            }
            pending.remove(0, static_cast<qsizetype>(length));
            if (!SendAll(client, "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: " +
                                     challenge + "\r\nContent-Length: 0\r\n\r\n"))
                return;
            continue;
        }
        const int upstream = ConnectToLoopback(PortOf(target, 80));
        if (upstream < 0) {
            SendAll(client, "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            return;
        }
        Note(method + ' ' + target);
        if (method == "CONNECT") {
            if (SendAll(client, "HTTP/1.1 200 Connection established\r\n\r\n"))
                Relay(client, upstream, pending);
        } else {
            // The login is for the proxy alone.
            QByteArray forwarded;
            for (const QByteArray& headLine : head.split('\n')) {
                if (!headLine.toLower().startsWith("proxy-authorization:") && !headLine.isEmpty())
                    forwarded += headLine + '\n';
            }
            Relay(client, upstream, forwarded + pending);
        }
        ::close(upstream);
        return;
    }
}

void TestProxy::ServeSocks(int client) {
    QByteArray in;
    auto need = [&](qsizetype count) {
        while (in.size() < count) {
            if (!Receive(client, Server_.Wake(), in))
                return false;
        }
        return true;
    };
    // Greeting: version 5, the methods offered.
    if (!need(2) || in[0] != 5 || !need(2 + static_cast<unsigned char>(in[1])))
        return;
    const QByteArray offered = in.mid(2, static_cast<unsigned char>(in[1]));
    in.remove(0, 2 + offered.size());
    const char method = Login_ == Login::None ? 0 : 2;
    if (!offered.contains(method)) {
        SendAll(client, QByteArray("\x05\xFF", 2));
        return;
    }
    if (!SendAll(client, QByteArray("\x05", 1) + method))
        return;
    if (method == 2) {
        if (!need(2))
            return;
        const int userLength = static_cast<unsigned char>(in[1]);
        if (!need(2 + userLength + 1))
            return;
        const int passwordLength = static_cast<unsigned char>(in[2 + userLength]);
        if (!need(3 + userLength + passwordLength))
            return;
        const QByteArray user = in.mid(2, userLength);
        const QByteArray password = in.mid(3 + userLength, passwordLength);
        in.remove(0, 3 + userLength + passwordLength);
        const bool holds = user == User_ && password == Password_;
        if (!holds)
            ++Refusals_;
        if (!SendAll(client, QByteArray("\x01", 1) + (holds ? '\0' : '\x01')) || !holds)
            return;
    }
    // Request: version, CONNECT, reserved, the address type, the address, the port.
    if (!need(5) || in[1] != 1)
        return;
    QByteArray host;
    qsizetype portAt = 0;
    switch (in[3]) {
    case 1:
        if (!need(10))
            return;
        host = QByteArray::number(static_cast<unsigned char>(in[4])) + '.' +
               QByteArray::number(static_cast<unsigned char>(in[5])) + '.' +
               QByteArray::number(static_cast<unsigned char>(in[6])) + '.' +
               QByteArray::number(static_cast<unsigned char>(in[7]));
        portAt = 8;
        break;
    case 3:
        if (!need(5 + static_cast<unsigned char>(in[4]) + 2))
            return;
        host = in.mid(5, static_cast<unsigned char>(in[4]));
        portAt = 5 + host.size();
        break;
    default:
        return;
    }
    const quint16 port = static_cast<quint16>(static_cast<unsigned char>(in[portAt]) << 8 |
                                              static_cast<unsigned char>(in[portAt + 1]));
    in.remove(0, portAt + 2);
    const int upstream = ConnectToLoopback(port);
    if (upstream < 0) {
        SendAll(client, QByteArray("\x05\x05\x00\x01\x00\x00\x00\x00\x00\x00", 10));
        return;
    }
    Note("SOCKS5 " + host + ':' + QByteArray::number(port));
    if (SendAll(client, QByteArray("\x05\x00\x00\x01\x00\x00\x00\x00\x00\x00", 10)))
        Relay(client, upstream, in);
    ::close(upstream);
}

void TestProxy::Relay(int client, int upstream, const QByteArray& first) {
    if (!first.isEmpty() && !SendAll(upstream, first))
        return;
    pollfd fds[3] = {{client, POLLIN, 0}, {upstream, POLLIN, 0}, {Server_.Wake(), POLLIN, 0}};
    char buffer[65536];
    for (;;) {
        if (::poll(fds, 3, -1) < 0 || (fds[2].revents & POLLIN))
            return;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t got = ::recv(fds[i].fd, buffer, sizeof buffer, 0);
                if (got <= 0 || !SendAll(fds[1 - i].fd, QByteArray::fromRawData(buffer, got)))
                    return;
            }
        }
    }
}

} // namespace skellion::test
