// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QString>

#include <memory>
#include <utility>

class QTcpServer;
class QTcpSocket;

namespace skellion::test {

// The host, played by an HTTP/1.1 server on 127.0.0.1 inside the test process. Answers come from a
// script per path; every request is recorded as it arrived. Connections are kept alive.
// It also serves as an HTTP proxy: a request with an absolute address is answered by its path.
// Script and records may be used from any thread; the server works in the thread it belongs to.
class HostStandIn : public QObject {
    Q_OBJECT
public:
    using Headers = QList<std::pair<QByteArray, QByteArray>>;

    struct Answer {
        enum class Cut {
            None,
            BeforeAnswer, // the connection is closed instead of answering
            MidBody       // the header and half of the body, then the connection is closed
        };
        int status = 200;
        QByteArray reason; // empty: the usual phrase of the status
        Headers headers;   // Content-Length (or Transfer-Encoding) is added
        QByteArray body;
        int delayMs = 0;       // before the answer starts
        int pieces = 1;        // the body is written in this many pieces...
        int pieceDelayMs = 0;  // ...with this pause between them
        bool chunked = false;  // no Content-Length: the body in chunks of the chunked encoding
        bool noLength = false; // no Content-Length: the body ends where the connection is closed
        bool close = false;    // "Connection: close" and the connection ends after the answer
        Cut cut = Cut::None;

        Answer& With(const QByteArray& name, const QByteArray& value) {
            headers.append(std::pair(name, value));
            return *this;
        }
    };
    static Answer Ok(const QByteArray& body, const QByteArray& contentType = "text/xml");
    static Answer Status(int status, const QByteArray& body = QByteArray());

    struct Request {
        QByteArray method;
        QByteArray target; // as on the request line: a path, or an absolute address through a proxy
        QByteArray version;
        Headers headers; // in their order, names as sent
        QByteArray body; // empty when bodies are not kept
        qint64 bodySize = 0;
        int connection = 0; // 1 for the first connection accepted, and so on

        // The first header of that name (case-insensitive), empty when there is none.
        QByteArray Header(const QByteArray& name) const;
        bool HasHeader(const QByteArray& name) const;
        // The target's path without scheme, host or query.
        QByteArray Path() const;
    };

    struct Part {
        Headers headers;
        QByteArray name;
        QByteArray fileName;
        bool hasFileName = false;
        QByteArray contentType;
        QByteArray data;
    };
    // The parts of a multipart/form-data body, in order; empty when the body is not one.
    static QList<Part> ParseMultipart(const Request& request);

    explicit HostStandIn(QObject* parent = nullptr);
    ~HostStandIn() override;

    // On 127.0.0.1, a free port.
    bool Listen();
    quint16 Port() const;
    // "127.0.0.1:{port}", as the host settings take it.
    QString HostName() const;

    // Answers once, in the order given, to requests of that path.
    void Enqueue(const QByteArray& path, const Answer& answer);
    // Answers every request of that path once its queue is empty.
    void SetDefault(const QByteArray& path, const Answer& answer);
    // Answers requests for which nothing is scripted; a 404 unless set.
    void SetFallback(const Answer& answer);
    // False: bodies are only counted (for large uploads).
    void SetKeepBodies(bool keep);

    QList<Request> Requests() const;
    qsizetype RequestCount() const;
    QList<Request> RequestsFor(const QByteArray& path) const;
    int ConnectionCount() const;
    void ClearRecords();
    // Closes every open connection from the host's side, as a host does with idle ones.
    void CloseConnections();

Q_SIGNALS:
    void requestReceived();

private:
    struct Connection;

    void Accept();
    void ReadFrom(const std::shared_ptr<Connection>& connection);
    void Respond(const std::shared_ptr<Connection>& connection, const Request& request);
    void Write(const std::shared_ptr<Connection>& connection, const Answer& answer, int piece);
    Answer Next(const QByteArray& path);

    QTcpServer* Server_;
    QList<QPointer<QTcpSocket>> Sockets_;
    quint16 Port_ = 0;
    mutable QMutex Mutex_;
    QHash<QByteArray, QQueue<Answer>> Queues_;
    QHash<QByteArray, Answer> Defaults_;
    Answer Fallback_;
    bool KeepBodies_ = true;
    QByteArray Scratch_; // where bodies that are not kept are read to
    QList<Request> Requests_;
    int Connections_ = 0;
};

} // namespace skellion::test
