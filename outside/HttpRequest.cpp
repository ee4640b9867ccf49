#include "outside/HttpRequest.h"

#include "outside/ProxySettings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QPointer>
#include <QSslSocket>
#include <QSysInfo>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <vector>

// HTTP/1.1 over Qt's sockets on the calling thread. QNetworkAccessManager hands an upload to its own
// thread in pieces of 16 KB, one round trip between the threads each, which caps a large upload far
// below what the connection carries; here the body goes to the socket in large pieces straight from
// the caller's buffer, and each answer costs no thread switch.

namespace outside {

namespace {

constexpr qint64 WriteChunk = 1024 * 1024; // body bytes handed to the socket at a time
constexpr qsizetype MaxHeadSize = 64 * 1024;
constexpr int MaxRedirects = 10;
constexpr int MaxIdlePerKey = 4;
constexpr qint64 MaxIdleMs = 30000;

quint16 DefaultPort(const QString& scheme) {
    return scheme == QLatin1String("https") ? 443 : 80;
}

QByteArray WithoutLineBreaks(QByteArray value) {
    value.replace('\r', "").replace('\n', "");
    return value;
}

// Tells whether HTTP allows name as a header name: printable ASCII without the separators. "X-Id"
// passes; "X Id" and an empty name do not.
bool IsToken(const QByteArray& name) {
    static const QByteArray separators("()<>@,;:\\\"/[]?={} \t");
    if (name.isEmpty())
        return false;
    return std::all_of(name.cbegin(), name.cend(), [](char c) {
        // Without the cast a byte from 0x80 up could be negative; with it such a byte is 128 or
        // more and fails the upper bound.
        return static_cast<unsigned char>(c) > 32 && static_cast<unsigned char>(c) < 127 &&
               !separators.contains(c);
    });
}

// Header lines "Name: value", ended by CR LF or a bare LF.
std::vector<std::pair<QByteArray, QByteArray>> HeaderLines(const QByteArray& text) {
    std::vector<std::pair<QByteArray, QByteArray>> lines;
    for (const QByteArray& line : text.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        const qsizetype colon = trimmed.indexOf(':');
        if (colon <= 0)
            continue;
        lines.emplace_back(trimmed.left(colon).trimmed(), trimmed.mid(colon + 1).trimmed());
    }
    return lines;
}

qint32 CompletionOf(QAbstractSocket::SocketError error) {
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return HttpRequest::ConnectionRefused;
    case QAbstractSocket::HostNotFoundError:
        return HttpRequest::HostNotFound;
    case QAbstractSocket::SocketTimeoutError:
        return HttpRequest::TimedOut;
    case QAbstractSocket::NetworkError:
        return HttpRequest::ConnectionLost;
    case QAbstractSocket::ProxyAuthenticationRequiredError:
    case QAbstractSocket::ProxyConnectionRefusedError:
    case QAbstractSocket::ProxyConnectionClosedError:
    case QAbstractSocket::ProxyConnectionTimeoutError:
    case QAbstractSocket::ProxyNotFoundError:
    case QAbstractSocket::ProxyProtocolError:
        return HttpRequest::ProxyFailed;
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        return HttpRequest::SecureChannelFailed;
    default:
        return HttpRequest::OtherFailure;
    }
}

// A request body made of pieces that are sent one after the other, never joined.
class BodyParts {
public:
    explicit BodyParts(const QByteArrayList& parts)
        : Parts_(parts) {
        for (const QByteArray& part : Parts_)
            Size_ += part.size();
    }
    qint64 Size() const { return Size_; }
    // At most length bytes from offset, within one piece: no copy.
    QByteArray Piece(qint64 offset, qint64 length) const {
        for (const QByteArray& part : Parts_) {
            if (offset < part.size())
                return QByteArray::fromRawData(
                    part.constData() + offset,
                    static_cast<qsizetype>(std::min<qint64>(length, part.size() - offset)));
            offset -= part.size();
        }
        return {};
    }
    // The bytes from offset to end; copied only where they span two pieces.
    QByteArray Slice(qint64 offset, qint64 end) const {
        QByteArray slice = Piece(offset, end - offset);
        if (slice.size() == end - offset)
            return slice;
        QByteArray joined;
        joined.reserve(static_cast<qsizetype>(end - offset));
        while (offset < end) {
            const QByteArray piece = Piece(offset, end - offset);
            if (piece.isEmpty())
                break;
            joined.append(piece);
            offset += piece.size();
        }
        return joined;
    }

private:
    QByteArrayList Parts_;
    qint64 Size_ = 0;
};

// Idle kept-alive connections of one thread, by where they lead.
class ConnectionPool : public QObject {
public:
    static ConnectionPool& OfThisThread() {
        thread_local QPointer<ConnectionPool> pool;
        ConnectionPool* current = pool.data();
        if (!current) {
            current = new ConnectionPool;
            pool = current;
            QCoreApplication* app = QCoreApplication::instance();
            if (app && app->thread() == QThread::currentThread())
                current->setParent(app);
            else
                QObject::connect(QThread::currentThread(), &QThread::finished, current, &QObject::deleteLater);
        }
        return *current;
    }

