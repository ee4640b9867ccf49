#include "outside/HttpRequest.h"

#include "outside/ProxySettings.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSysInfo>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <vector>

namespace outside {

namespace {

// One manager per thread (a manager belongs to its thread), so that its connections are kept alive and
// reused from one request to the next.
QNetworkAccessManager& Manager() {
    thread_local QPointer<QNetworkAccessManager> manager;
    if (!manager) {
        manager = new QNetworkAccessManager;
        QCoreApplication* app = QCoreApplication::instance();
        if (app && app->thread() == QThread::currentThread())
            manager->setParent(app);
        else
            QObject::connect(QThread::currentThread(), &QThread::finished, manager.data(),
                             &QObject::deleteLater);
    }
    return *manager;
}

quint16 DefaultPort(const QString& scheme) {
    return scheme == QLatin1String("https") ? 443 : 80;
}

// An answer with a status of 400 or more arrives as a content, protocol or server error of Qt
// although it came in whole.
bool IsStatusError(QNetworkReply::NetworkError error) {
    return error >= QNetworkReply::ContentAccessDenied && error != QNetworkReply::ProtocolUnknownError &&
           error != QNetworkReply::ProtocolFailure;
}

qint32 CompletionOf(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return HttpRequest::ConnectionRefused;
    case QNetworkReply::HostNotFoundError:
        return HttpRequest::HostNotFound;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError: // the transfer timeout; a cancel of ours is told apart before
        return HttpRequest::TimedOut;
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return HttpRequest::ConnectionLost;
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
        return error == QNetworkReply::SslHandshakeFailedError ? HttpRequest::SecureChannelFailed
                                                               : HttpRequest::OtherFailure;
    default:
        if (error >= QNetworkReply::ProxyConnectionRefusedError && error <= QNetworkReply::UnknownProxyError)
            return HttpRequest::ProxyFailed;
        return HttpRequest::OtherFailure;
    }
}

// Header lines of the form "Name: value", each ended by CR LF (a bare LF is taken as well).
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

} // namespace

