// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/HostStandIn.h"

#include <QHostAddress>
#include <QMutexLocker>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace skellion::test {

namespace {

// Plays an HTTP/1.1 host over loopback sockets, answering from a per-path script and recording
// what it receives. Accept gives each socket a shared Connection; ReadFrom gathers a head and then
// a body across readyRead signals, records the request and hands it to Respond, which takes the
// answer from Next, and Write sends it in one or more timed pieces. The busy flag keeps one
// request in progress per connection, so Write calls ReadFrom again when it is done. Script and
// records sit behind Mutex_; sockets, the port and the scratch buffer do not, and belong to the
// server's thread.
QByteArray Phrase(int status) {
    switch (status) {
    case 100:
        return "Continue";
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 407:
        return "Proxy Authentication Required";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// The value of a parameter of a header value such as: multipart/form-data; boundary="x".
QByteArray Parameter(const QByteArray& value, const QByteArray& name) {
    for (const QByteArray& item : value.split(';')) {
        const QByteArray trimmed = item.trimmed();
        const qsizetype equals = trimmed.indexOf('=');
        // Skips items without a name before an equals sign, such as the leading
        // multipart/form-data. Just the item's own name is lowercased, so callers must pass theirs
        // in lower case.
        if (equals <= 0 || trimmed.left(equals).trimmed().toLower() != name)
            continue;
        QByteArray parameter = trimmed.mid(equals + 1).trimmed();
        // The size check keeps a lone quote from counting as both the opening and the closing one.
        if (parameter.size() >= 2 && parameter.startsWith('"') && parameter.endsWith('"'))
            parameter = parameter.mid(1, parameter.size() - 2);
        return parameter;
    }
    return {};
}

HostStandIn::Headers ParseHeaderLines(const QByteArray& text) {
    HostStandIn::Headers headers;
    for (const QByteArray& line : text.split('\n')) {
        const QByteArray trimmed = line.endsWith('\r') ? line.chopped(1) : line;
        const qsizetype colon = trimmed.indexOf(':');
        if (colon > 0)
            headers.append({trimmed.left(colon), trimmed.mid(colon + 1).trimmed()});
    }
    return headers;
}

// The first match wins. A missing header and one with an empty value both give an empty result,
// which is why HasHeader searches for itself.
QByteArray Find(const HostStandIn::Headers& headers, const QByteArray& name) {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

} // namespace

// Where the parsing of one connection stands between two readyRead signals. The socket's lambdas
// and pending timers share ownership, so it goes away once the socket and the last of them are
// gone.
struct HostStandIn::Connection {
    QTcpSocket* socket = nullptr; // lives as long as the lambdas that hold this
    int number = 0;
    QByteArray buffer; // read but not yet taken apart
    bool haveHead = false;
    Request current;
    qint64 remaining = 0; // body bytes still to come
    bool busy = false;    // an answer is being written; what follows waits
};

HostStandIn::Answer HostStandIn::Ok(const QByteArray& body, const QByteArray& contentType) {
    Answer answer;
    answer.body = body;
    answer.headers.append({"Content-Type", contentType});
    return answer;
}

// Sets no Content-Type, unlike Ok; a caller that needs one adds it through With.
HostStandIn::Answer HostStandIn::Status(int status, const QByteArray& body) {
    Answer answer;
    answer.status = status;
    answer.body = body;
    return answer;
}

QByteArray HostStandIn::Request::Header(const QByteArray& name) const {
    return Find(headers, name);
}

bool HostStandIn::Request::HasHeader(const QByteArray& name) const {
    return std::any_of(headers.cbegin(), headers.cend(), [&](const auto& header) {
        return header.first.compare(name, Qt::CaseInsensitive) == 0;
    });
}

QByteArray HostStandIn::Request::Path() const {
    QByteArray path = target;
    const qsizetype scheme = path.indexOf("://");
    if (scheme > 0 && !path.startsWith('/')) {
        const qsizetype slash = path.indexOf('/', scheme + 3);
        path = slash < 0 ? QByteArray("/") : path.mid(slash);
    }
    const qsizetype question = path.indexOf('?');
    return question < 0 ? path : path.left(question);
}

// Strict on purpose of the format: the body must begin with the delimiter, and a part without an
// end to its headers or data, or a missing closing "--", gives an empty list instead of the parts
// read so far.
QList<HostStandIn::Part> HostStandIn::ParseMultipart(const Request& request) {
    QList<Part> parts;
    const QByteArray type = request.Header("Content-Type");
    if (!type.trimmed().toLower().startsWith("multipart/form-data"))
        return parts;
    const QByteArray boundary = Parameter(type, "boundary");
    if (boundary.isEmpty())
        return parts;
    const QByteArray delimiter = "--" + boundary;
    const QByteArray& body = request.body;
    if (!body.startsWith(delimiter))
        return parts;
    // Stands just behind a delimiter at each turn of the loop: CRLF there means another part
    // follows, "--" means the end. With boundary x the delimiter "--x" has 3 bytes, so the first
    // look is at offset 3.
    qsizetype at = delimiter.size();
    while (body.mid(at, 2) == "\r\n") {
        const qsizetype headStart = at + 2;
        const qsizetype headEnd = body.indexOf("\r\n\r\n", headStart);
        if (headEnd < 0)
            return {};
        const qsizetype dataStart = headEnd + 4;
        const qsizetype next = body.indexOf(QByteArray("\r\n" + delimiter), dataStart);
        if (next < 0)
            return {};
        Part part;
        part.headers = ParseHeaderLines(body.mid(headStart, headEnd - headStart));
        const QByteArray disposition = Find(part.headers, "Content-Disposition");
        part.name = Parameter(disposition, "name");
        // Tells an empty file name from an absent one, since fileName is empty in both cases.
        part.hasFileName = disposition.contains("filename=");
        part.fileName = Parameter(disposition, "filename");
        part.contentType = Find(part.headers, "Content-Type");
        part.data = body.mid(dataStart, next - dataStart);
        parts.append(part);
        // Skips the CRLF before the delimiter, which belongs to the delimiter and not to the
        // part's data, and then the delimiter itself.
        at = next + 2 + delimiter.size();
    }
    return body.mid(at, 2) == "--" ? parts : QList<Part>();
}

HostStandIn::HostStandIn(QObject* parent)
    : QObject(parent)
    , Server_(new QTcpServer(this)) {
    Fallback_ = Status(404, "not scripted");
    connect(Server_, &QTcpServer::newConnection, this, &HostStandIn::Accept);
}

HostStandIn::~HostStandIn() = default;

bool HostStandIn::Listen() {
    // Port 0 lets the system choose a free port, so Port and HostName are meaningful only after
    // this has succeeded.
    if (!Server_->listen(QHostAddress::LocalHost, 0))
        return false;
    Port_ = Server_->serverPort();
    return true;
}

quint16 HostStandIn::Port() const {
    return Port_;
}

QString HostStandIn::HostName() const {
    return QStringLiteral("127.0.0.1:%1").arg(Port_);
}

// The path is matched exactly against Request::Path, so it must be given without host or query.
void HostStandIn::Enqueue(const QByteArray& path, const Answer& answer) {
    QMutexLocker lock(&Mutex_);
    Queues_[path].enqueue(answer);
}

void HostStandIn::SetDefault(const QByteArray& path, const Answer& answer) {
    QMutexLocker lock(&Mutex_);
    Defaults_.insert(path, answer);
}

void HostStandIn::SetFallback(const Answer& answer) {
    QMutexLocker lock(&Mutex_);
    Fallback_ = answer;
}

void HostStandIn::SetKeepBodies(bool keep) {
    QMutexLocker lock(&Mutex_);
    KeepBodies_ = keep;
}

// Hands out a copy taken under the lock; requests that arrive later do not change it.
QList<HostStandIn::Request> HostStandIn::Requests() const {
    QMutexLocker lock(&Mutex_);
    return Requests_;
}

qsizetype HostStandIn::RequestCount() const {
    QMutexLocker lock(&Mutex_);
    return Requests_.size();
}

QList<HostStandIn::Request> HostStandIn::RequestsFor(const QByteArray& path) const {
    QList<Request> found;
    // Goes through Requests, which takes the lock itself. Holding Mutex_ here as well would
    // deadlock, as it is not recursive.
    for (const Request& request : Requests()) {
        if (request.Path() == path)
            found.append(request);
    }
    return found;
}

int HostStandIn::ConnectionCount() const {
    QMutexLocker lock(&Mutex_);
    return Connections_;
}

// Scripts and the connection count stay, so connection numbers go on rising afterwards.
void HostStandIn::ClearRecords() {
    QMutexLocker lock(&Mutex_);
    Requests_.clear();
}

// Must run in the server's thread, as Sockets_ has no lock. Sockets already deleted have left null
// pointers, which are skipped and then removed.
void HostStandIn::CloseConnections() {
    for (const QPointer<QTcpSocket>& socket : std::as_const(Sockets_)) {
        if (QTcpSocket* open = socket.data())
            open->disconnectFromHost();
    }
    Sockets_.removeAll(nullptr);
}

HostStandIn::Answer HostStandIn::Next(const QByteArray& path) {
    QMutexLocker lock(&Mutex_);
    auto queue = Queues_.find(path);
    // A used-up queue stays in the hash, so being found is not enough: dequeue needs an entry. The
    // order is queue, then the path's default, then the fallback.
    if (queue != Queues_.end() && !queue->isEmpty())
        return queue->dequeue();
    auto standing = Defaults_.constFind(path);
    return standing != Defaults_.cend() ? *standing : Fallback_;
}

void HostStandIn::Accept() {
    // One newConnection signal may stand for several waiting sockets, so all are taken.
    while (QTcpSocket* socket = Server_->nextPendingConnection()) {
        auto connection = std::make_shared<Connection>();
        connection->socket = socket;
        Sockets_.append(socket);
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        {
            QMutexLocker lock(&Mutex_);
            connection->number = ++Connections_;
        }
        connect(socket, &QTcpSocket::readyRead, socket, [this, connection] { ReadFrom(connection); });
        // Deletion is deferred because disconnected can be emitted while ReadFrom or Write is
        // still using the socket.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // Picks up bytes that came in before readyRead was connected.
        ReadFrom(connection);
    }
}

// Returns whenever data runs out and resumes from the Connection's state at the next readyRead.
// While an answer is being written it does nothing, and new bytes wait in the socket.
void HostStandIn::ReadFrom(const std::shared_ptr<Connection>& connection) {
    QTcpSocket* socket = connection->socket;
    while (!connection->busy) {
        if (!connection->haveHead) {
            const qsizetype end = connection->buffer.indexOf("\r\n\r\n");
            if (end < 0) {
                if (socket->bytesAvailable() == 0)
                    return;
                connection->buffer += socket->readAll();
                continue;
            }
            const QByteArray head = connection->buffer.left(end);
            connection->buffer.remove(0, end + 4);
            const qsizetype lineEnd = head.indexOf("\r\n");
            const QList<QByteArray> line = head.left(lineEnd < 0 ? head.size() : lineEnd).split(' ');
            Request request;
            request.method = line.value(0);
            request.target = line.value(1);
            request.version = line.value(2);
            request.headers = lineEnd < 0 ? Headers() : ParseHeaderLines(head.mid(lineEnd + 2));
            request.connection = connection->number;
            // Bodies are measured by Content-Length alone, so a request with a transfer encoding
            // is refused and not recorded.
            if (request.HasHeader("Transfer-Encoding")) {
                socket->write(
                    "HTTP/1.1 501 Not Implemented\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                socket->disconnectFromHost();
                return;
            }
            // A missing Content-Length converts to 0, which makes the request complete right after
            // its head.
            connection->remaining = request.Header("Content-Length").toLongLong();
            {
                QMutexLocker lock(&Mutex_);
                if (KeepBodies_)
                    request.body.reserve(connection->remaining);
            }
            // Such a client holds its body back until it gets this interim reply, or until it
            // loses patience.
            if (connection->remaining > 0 && request.Header("Expect").toLower() == "100-continue")
                socket->write("HTTP/1.1 100 Continue\r\n\r\n");
            connection->current = request;
            connection->haveHead = true;
        }
        Request& request = connection->current;
        bool keep = false;
        {
            QMutexLocker lock(&Mutex_);
            keep = KeepBodies_;
        }
        // Reading the head may have pulled body bytes into the buffer as well. With 10 bytes due
        // and 4 buffered, 4 are taken and 6 remain; with more buffered than due, the rest belongs
        // to the next request.
        if (connection->remaining > 0 && !connection->buffer.isEmpty()) {
            const qsizetype take = std::min<qint64>(connection->remaining, connection->buffer.size());
            if (keep)
                request.body.append(connection->buffer.constData(), take);
            connection->buffer.remove(0, take);
            request.bodySize += take;
            connection->remaining -= take;
        }
        while (connection->remaining > 0 && socket->bytesAvailable() > 0) {
            // Never reads beyond this body, so the head of a following request stays in the
            // socket.
            const qint64 take = std::min(connection->remaining, socket->bytesAvailable());
            if (keep) {
                const qsizetype old = request.body.size();
                request.body.resize(old + take);
                const qint64 got = socket->read(request.body.data() + old, take);
                request.body.resize(old + std::max<qint64>(got, 0));
                request.bodySize += std::max<qint64>(got, 0);
                connection->remaining -= std::max<qint64>(got, 0);
            } else {
                // One 1 MiB block, allocated at first need and shared by all connections. Its
                // content is never looked at; only the byte count matters.
                if (Scratch_.isEmpty())
                    Scratch_.resize(1 << 20);
                const qint64 got = socket->read(Scratch_.data(), std::min<qint64>(take, Scratch_.size()));
                request.bodySize += std::max<qint64>(got, 0);
                connection->remaining -= std::max<qint64>(got, 0);
            }
        }
        if (connection->remaining > 0)
            return;
        const Request complete = std::exchange(connection->current, Request());
        connection->haveHead = false;
        // Set before the signal and the answer, so that a readyRead arriving meanwhile cannot
        // start the next request.
        connection->busy = true;
        {
            QMutexLocker lock(&Mutex_);
            // Recorded before the signal, so a slot finds the request in the list. The lock ends
            // first because a slot may call Requests, which takes it again.
            Requests_.append(complete);
        }
        Q_EMIT requestReceived();
        Respond(connection, complete);
    }
}

void HostStandIn::Respond(const std::shared_ptr<Connection>& connection, const Request& request) {
    const Answer answer = Next(request.Path());
    // The socket is the timer's context, so a delayed answer is dropped if the socket is deleted
    // first.
    if (answer.delayMs > 0)
        QTimer::singleShot(answer.delayMs, connection->socket,
                           [this, connection, answer] { Write(connection, answer, 0); });
    else
        Write(connection, answer, 0);
}

void HostStandIn::Write(const std::shared_ptr<Connection>& connection, const Answer& answer, int piece) {
    QTcpSocket* socket = connection->socket;
    if (piece == 0) {
        if (answer.cut == Answer::Cut::BeforeAnswer) {
            socket->disconnectFromHost();
            return;
        }
        QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' +
                          (answer.reason.isEmpty() ? Phrase(answer.status) : answer.reason) + "\r\n";
        for (const auto& [name, value] : answer.headers)
            head += name + ": " + value + "\r\n";
        if (answer.chunked)
            head += "Transfer-Encoding: chunked\r\n";
        else if (!answer.noLength)
            head += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
        if (answer.close || answer.noLength)
            head += "Connection: close\r\n";
        socket->write(head + "\r\n");
        // Half is rounded down, so 2 bytes of a 5-byte body go out. disconnectFromHost still sends
        // what was written before it closes.
        if (answer.cut == Answer::Cut::MidBody) {
            socket->write(answer.body.left(answer.body.size() / 2));
            socket->disconnectFromHost();
            return;
        }
    }
    const int pieces = std::max(1, answer.pieces);
    // Multiplying before dividing leaves no gap and loses no remainder: 10 bytes in 3 pieces give
    // 0 to 3, 3 to 6 and 6 to 10.
    const qsizetype from = answer.body.size() * piece / pieces;
    const qsizetype to = answer.body.size() * (piece + 1) / pieces;
    // With more pieces than bytes some are empty. They must be skipped, because a chunk of size
    // zero would end a chunked body early.
    if (to > from) {
        if (answer.chunked)
            socket->write(QByteArray::number(to - from, 16) + "\r\n");
        socket->write(answer.body.constData() + from, to - from);
        if (answer.chunked)
            socket->write("\r\n");
    }
    if (piece + 1 < pieces) {
        QTimer::singleShot(answer.pieceDelayMs, socket,
                           [this, connection, answer, piece] { Write(connection, answer, piece + 1); });
        return;
    }
    if (answer.chunked)
        socket->write("0\r\n\r\n");
    // Without a length, the close is what marks the end of the body. The connection stays busy, so
    // nothing more is read from it.
    if (answer.close || answer.noLength) {
        socket->disconnectFromHost();
        return;
    }
    connection->busy = false;
    // Requests that arrived during the answer may raise no further readyRead, so they are fetched
    // here.
    ReadFrom(connection);
}

} // namespace skellion::test