    QTcpSocket* Take(const QString& key) {
        auto found = Idle_.find(key);
        while (found != Idle_.end() && !found->isEmpty()) {
            const Entry entry = found->takeLast();
            QTcpSocket* socket = entry.socket;
            // A connection that the server closed, or that holds bytes nobody asked for, is of no use.
            if (socket && socket->state() == QAbstractSocket::ConnectedState &&
                socket->bytesAvailable() == 0 && entry.since.elapsed() < MaxIdleMs)
                return socket;
            if (socket)
                socket->deleteLater();
        }
        return nullptr;
    }

    void Give(const QString& key, QTcpSocket* socket) {
        QList<Entry>& idle = Idle_[key];
        if (idle.size() >= MaxIdlePerKey) {
            if (idle.first().socket)
                idle.first().socket->deleteLater();
            idle.removeFirst();
        }
        QElapsedTimer since;
        since.start();
        idle.append({socket, since});
    }

private:
    struct Entry {
        QPointer<QTcpSocket> socket;
        QElapsedTimer since;
    };
    QHash<QString, QList<Entry>> Idle_;
};

} // namespace

// One attempt: a request on one connection and its answer.
class HttpRequest::Exchange {
public:
    struct Outcome {
        qint32 completion = Completed;
        QString error;
        bool nothingReceived = true; // no byte of an answer came
    };

    Exchange(HttpRequest& owner, IHTTPRequestCallback* callback, const BodyParts& body, qint32 timeout)
        : Owner_(owner)
        , Callback_(callback)
        , RequestBody_(body)
        , Timeout_(timeout) {}

    Outcome Run(const QUrl& url, const QByteArray& verb, const QByteArray& head, const QNetworkProxy& proxy,
                bool& reused);

private:
    enum class Stage { Head, Length, ChunkSize, ChunkData, ChunkEnd, Trailer, UntilClose, Done };

    void Create(const QUrl& url, const QNetworkProxy& proxy);
    void Write();
    void Written(qint64 bytes);
    void Read();
    void Parse();
    bool ParseHead();
    void Deliver(const QByteArray& block);
    void Closed();
    void Fail(qint32 completion, const QString& error);
    void Finish();
    void Progress();

    HttpRequest& Owner_;
    IHTTPRequestCallback* Callback_;
    const BodyParts& RequestBody_;
    qint32 Timeout_;

    QTcpSocket* Socket_ = nullptr;
    QString ConnectHost_; // the host or the proxy that a new connection goes to
    quint16 ConnectPort_ = 0;
    QEventLoop Loop_;
    QTimer Timer_;
    QByteArray Verb_;
    QByteArray Head_;
    qint64 HeadSent_ = 0;   // bytes of the head handed to the socket
    qint64 BodyQueued_ = 0; // body bytes handed to the socket
    qint64 Flushed_ = 0;    // bytes the socket passed on to the system
    qint64 SentReported_ = 0;
    bool Connected_ = false;
    bool InCallback_ = false;
    bool PeerClosed_ = false;
    bool Ended_ = false;
    bool Reusable_ = false;
    Outcome Outcome_;

    Stage Stage_ = Stage::Head;
    QByteArray Buffer_; // received, not yet taken apart
    qint64 Remaining_ = 0;
    qint64 Announced_ = 0;
    bool KeepAlive_ = true;
};

