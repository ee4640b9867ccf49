// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

namespace outside {

// What a run of requests shares: the connections that finished requests left open, for the next
// request to the same host, the user agent's parts, and the authority that tests trust. A request
// given one takes an idle session of it, or a new one, and hands it back when it ends; a request that
// starts while another runs (from an event that the first let run) takes a session of its own. Used
// on the thread that its requests run on; it outlives them.
class HttpSessions {
public:
    HttpSessions();
    ~HttpSessions();
    HttpSessions(const HttpSessions&) = delete;
    HttpSessions& operator=(const HttpSessions&) = delete;

    // For tests only: requests with these sessions trust the authority of these PEM certificates
    // instead of the system's, for hosts and proxies alike; empty returns to the system's. The program
    // never calls it.
    void TrustAuthority(const QByteArray& pem) { authority_ = pem; }

private:
    friend class HttpRequest;
    class Session;

    std::unique_ptr<Session> Take();
    void Give(std::unique_ptr<Session> session);
    QString UserAgent(const QString& version);

    std::vector<std::unique_ptr<Session>> idle_;
    QByteArray authority_; // PEM; empty: the system's authorities
    // The system's name and the machine's architecture cost a file read and a system call: they are
    // asked once. The text is made again only when the program's version changes.
    bool partsRead_ = false;
    QString system_;
    QString architecture_;
    QString agentFor_;
    QString agent_;
};

} // namespace outside