HttpRequest::HttpRequest() = default;
HttpRequest::~HttpRequest() = default;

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
    Q_UNUSED(Version) // Qt speaks HTTP/1.1 here; HTTP/2 is switched off below
    Completion_ = Completed;
    Status_ = 0;
    HeaderStatus_ = 0;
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

    QNetworkRequest request(url);
    // The manager's cookie jar would replace the Cookie header set by hand: exactly Cookie is sent.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // A cookie must never follow a redirect to another host.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         Cookie.isEmpty() ? QNetworkRequest::NoLessSafeRedirectPolicy
                                          : QNetworkRequest::SameOriginRedirectPolicy);
    if (Timeout > 0)
        request.setTransferTimeout(Timeout);
    if (!Referer.isEmpty())
        request.setRawHeader("Referer", Referer.toUtf8());
    if (!UserAgent.isEmpty())
        request.setRawHeader("User-Agent", UserAgent.toUtf8());
    if (!Cookie.isEmpty())
        request.setRawHeader("Cookie", Cookie.toUtf8());
    for (const auto& [name, value] : HeaderLines(Headers.toUtf8()))
        request.setRawHeader(name, value);

    QNetworkAccessManager& manager = Manager();
    manager.setProxy(Proxy_ ? Proxy_->Proxy(url) : QNetworkProxy(QNetworkProxy::NoProxy));

    const QByteArray verb = Verb.toUpper().toLatin1();
    QNetworkReply* reply = nullptr;
    if (verb == "GET" && Body.isEmpty())
        reply = manager.get(request);
    else if (verb == "POST")
        reply = manager.post(request, Body);
    else
        reply = manager.sendCustomRequest(request, verb, Body);
    const std::unique_ptr<QNetworkReply> owner(reply);
    // Declared after owner: destroyed first, so the connections below end before the reply goes.
    QObject context;

    bool cancelled = false;
    bool tooLarge = false;
    bool inReceived = false;
    bool inSent = false;
    qint64 sentReported = 0;
    QEventLoop loop;

    const auto cancel = [&] {
        if (!cancelled) {
            cancelled = true;
            reply->abort();
        }
    };
    const auto announced = [&]() -> qint64 {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        return length.isValid() ? length.toLongLong() : 0;
    };
    // The callback may let events run; what arrives meanwhile is read here once it returns.
    const auto receive = [&] {
        if (inReceived)
            return;
        inReceived = true;
        while (!cancelled && reply->isOpen()) {
            const QByteArray block = reply->readAll();
            if (block.isEmpty())
                break;
            Body_.append(block);
            if (MaxResponseSize > 0 && Body_.size() > MaxResponseSize) {
                tooLarge = true;
                cancel();
                break;
            }
            if (Callback) {
                bool stop = false;
                Callback->BlockReceived(block, QByteArray(), Body_.size(), announced(), stop);
                if (stop)
                    cancel();
            }
        }
        inReceived = false;
    };
    const auto sent = [&](qint64 bytesSent, qint64 bytesTotal) {
        if (inSent || cancelled || !Callback || bytesSent <= sentReported || bytesSent > Body.size())
            return;
        inSent = true;
        const QByteArray block =
            QByteArray::fromRawData(Body.constData() + sentReported, bytesSent - sentReported);
        sentReported = bytesSent;
        bool stop = false;
        Callback->BlockSent(block, bytesSent, bytesTotal > 0 ? bytesTotal : Body.size(), stop);
        inSent = false;
        if (stop)
            cancel();
    };

    QObject::connect(reply, &QNetworkReply::readyRead, &context, receive);
    QObject::connect(reply, &QNetworkReply::uploadProgress, &context, sent);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    receive();

    const QNetworkReply::NetworkError error = reply->error();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    HeaderStatus_ = status.isValid() ? status.toInt() : 0;
    Reason_ = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
    for (const auto& [name, value] : reply->rawHeaderPairs()) {
        // Qt joins repeated Set-Cookie headers with a line feed.
        for (const QByteArray& part : value.split('\n'))
            Headers_ += name + ": " + part + "\r\n";
    }

    if (tooLarge) {
        Completion_ = TooLarge;
        Error_ = QStringLiteral("The answer is larger than %1 bytes").arg(MaxResponseSize);
    } else if (cancelled) {
        Completion_ = Cancelled;
    } else if (error == QNetworkReply::NoError || (HeaderStatus_ >= 400 && IsStatusError(error))) {
        Completion_ = Completed;
    } else {
        Completion_ = CompletionOf(error);
    }

    // Qt reports an answer of 400 or more as complete even when the connection broke off in its body.
    if (Completion_ == Completed && verb != "HEAD" && HeaderStatus_ != 204 && HeaderStatus_ != 304 &&
        reply->rawHeader("Content-Encoding").isEmpty()) {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && Body_.size() < length.toLongLong()) {
            Completion_ = ConnectionLost;
            Error_ = QStringLiteral("The connection closed after %1 of %2 bytes")
                         .arg(Body_.size())
                         .arg(length.toLongLong());
        }
    }

    if (Completion_ == Completed) {
        Status_ = HeaderStatus_;
        if (Status_ >= 400)
            Error_ = QStringLiteral("HTTP %1 %2").arg(Status_).arg(QString::fromLatin1(Reason_));
    } else if (Completion_ == TimedOut) {
        Error_ = QStringLiteral("No answer within %1 ms").arg(Timeout);
    } else if (Error_.isEmpty()) {
        Error_ = reply->errorString();
    }
    return Completion_;
}

bool HttpRequest::Failed() const {
    return Completion_ != Completed || Status_ >= 400;
}

QByteArray HttpRequest::ResponseHeaderText() const {
    if (HeaderStatus_ == 0)
        return Headers_;
    return "HTTP/1.1 " + QByteArray::number(HeaderStatus_) + ' ' + Reason_ + "\r\n" + Headers_ + "\r\n";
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
        if (colon > 0 && (equals < 0 || colon < equals)) {
            inSetCookie = line.left(colon).trimmed().compare("Set-Cookie", Qt::CaseInsensitive) == 0;
            if (!inSetCookie)
                continue;
            value = line.mid(colon + 1);
        } else if (inSetCookie) {
            value = line; // Qt joins repeated Set-Cookie headers with a line feed
        } else {
            continue;
        }
        const qsizetype semicolon = value.indexOf(';');
        const QByteArray pair = (semicolon < 0 ? value : value.left(semicolon)).trimmed();
        const qsizetype separator = pair.indexOf('=');
        if (separator <= 0)
            continue;
        const QByteArray name = pair.left(separator).trimmed();
        const QByteArray cookieValue = pair.mid(separator + 1).trimmed();
        // A later Set-Cookie of the same name replaces the earlier one, as a browser keeps it.
        auto same =
            std::find_if(cookies.begin(), cookies.end(), [&](const auto& c) { return c.first == name; });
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
    return QString::fromLatin1(joined);
}

} // namespace outside