HttpRequest::Exchange::Outcome HttpRequest::Exchange::Run(const QUrl& url, const QByteArray& verb,
                                                          const QByteArray& head, const QNetworkProxy& proxy,
                                                          bool& reused) {
    Verb_ = verb;
    Head_ = head;
    Timer_.setSingleShot(true);
    if (Timeout_ > 0) {
        QObject::connect(&Timer_, &QTimer::timeout, &Loop_,
                         [this] { Fail(TimedOut, QStringLiteral("No answer within %1 ms").arg(Timeout_)); });
        Timer_.start(Timeout_);
    }

    const QString key = url.scheme() + QLatin1Char('|') + url.host() + QLatin1Char('|') +
                        QString::number(url.port(DefaultPort(url.scheme()))) + QLatin1Char('|') +
                        QString::number(proxy.type()) + QLatin1Char('|') + proxy.hostName() +
                        QLatin1Char('|') + QString::number(proxy.port()) + QLatin1Char('|') + proxy.user();
    ConnectionPool& pool = ConnectionPool::OfThisThread();
    Socket_ = pool.Take(key);
    reused = Socket_ != nullptr;
    if (!Socket_)
        Create(url, proxy);
    QObject context;
    QObject::connect(Socket_, &QAbstractSocket::connected, &context, [this] {
        // The head and a small body must not wait for an acknowledgement.
        Socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        if (qobject_cast<QSslSocket*>(Socket_) == nullptr) {
            Connected_ = true;
            Write();
        }
    });
    if (auto* secure = qobject_cast<QSslSocket*>(Socket_)) {
        QObject::connect(secure, &QSslSocket::encrypted, &context, [this] {
            Connected_ = true;
            Write();
        });
    }
    QObject::connect(Socket_, &QIODevice::bytesWritten, &context, [this](qint64 bytes) { Written(bytes); });
    QObject::connect(Socket_, &QIODevice::readyRead, &context, [this] { Read(); });
    QObject::connect(Socket_, &QAbstractSocket::disconnected, &context, [this] { Closed(); });
    QObject::connect(Socket_, &QAbstractSocket::errorOccurred, &context,
                     [this](QAbstractSocket::SocketError error) {
                         if (error == QAbstractSocket::RemoteHostClosedError)
                             Closed();
                         else
                             Fail(CompletionOf(error), Socket_->errorString());
                     });
    if (auto* secure = qobject_cast<QSslSocket*>(Socket_)) {
        // The peer's certificate must hold: any error ends the exchange.
        QObject::connect(secure, &QSslSocket::sslErrors, &context, [this](const QList<QSslError>& errors) {
            Fail(SecureChannelFailed,
                 errors.isEmpty() ? Socket_->errorString() : errors.first().errorString());
        });
    }

    if (reused) {
        Connected_ = true;
        Write();
    } else if (auto* secure = qobject_cast<QSslSocket*>(Socket_)) {
        secure->connectToHostEncrypted(ConnectHost_, ConnectPort_, url.host());
    } else {
        Socket_->connectToHost(ConnectHost_, ConnectPort_);
    }
    if (!Ended_)
        Loop_.exec();
    Timer_.stop();

    if (Reusable_ && Outcome_.completion == Completed)
        pool.Give(key, Socket_);
    else
        Socket_->deleteLater();
    return Outcome_;
}

void HttpRequest::Exchange::Create(const QUrl& url, const QNetworkProxy& proxy) {
    const bool secure = url.scheme() == QLatin1String("https");
    ConnectHost_ = url.host();
    ConnectPort_ = static_cast<quint16>(url.port(DefaultPort(url.scheme())));
    if (secure) {
        auto* socket = new QSslSocket(&ConnectionPool::OfThisThread());
        socket->setPeerVerifyName(ConnectHost_);
        Socket_ = socket;
    } else {
        Socket_ = new QTcpSocket(&ConnectionPool::OfThisThread());
    }
    // An HTTP proxy takes plain requests as they are, with the whole address on the request line;
    // Qt tunnels encrypted ones with CONNECT and speaks SOCKS5 itself.
    if (proxy.type() == QNetworkProxy::HttpProxy && !secure) {
        Socket_->setProxy(QNetworkProxy::NoProxy);
        ConnectHost_ = proxy.hostName();
        ConnectPort_ = proxy.port();
    } else if (proxy.type() == QNetworkProxy::HttpProxy || proxy.type() == QNetworkProxy::Socks5Proxy) {
        Socket_->setProxy(proxy);
    } else {
        Socket_->setProxy(QNetworkProxy::NoProxy);
    }
}

void HttpRequest::Exchange::Write() {
    if (Ended_ || !Connected_)
        return;
    if (HeadSent_ == 0) {
        // The head and the start of the body in one write.
        const QByteArray first = RequestBody_.Piece(0, WriteChunk);
        Socket_->write(Head_ + first);
        HeadSent_ = Head_.size();
        BodyQueued_ = first.size();
        Progress();
        return;
    }
    while (BodyQueued_ < RequestBody_.Size() && Socket_->bytesToWrite() < WriteChunk) {
        const QByteArray piece = RequestBody_.Piece(BodyQueued_, WriteChunk);
        const qint64 accepted = Socket_->write(piece);
        if (accepted <= 0)
            return;
        BodyQueued_ += accepted;
    }
}

void HttpRequest::Exchange::Written(qint64 bytes) {
    if (Ended_)
        return;
    Flushed_ += bytes;
    Progress();
    const qint64 sent = std::clamp<qint64>(Flushed_ - HeadSent_, 0, RequestBody_.Size());
    if (Callback_ && !InCallback_ && sent > SentReported_) {
        bool cancel = false;
        while (!Ended_ && !cancel && sent > SentReported_) {
            const QByteArray block = RequestBody_.Slice(SentReported_, sent);
            SentReported_ = sent;
            InCallback_ = true;
            Callback_->BlockSent(block, sent, RequestBody_.Size(), cancel);
            InCallback_ = false;
        }
        if (cancel) {
            Fail(Cancelled, QStringLiteral("Cancelled"));
            return;
        }
        // What arrived while the callback ran.
        Read();
    }
    Write();
}

void HttpRequest::Exchange::Progress() {
    if (Timeout_ > 0 && !Ended_)
        Timer_.start(Timeout_);
}

void HttpRequest::Exchange::Read() {
    if (Ended_ || InCallback_)
        return;
    while (!Ended_ && Socket_->bytesAvailable() > 0) {
        Progress();
        Outcome_.nothingReceived = false;
        if (Stage_ == Stage::Length && Buffer_.isEmpty()) {
            // The bulk of a sized body is read straight into pieces of its own.
            const QByteArray block = Socket_->read(std::min(Remaining_, Socket_->bytesAvailable()));
            Remaining_ -= block.size();
            Deliver(block);
            if (Remaining_ == 0)
                Finish();
            continue;
        }
        Buffer_ += Socket_->readAll();
        Parse();
    }
    // The host closed the connection; everything it sent has been read.
    if (!Ended_ && PeerClosed_) {
        if (Stage_ == Stage::UntilClose)
            Finish();
        else
            Fail(ConnectionLost, Outcome_.nothingReceived
                                     ? QStringLiteral("The connection closed before an answer came")
                                     : QStringLiteral("The connection closed in the middle of the answer"));
    }
}

void HttpRequest::Exchange::Parse() {
    while (!Ended_ && !Buffer_.isEmpty()) {
        switch (Stage_) {
        case Stage::Head:
            if (!ParseHead())
                return;
            break;
        case Stage::Length: {
            const qsizetype take = static_cast<qsizetype>(std::min<qint64>(Remaining_, Buffer_.size()));
            const QByteArray block = Buffer_.left(take);
            Buffer_.remove(0, take);
            Remaining_ -= take;
            Deliver(block);
            if (Remaining_ == 0)
                Finish();
            break;
        }
        case Stage::ChunkSize: {
            const qsizetype end = Buffer_.indexOf("\r\n");
            if (end < 0) {
                if (Buffer_.size() > 1024)
                    Fail(OtherFailure, QStringLiteral("Malformed chunk in the answer"));
                return;
            }
            bool ok = false;
            Remaining_ = Buffer_.left(end).split(';').first().trimmed().toLongLong(&ok, 16);
            Buffer_.remove(0, end + 2);
            if (!ok || Remaining_ < 0) {
                Fail(OtherFailure, QStringLiteral("Malformed chunk in the answer"));
                return;
            }
            Stage_ = Remaining_ == 0 ? Stage::Trailer : Stage::ChunkData;
            break;
        }
        case Stage::ChunkData: {
            const qsizetype take = static_cast<qsizetype>(std::min<qint64>(Remaining_, Buffer_.size()));
            const QByteArray block = Buffer_.left(take);
            Buffer_.remove(0, take);
            Remaining_ -= take;
            if (Remaining_ == 0)
                Stage_ = Stage::ChunkEnd;
            Deliver(block);
            break;
        }
        case Stage::ChunkEnd:
            if (Buffer_.size() < 2)
                return;
            if (!Buffer_.startsWith("\r\n")) {
                Fail(OtherFailure, QStringLiteral("Malformed chunk in the answer"));
                return;
            }
            Buffer_.remove(0, 2);
            Stage_ = Stage::ChunkSize;
            break;
        case Stage::Trailer: {
            const qsizetype end = Buffer_.indexOf("\r\n");
            if (end < 0)
                return;
            Buffer_.remove(0, end + 2);
            if (end == 0)
                Finish();
            break;
        }
        case Stage::UntilClose:
            Deliver(std::exchange(Buffer_, QByteArray()));
            break;
        case Stage::Done:
            return;
        }
    }
}

bool HttpRequest::Exchange::ParseHead() {
    const qsizetype end = Buffer_.indexOf("\r\n\r\n");
    if (end < 0) {
        if (Buffer_.size() > MaxHeadSize)
            Fail(OtherFailure, QStringLiteral("The answer's header is too large"));
        return false;
    }
    const QByteArray head = Buffer_.left(end);
    Buffer_.remove(0, end + 4);
    const qsizetype lineEnd = head.indexOf("\r\n");
    const QByteArray statusLine = lineEnd < 0 ? head : head.left(lineEnd);
    const QList<QByteArray> parts = statusLine.split(' ');
    bool ok = false;
    const int status = parts.value(1).toInt(&ok);
    if (!statusLine.startsWith("HTTP/1.") || !ok || status < 100 || status > 999) {
        Fail(OtherFailure, QStringLiteral("The answer is not HTTP"));
        return false;
    }
    if (status < 200)
        return true; // an interim answer such as 100 Continue; the real one follows

    Owner_.StatusLine_ = statusLine;
    Owner_.HeaderStatus_ = status;
    Owner_.Reason_ = statusLine.mid(statusLine.indexOf(' ', 9) + 1);
    if (statusLine.indexOf(' ', 9) < 0)
        Owner_.Reason_.clear();
    Owner_.Headers_.clear();
    bool chunked = false;
    qint64 length = -1;
    KeepAlive_ = !statusLine.startsWith("HTTP/1.0");
    for (const auto& [name, value] : HeaderLines(lineEnd < 0 ? QByteArray() : head.mid(lineEnd + 2))) {
        Owner_.Headers_ += name + ": " + value + "\r\n";
        const QByteArray lower = name.toLower();
        if (lower == "content-length") {
            bool valid = false;
            const qint64 parsed = value.toLongLong(&valid);
            length = valid && parsed >= 0 ? parsed : -1;
        } else if (lower == "transfer-encoding") {
            chunked = value.toLower().contains("chunked");
        } else if (lower == "connection") {
            const QByteArray token = value.toLower();
            if (token.contains("close"))
                KeepAlive_ = false;
            else if (token.contains("keep-alive"))
                KeepAlive_ = true;
        }
    }
    Announced_ = chunked || length < 0 ? 0 : length;
    if (Owner_.MaxResponseSize > 0 && Announced_ > Owner_.MaxResponseSize) {
        Fail(TooLarge, QStringLiteral("The answer is larger than %1 bytes").arg(Owner_.MaxResponseSize));
        return false;
    }
    if (Verb_ == "HEAD" || status == 204 || status == 304) {
        Finish();
    } else if (chunked) {
        Stage_ = Stage::ChunkSize;
    } else if (length >= 0) {
        Remaining_ = length;
        Stage_ = Stage::Length;
        Owner_.Body_.reserve(static_cast<qsizetype>(std::min<qint64>(length, 256 * 1024 * 1024)));
        if (length == 0)
            Finish();
    } else {
        Stage_ = Stage::UntilClose;
        KeepAlive_ = false;
    }
    return true;
}

void HttpRequest::Exchange::Deliver(const QByteArray& block) {
    if (block.isEmpty())
        return;
    Owner_.Body_ += block;
    if (Owner_.MaxResponseSize > 0 && Owner_.Body_.size() > Owner_.MaxResponseSize) {
        Fail(TooLarge, QStringLiteral("The answer is larger than %1 bytes").arg(Owner_.MaxResponseSize));
        return;
    }
    if (!Callback_)
        return;
    bool cancel = false;
    InCallback_ = true;
    Callback_->BlockReceived(block, QByteArray(), Owner_.Body_.size(), Announced_, cancel);
    InCallback_ = false;
    if (cancel)
        Fail(Cancelled, QStringLiteral("Cancelled"));
}

void HttpRequest::Exchange::Closed() {
    PeerClosed_ = true;
    Read();
}

void HttpRequest::Exchange::Fail(qint32 completion, const QString& error) {
    if (Ended_)
        return;
    Ended_ = true;
    Reusable_ = false;
    Outcome_.completion = completion;
    Outcome_.error = error;
    Socket_->abort();
    Loop_.quit();
}

void HttpRequest::Exchange::Finish() {
    if (Ended_)
        return;
    Ended_ = true;
    Stage_ = Stage::Done;
    // A host may answer before it has read the whole body (a refusal): the connection is then out of step.
    Reusable_ = KeepAlive_ && Buffer_.isEmpty() && BodyQueued_ == RequestBody_.Size() &&
                Socket_->bytesToWrite() == 0 && Socket_->state() == QAbstractSocket::ConnectedState;
    Outcome_.completion = Completed;
    Loop_.quit();
}

HttpRequest::HttpRequest() = default;
HttpRequest::~HttpRequest() = default;

// The settings are shared, not copied: Send reads them each time, so a change made to them counts
// from the next Send on.
void HttpRequest::SetProxy(const std::shared_ptr<ProxySettings>& proxy) {
    Proxy_ = proxy;
}

bool HttpRequest::ParseUrl(const QString& address, QString& Host, quint16& Port, QString& Path) {
    const QUrl url(address.trimmed(), QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    Scheme = scheme;
    Host = url.host();
    Port = static_cast<quint16>(url.port(DefaultPort(scheme)));
    Path = url.path(QUrl::FullyEncoded);
    if (Path.isEmpty())
        Path = QStringLiteral("/");
    if (url.hasQuery())
        Path += QLatin1Char('?') + url.query(QUrl::FullyEncoded);
    return true;
}

QString HttpRequest::MakeUserAgent() {
    QString version = QCoreApplication::applicationVersion();
    if (version.isEmpty())
        version = QStringLiteral(SKELLION_VERSION);
    return QStringLiteral("Skellion/%1 (%2; %3)")
        .arg(version, QSysInfo::prettyProductName(), QSysInfo::currentCpuArchitecture());
}

qint32 HttpRequest::Send(const QString& Host, quint16 Port, const QString& Verb, const QString& Path,
                         const QString& Version, const QString& Referer, const QString& Headers,
                         const QByteArray& Body, qint32 Timeout, const QString& UserAgent,
                         IHTTPRequestCallback* Callback) {
    return Send(Host, Port, Verb, Path, Version, Referer, Headers, QByteArrayList{Body}, Timeout, UserAgent,
                Callback);
}

qint32 HttpRequest::Send(const QString& Host, quint16 Port, const QString& Verb, const QString& Path,
                         const QString& Version, const QString& Referer, const QString& Headers,
                         const QByteArrayList& Body, qint32 Timeout, const QString& UserAgent,
                         IHTTPRequestCallback* Callback) {
    Q_UNUSED(Version) // always HTTP/1.1
    Completion_ = Completed;
    Status_ = 0;
    HeaderStatus_ = 0;
    StatusLine_.clear();
    Reason_.clear();
    Headers_.clear();
    Body_.clear();
    Error_.clear();

    QUrl url;
    url.setScheme(Scheme);
    url.setHost(Host);
    if (Port != DefaultPort(Scheme))
        url.setPort(Port);
    QString path = Path.section(QLatin1Char('#'), 0, 0);
    const qsizetype question = path.indexOf(QLatin1Char('?'));
    if (question >= 0) {
        url.setQuery(path.mid(question + 1), QUrl::TolerantMode);
        path.truncate(question);
    }
    url.setPath(path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path, QUrl::TolerantMode);
    if (Host.isEmpty() || !url.isValid()) {
        Completion_ = HostNotFound;
        Error_ = QStringLiteral("Invalid address: %1").arg(url.toDisplayString());
        return Completion_;
    }

    // Exactly these headers go out besides Host and Content-Length.
    QByteArray fields;
    if (!UserAgent.isEmpty())
        fields += "User-Agent: " + WithoutLineBreaks(UserAgent.toUtf8()) + "\r\n";
    if (!Referer.isEmpty())
        fields += "Referer: " + WithoutLineBreaks(Referer.toUtf8()) + "\r\n";
    if (!Cookie.isEmpty())
        fields += "Cookie: " + WithoutLineBreaks(Cookie.toUtf8()) + "\r\n";
    for (const auto& [name, value] : HeaderLines(Headers.toUtf8())) {
        const QByteArray lower = name.toLower();
        if (!IsToken(name) || lower == "host" || lower == "content-length" || lower == "transfer-encoding")
            continue;
        fields += name + ": " + value + "\r\n";
    }

    QByteArray verb = Verb.toUpper().toLatin1();
    BodyParts body(Body);
    const bool sameOriginOnly = !Cookie.isEmpty();
    const QUrl origin = url;
    for (int redirects = 0;; ++redirects) {
        const QNetworkProxy proxy = Proxy_ ? Proxy_->Proxy(url) : QNetworkProxy(QNetworkProxy::NoProxy);
        const bool absoluteTarget =
            proxy.type() == QNetworkProxy::HttpProxy && url.scheme() == QLatin1String("http");
        QByteArray head =
            verb + ' ' +
            (absoluteTarget
                 ? url.toEncoded(QUrl::RemoveFragment | QUrl::RemoveUserInfo)
                 : url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment)) +
            " HTTP/1.1\r\nHost: " +
            url.toEncoded(QUrl::RemoveScheme | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment |
                          QUrl::RemoveUserInfo)
                .mid(2) +
            "\r\n";
        if (absoluteTarget && !proxy.user().isEmpty())
            head += "Proxy-Authorization: Basic " +
                    (proxy.user() + QLatin1Char(':') + proxy.password()).toUtf8().toBase64() + "\r\n";
        head += fields;
        if (body.Size() > 0 || verb == "POST" || verb == "PUT")
            head += "Content-Length: " + QByteArray::number(body.Size()) + "\r\n";
        head += "\r\n";

        Exchange::Outcome outcome;
        for (int attempt = 0; attempt < 2; ++attempt) {
            Body_.clear();
            Headers_.clear();
            HeaderStatus_ = 0;
            bool reused = false;
            Exchange exchange(*this, Callback, body, Timeout);
            outcome = exchange.Run(url, verb, head, proxy, reused);
            // A kept-alive connection that the host had closed meanwhile: once more on a new one.
            if (!(reused && outcome.nothingReceived && outcome.completion == ConnectionLost))
                break;
        }
        Completion_ = outcome.completion;
        Error_ = outcome.error;
        if (Completion_ != Completed)
            break;

        const bool redirect = HeaderStatus_ == 301 || HeaderStatus_ == 302 || HeaderStatus_ == 303 ||
                              HeaderStatus_ == 307 || HeaderStatus_ == 308;
        QByteArray location;
        for (const auto& [name, value] : HeaderLines(Headers_)) {
            if (name.compare("Location", Qt::CaseInsensitive) == 0)
                location = value;
        }
        if (!redirect || location.isEmpty())
            break;
        const QUrl next = url.resolved(QUrl::fromEncoded(location));
        const bool sameOrigin =
            next.scheme() == origin.scheme() && next.host() == origin.host() &&
            next.port(DefaultPort(next.scheme())) == origin.port(DefaultPort(origin.scheme()));
        const bool lessSafe =
            url.scheme() == QLatin1String("https") && next.scheme() != QLatin1String("https");
        if (!next.isValid() ||
            (next.scheme() != QLatin1String("http") && next.scheme() != QLatin1String("https")) || lessSafe ||
            (sameOriginOnly && !sameOrigin) || redirects >= MaxRedirects) {
            // A cookie never follows a redirect to another host.
            Completion_ = OtherFailure;
            Error_ = QStringLiteral("Redirect to %1 not followed").arg(next.toDisplayString());
            break;
        }
        if (HeaderStatus_ == 303 || ((HeaderStatus_ == 301 || HeaderStatus_ == 302) && verb == "POST")) {
            verb = "GET";
            body = BodyParts(QByteArrayList());
        }
        url = next;
    }

    if (Completion_ == Completed) {
        Status_ = HeaderStatus_;
        if (Status_ < 200 || Status_ > 299)
            Error_ = QStringLiteral("HTTP %1 %2").arg(Status_).arg(QString::fromLatin1(Reason_));
    }
    return Completion_;
}

// A 304 is no failure here, though ErrorText is "HTTP 304 Not Modified" for it: Send writes that
// text for any status outside 200 to 299.
bool HttpRequest::Failed() const {
    return Completion_ != Completed || Status_ >= 400;
}

QByteArray HttpRequest::ResponseHeaderText() const {
    // With no status line there was no answer, and the block is returned without the empty line
    // that otherwise ends it.
    if (StatusLine_.isEmpty())
        return Headers_;
    return StatusLine_ + "\r\n" + Headers_ + "\r\n";
}

QByteArray HttpRequest::ResponseHeaders() const {
    return Headers_;
}

QString HttpRequest::ErrorText() const {
    return Error_;
}

QString HttpRequest::ExtractCookie(const QByteArray& Headers) {
    std::vector<std::pair<QByteArray, QByteArray>> cookies;
    bool inSetCookie = false;
    for (const QByteArray& rawLine : Headers.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        const qsizetype colon = line.indexOf(':');
        const qsizetype equals = line.indexOf('=');
        QByteArray value;
        // A colon before the first equals sign marks a header line. In "sid=1:2" the equals sign
        // comes first, so the line is a cookie that continues the Set-Cookie before it, or is
        // skipped after any other header.
        if (colon > 0 && (equals < 0 || colon < equals)) {
            inSetCookie = line.left(colon).trimmed().compare("Set-Cookie", Qt::CaseInsensitive) == 0;
            if (!inSetCookie)
                continue;
            value = line.mid(colon + 1);
        } else if (inSetCookie) {
            value = line; // repeated Set-Cookie values joined with a line feed
        } else {
            continue;
        }
        const qsizetype semicolon = value.indexOf(';');
        // Only the pair before the first semicolon is kept: "sid=abc; Path=/; HttpOnly" gives
        // "sid=abc".
        const QByteArray pair = (semicolon < 0 ? value : value.left(semicolon)).trimmed();
        const qsizetype separator = pair.indexOf('=');
        if (separator <= 0)
            continue;
        // A cookie with a control character is ignored, as browsers ignore it: sent back, it would cut
        // or split the Cookie header.
        if (std::any_of(pair.begin(), pair.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
            continue;
        const QByteArray name = pair.left(separator).trimmed();
        const QByteArray cookieValue = pair.mid(separator + 1).trimmed();
        // A later Set-Cookie of the same name replaces the earlier one, as a browser keeps it.
        auto same =
            std::find_if(cookies.begin(), cookies.end(), [&](const auto& c) { return c.first == name; });
        // The new value takes the old one's place in the order: a=1, b=2 and then a=3 give "a=3;
        // b=2".
        if (same != cookies.end())
            same->second = cookieValue;
        else
            cookies.emplace_back(name, cookieValue);
    }
    QByteArray joined;
    for (const auto& [name, value] : cookies) {
        if (!joined.isEmpty())
            joined += "; ";
        joined += name + '=' + value;
    }
    // One character for each byte, which CookieBytes turns back into the same bytes when the
    // cookie is sent.
    return QString::fromLatin1(joined);
}

} // namespace outside
