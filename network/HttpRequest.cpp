// SPDX-License-Identifier: GPL-3.0-or-later
#include "network/HttpRequest.h"

#include "network/HttpTestAuthority.h"
#include "network/ProxySettings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSysInfo>
#include <QUrl>

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

// The exchange runs on a curl multi handle polled from the calling thread: between polls of at most
// PollMs the thread's pending events run and the callback is asked whether to stop, so a stop takes
// effect whatever the connection is doing. Redirects are followed here, not by curl, so that their
// rules are ours.

namespace outside {

namespace {

constexpr int PollMs = 10;
constexpr qint64 MaxHeadSize = 64 * 1024; // the header block of an answer, and its trailer
constexpr int MaxRedirects = 10;
constexpr long UploadPiece = 64 * 1024; // bytes that curl asks for at a time, from memory or disk
constexpr long DownloadPiece = 256 * 1024;
constexpr size_t IdleSessionsPerThread = 4;

QMutex AuthorityMutex;
QByteArray TestAuthority; // PEM; empty: the system's authorities

quint16 DefaultPort(const QString& scheme) {
    return scheme == QLatin1String("https") ? 443 : 80;
}

QByteArray WithoutLineBreaks(QByteArray value) {
    if (value.contains('\r') || value.contains('\n'))
        value.replace('\r', "").replace('\n', "");
    return value;
}

bool IsToken(const QByteArray& name) {
    static const QByteArray separators("()<>@,;:\\\"/[]?={} \t");
    if (name.isEmpty())
        return false;
    return std::all_of(name.cbegin(), name.cend(), [](char c) {
        return static_cast<unsigned char>(c) > 32 && static_cast<unsigned char>(c) < 127 &&
               !separators.contains(c);
    });
}

// Header lines "Name: value", ended by CR LF or a bare LF.
std::vector<std::pair<QByteArray, QByteArray>> HeaderLines(const QByteArray& text) {
    std::vector<std::pair<QByteArray, QByteArray>> lines;
    if (text.isEmpty())
        return lines;
    for (const QByteArray& line : text.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        const qsizetype colon = trimmed.indexOf(':');
        if (colon <= 0)
            continue;
        lines.emplace_back(trimmed.left(colon).trimmed(),
                           WithoutLineBreaks(trimmed.mid(colon + 1).trimmed()));
    }
    return lines;
}

// One character per byte where the text allows it (a cookie as ExtractCookie gave it), else UTF-8.
QByteArray CookieBytes(const QString& cookie) {
    const bool narrow =
        std::all_of(cookie.cbegin(), cookie.cend(), [](QChar c) { return c.unicode() < 256; });
    return WithoutLineBreaks(narrow ? cookie.toLatin1() : cookie.toUtf8());
}

QString Seconds(qint32 milliseconds) {
    if (milliseconds % 1000 == 0)
        return QString::number(milliseconds / 1000);
    return QString::number(milliseconds / 1000.0, 'f', milliseconds % 100 == 0 ? 1 : 2)
        .replace(QLatin1Char('.'), QLatin1Char(','));
}

void InitialiseCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A multi handle with its one easy handle. The multi handle keeps the connections between requests.
struct Session {
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    Session() {
        InitialiseCurl();
        multi = curl_multi_init();
        easy = curl_easy_init();
    }
    ~Session() {
        curl_easy_cleanup(easy);
        curl_multi_cleanup(multi);
        curl_slist_free_all(headerList);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // curl's list of these header lines. The list of the last request is kept: a batch sends the same
    // lines every time, and takes the same list again.
    curl_slist* HeaderListOf(const QByteArrayList& fields) {
        if (headerList && fields == headerFields)
            return headerList;
        curl_slist_free_all(headerList);
        headerList = nullptr;
        for (const QByteArray& field : fields)
            headerList = curl_slist_append(headerList, field.constData());
        headerFields = fields;
        return headerList;
    }

private:
    QByteArrayList headerFields;
    curl_slist* headerList = nullptr;
};

// The sessions of one thread not in use. A Send that starts while another runs on the same thread
// (from an event that the first let run) takes a session of its own.
class SessionPool {
public:
    static std::unique_ptr<Session> Take() {
        std::vector<std::unique_ptr<Session>>& idle = Idle();
        if (idle.empty())
            return std::make_unique<Session>();
        std::unique_ptr<Session> session = std::move(idle.back());
        idle.pop_back();
        return session;
    }
    static void Give(std::unique_ptr<Session> session) {
        std::vector<std::unique_ptr<Session>>& idle = Idle();
        if (idle.size() < IdleSessionsPerThread)
            idle.push_back(std::move(session));
    }

private:
    static std::vector<std::unique_ptr<Session>>& Idle() {
        thread_local std::vector<std::unique_ptr<Session>> idle;
        return idle;
    }
};

// Reads a request body front to back, a file's bytes straight from disk.
class BodyReader {
public:
    explicit BodyReader(const RequestBody& body)
        : Pieces_(body.Pieces()) {}

    // Sizes the files; false, with error, when one cannot be read.
    bool Open(QString& error) {
        Size_ = 0;
        Sizes_.clear();
        for (const RequestBody::Piece& piece : Pieces_) {
            qint64 size = piece.bytes.size();
            if (!piece.path.isEmpty()) {
                const QFileInfo info(piece.path);
                QFile probe(piece.path);
                if (!info.isFile() || !probe.open(QIODevice::ReadOnly)) {
                    error = QStringLiteral("Не удаётся прочитать файл \"%1\".").arg(piece.path);
                    return false;
                }
                size = info.size();
            }
            Sizes_.push_back(size);
            Size_ += size;
        }
        return Seek(0);
    }
    qint64 Size() const { return Size_; }
    qint64 Offset() const { return Offset_; }

    bool Seek(qint64 offset) {
        if (offset < 0 || offset > Size_)
            return false;
        Offset_ = offset;
        Index_ = 0;
        Within_ = offset;
        while (Index_ < Sizes_.size() && Within_ >= Sizes_[Index_]) {
            Within_ -= Sizes_[Index_];
            ++Index_;
        }
        File_.reset();
        return true;
    }

    // Up to max bytes into to; 0 at the end, -1 when a file could not be read as it was sized.
    qint64 Read(char* to, qint64 max) {
        qint64 done = 0;
        while (done < max && Index_ < Sizes_.size()) {
            const RequestBody::Piece& piece = Pieces_[static_cast<qsizetype>(Index_)];
            const qint64 left = Sizes_[Index_] - Within_;
            const qint64 take = std::min(left, max - done);
            if (take > 0) {
                if (piece.path.isEmpty()) {
                    std::copy_n(piece.bytes.constData() + Within_, take, to + done);
                } else {
                    if (!File_) {
                        File_ = std::make_unique<QFile>(piece.path);
                        if (!File_->open(QIODevice::ReadOnly | QIODevice::Unbuffered) ||
                            !File_->seek(Within_))
                            return -1;
                    }
                    if (File_->read(to + done, take) != take)
                        return -1; // the file shrank or broke while it was sent
                }
                done += take;
                Within_ += take;
            }
            if (Within_ == Sizes_[Index_]) {
                ++Index_;
                Within_ = 0;
                File_.reset();
            }
        }
        Offset_ += done;
        return done;
    }

private:
    const QList<RequestBody::Piece> Pieces_; // shared with the body, not copied
    std::vector<qint64> Sizes_;
    qint64 Size_ = 0;
    qint64 Offset_ = 0;
    size_t Index_ = 0;
    qint64 Within_ = 0;
    std::unique_ptr<QFile> File_;
};

} // namespace

// One request on one session and its answer.
class HttpRequest::Exchange {
public:
    enum class Stop { None, Cancelled, TimedOut, HeadTooLarge, BodyTooLarge, ReadFailed };

    struct Outcome {
        qint32 completion = Completed;
        QString error;
        long connectCode = 0; // the proxy's answer to a tunnel, 0 when there was none
    };

    // proxied: every connection goes to a proxy of the settings.
    Exchange(HttpRequest& owner, IHTTPRequestCallback* callback, BodyReader& body, qint32 timeout,
             const QElapsedTimer& started, bool proxied)
        : Owner_(owner)
        , Callback_(callback)
        , Body_(body)
        , Timeout_(timeout)
        , Started_(started)
        , Proxied_(proxied) {}

    Outcome Run(CURL* easy, CURLM* multi, const QUrl& url);

private:
    static size_t OnRead(char* to, size_t size, size_t count, void* self);
    static int OnSeek(void* self, curl_off_t offset, int origin);
    static size_t OnHeader(char* data, size_t size, size_t count, void* self);
    static size_t OnWrite(char* data, size_t size, size_t count, void* self);
    bool Deliver();

    void HeaderLine(QByteArrayView line);
    void HeadEnded(CURL* easy);
    bool Waited(CURL* easy);
    Outcome Result(CURLcode code, CURL* easy, const QUrl& url) const;

    HttpRequest& Owner_;
    IHTTPRequestCallback* Callback_;
    BodyReader& Body_;
    qint32 Timeout_;
    const QElapsedTimer& Started_;
    bool Proxied_;
    CURL* Easy_ = nullptr;
    Stop Stop_ = Stop::None;

    qint64 HeadBytes_ = 0;
    bool HeadDone_ = false;
    int BlockLines_ = 0; // of the header block being read: the status line, then one per header
    qint64 Announced_ = 0;
    qsizetype Unreported_ = 0; // the body's last bytes, not yet passed on as a block

    QElapsedTimer Silence_; // since the last progress; before the header block ends only sending counts
    curl_off_t Uploaded_ = 0;
    curl_off_t Downloaded_ = 0;
    qint64 HeadSeen_ = 0;
    QElapsedTimer Events_;
    char ErrorBuffer_[CURL_ERROR_SIZE] = {};
};

size_t HttpRequest::Exchange::OnRead(char* to, size_t size, size_t count, void* self) {
    auto* exchange = static_cast<Exchange*>(self);
    const qint64 read = exchange->Body_.Read(to, static_cast<qint64>(size * count));
    if (read < 0) {
        exchange->Stop_ = Stop::ReadFailed;
        return CURL_READFUNC_ABORT;
    }
    if (read > 0 && exchange->Callback_) {
        bool cancel = false;
        exchange->Callback_->BlockSent(QByteArray::fromRawData(to, static_cast<qsizetype>(read)),
                                       exchange->Body_.Offset(), exchange->Body_.Size(), cancel);
        if (cancel) {
            exchange->Stop_ = Stop::Cancelled;
            return CURL_READFUNC_ABORT;
        }
    }
    return static_cast<size_t>(read);
}

int HttpRequest::Exchange::OnSeek(void* self, curl_off_t offset, int origin) {
    auto* exchange = static_cast<Exchange*>(self);
    if (origin != SEEK_SET || !exchange->Body_.Seek(offset))
        return CURL_SEEKFUNC_FAIL;
    return CURL_SEEKFUNC_OK;
}

size_t HttpRequest::Exchange::OnHeader(char* data, size_t size, size_t count, void* self) {
    auto* exchange = static_cast<Exchange*>(self);
    const size_t length = size * count;
    if (exchange->HeadDone_ && length > 5 && std::string_view(data, 5) == "HTTP/") {
        // curl asks again by itself, as after a proxy's request for a login: a new answer begins.
        exchange->HeadDone_ = false;
        exchange->HeadBytes_ = 0;
        exchange->Owner_.Body_.clear();
        exchange->Unreported_ = 0;
    }
    exchange->HeadBytes_ += static_cast<qint64>(length);
    if (exchange->HeadBytes_ > MaxHeadSize) {
        exchange->Stop_ = Stop::HeadTooLarge;
        return 0;
    }
    if (!exchange->HeadDone_) {
        exchange->HeaderLine(QByteArrayView(data, static_cast<qsizetype>(length)));
        if (exchange->HeadDone_)
            exchange->HeadEnded(exchange->Easy_);
    }
    return exchange->Stop_ == Stop::None ? length : 0;
}

void HttpRequest::Exchange::HeaderLine(QByteArrayView line) {
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    if (line.startsWith("HTTP/") && BlockLines_ == 0) {
        // A status line: a new block, after an interim answer such as 100 Continue.
        const qsizetype first = line.indexOf(' ');
        const qsizetype second = first < 0 ? -1 : line.indexOf(' ', first + 1);
        Owner_.StatusLine_ = line.toByteArray();
        Owner_.HeaderStatus_ =
            first < 0 ? 0 : line.sliced(first + 1, (second < 0 ? line.size() : second) - first - 1).toInt();
        Owner_.Reason_ = second < 0 ? QByteArray() : line.sliced(second + 1).toByteArray();
        Owner_.Headers_.clear();
        BlockLines_ = 1;
        return;
    }
    if (line.isEmpty()) {
        BlockLines_ = 0;
        HeadDone_ = Owner_.HeaderStatus_ >= 200;
        return;
    }
    QByteArray& headers = Owner_.Headers_;
    if ((line.startsWith(' ') || line.startsWith('\t')) && BlockLines_ > 1) {
        // A folded line continues the header before it.
        headers.chop(2);
        headers.append(' ').append(line.trimmed()).append("\r\n");
        return;
    }
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0)
        return;
    ++BlockLines_;
    headers.append(line.first(colon).trimmed())
        .append(": ")
        .append(line.sliced(colon + 1).trimmed())
        .append("\r\n");
}

void HttpRequest::Exchange::HeadEnded(CURL* easy) {
    curl_off_t length = -1;
    curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    Announced_ = length > 0 ? length : 0;
    if (Owner_.MaxResponseSize > 0 && Announced_ > Owner_.MaxResponseSize) {
        Stop_ = Stop::BodyTooLarge;
        return;
    }
    // What the host announces is reserved only up to a bound: the bytes must come before more is taken.
    Owner_.Body_.reserve(static_cast<qsizetype>(std::min<qint64>(Announced_, qint64(32) * 1024 * 1024)));
    Silence_.start();
}

size_t HttpRequest::Exchange::OnWrite(char* data, size_t size, size_t count, void* self) {
    auto* exchange = static_cast<Exchange*>(self);
    HttpRequest& owner = exchange->Owner_;
    const auto length = static_cast<qsizetype>(size * count);
    if (owner.MaxResponseSize > 0 && owner.Body_.size() + length > owner.MaxResponseSize) {
        exchange->Stop_ = Stop::BodyTooLarge;
        return 0;
    }
    owner.Body_.append(data, length);
    exchange->Unreported_ += length;
    return static_cast<size_t>(length);
}

// The bytes of the body that came since the last block, as one block; false when the callback cancels.
bool HttpRequest::Exchange::Deliver() {
    if (Unreported_ == 0 || !Callback_ || Stop_ != Stop::None)
        return Stop_ == Stop::None;
    // The block is the body's tail itself, not a copy: it is valid during the call only.
    const QByteArray block =
        QByteArray::fromRawData(Owner_.Body_.constData() + Owner_.Body_.size() - Unreported_, Unreported_);
    Unreported_ = 0;
    bool cancel = false;
    Callback_->BlockReceived(block, QByteArray(), Owner_.Body_.size(), Announced_, cancel);
    if (cancel)
        Stop_ = Stop::Cancelled;
    return !cancel;
}

// After a poll: lets events run and asks about a stop; false when the exchange is to end.
bool HttpRequest::Exchange::Waited(CURL* easy) {
    curl_off_t uploaded = 0;
    curl_off_t downloaded = 0;
    curl_easy_getinfo(easy, CURLINFO_SIZE_UPLOAD_T, &uploaded);
    curl_easy_getinfo(easy, CURLINFO_SIZE_DOWNLOAD_T, &downloaded);
    // Until the answer's header block is whole, only the request going out counts as progress: a
    // header that trickles in, or interim answers without end, are bounded by the timeout.
    const bool progress =
        uploaded != Uploaded_ || (HeadDone_ && (downloaded != Downloaded_ || HeadBytes_ != HeadSeen_));
    Uploaded_ = uploaded;
    Downloaded_ = downloaded;
    HeadSeen_ = HeadBytes_;
    if (progress)
        Silence_.start();
    if (Timeout_ > 0 && Silence_.hasExpired(Timeout_)) {
        Stop_ = Stop::TimedOut;
        return false;
    }
    if (Owner_.Deadline > 0 && Started_.hasExpired(Owner_.Deadline)) {
        Stop_ = Stop::TimedOut;
        return false;
    }
    // An exchange that ends at once runs no events: the caller's blocks let them run.
    if (Events_.elapsed() >= PollMs / 2) {
        Events_.start();
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
        if (Callback_ && Callback_->StopRequested()) {
            Stop_ = Stop::Cancelled;
            return false;
        }
    }
    return Stop_ == Stop::None;
}

HttpRequest::Exchange::Outcome HttpRequest::Exchange::Run(CURL* easy, CURLM* multi, const QUrl& url) {
    Easy_ = easy;
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, ErrorBuffer_);
    curl_easy_setopt(easy, CURLOPT_READFUNCTION, &Exchange::OnRead);
    curl_easy_setopt(easy, CURLOPT_READDATA, this);
    curl_easy_setopt(easy, CURLOPT_SEEKFUNCTION, &Exchange::OnSeek);
    curl_easy_setopt(easy, CURLOPT_SEEKDATA, this);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Exchange::OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Exchange::OnWrite);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    Body_.Seek(0);
    Silence_.start();
    Events_.start();

    CURLcode code = CURLE_OK;
    curl_multi_add_handle(multi, easy);
    for (;;) {
        int running = 0;
        curl_multi_perform(multi, &running);
        // What one turn received is one block: an answer that comes in at once costs one event.
        const bool goOn = Deliver();
        if (running == 0) {
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
                if (message->msg == CURLMSG_DONE && message->easy_handle == easy)
                    code = message->data.result;
            }
            break;
        }
        if (!goOn || !Waited(easy)) {
            code = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        curl_multi_poll(multi, nullptr, 0, PollMs, nullptr);
    }
    Outcome outcome = Result(code, easy, url);
    // A transfer taken off before its end takes its connection with it.
    curl_multi_remove_handle(multi, easy);
    return outcome;
}

HttpRequest::Exchange::Outcome HttpRequest::Exchange::Result(CURLcode code, CURL* easy,
                                                             const QUrl& url) const {
    Outcome outcome;
    curl_easy_getinfo(easy, CURLINFO_HTTP_CONNECTCODE, &outcome.connectCode);
    const QString host = url.host();
    switch (Stop_) {
    case Stop::Cancelled:
        outcome.completion = Cancelled;
        outcome.error = QStringLiteral("Передача остановлена пользователем.");
        return outcome;
    case Stop::TimedOut:
        outcome.completion = TimedOut;
        outcome.error =
            Owner_.Deadline > 0 && Started_.hasExpired(Owner_.Deadline)
                ? QStringLiteral("Обмен с сервером не уложился в %1 с.").arg(Seconds(Owner_.Deadline))
                : QStringLiteral("Нет ответа от сервера в течение %1 с.").arg(Seconds(Timeout_));
        return outcome;
    case Stop::HeadTooLarge:
        outcome.completion = TooLarge;
        outcome.error =
            QStringLiteral("Заголовок ответа сервера слишком велик (больше %1 байт).").arg(MaxHeadSize);
        return outcome;
    case Stop::BodyTooLarge:
        outcome.completion = TooLarge;
        outcome.error =
            QStringLiteral("Ответ сервера слишком велик (больше %1 байт).").arg(Owner_.MaxResponseSize);
        return outcome;
    case Stop::ReadFailed:
        outcome.completion = OtherFailure;
        outcome.error =
            QStringLiteral("Не удаётся прочитать отправляемый файл: он изменился или недоступен.");
        return outcome;
    case Stop::None:
        break;
    }
    if (code != CURLE_OK && outcome.connectCode >= 300) {
        outcome.completion = ProxyFailed;
        outcome.error =
            QStringLiteral("Прокси-сервер отказал в соединении (ответ %1).").arg(outcome.connectCode);
        return outcome;
    }
    switch (code) {
    case CURLE_OK:
        outcome.completion = Completed;
        break;
    case CURLE_COULDNT_RESOLVE_HOST:
        outcome.completion = HostNotFound;
        outcome.error = QStringLiteral("Сервер \"%1\" не найден.").arg(host);
        break;
    case CURLE_COULDNT_RESOLVE_PROXY:
        outcome.completion = ProxyFailed;
        outcome.error = QStringLiteral("Прокси-сервер не найден.");
        break;
    case CURLE_COULDNT_CONNECT:
        if (Proxied_) {
            outcome.completion = ProxyFailed;
            outcome.error = QStringLiteral("Прокси-сервер не принимает соединение.");
            break;
        }
        outcome.completion = ConnectionRefused;
        outcome.error = QStringLiteral("Сервер \"%1\" не принимает соединение.").arg(host);
        break;
    case CURLE_PROXY:
        outcome.completion = ProxyFailed;
        outcome.error = QStringLiteral("Прокси-сервер не открыл соединение.");
        break;
    case CURLE_OPERATION_TIMEDOUT:
        outcome.completion = TimedOut;
        outcome.error = QStringLiteral("Нет ответа от сервера в течение %1 с.").arg(Seconds(Timeout_));
        break;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS: {
        outcome.completion = SecureChannelFailed;
        long proxyVerdict = 0;
        curl_easy_getinfo(easy, CURLINFO_PROXY_SSL_VERIFYRESULT, &proxyVerdict);
        outcome.error = proxyVerdict != 0
                            ? QStringLiteral("Не удалось проверить сертификат прокси-сервера.")
                            : QStringLiteral("Не удалось проверить сертификат сервера \"%1\".").arg(host);
        break;
    }
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
        outcome.completion = SecureChannelFailed;
        outcome.error =
            QStringLiteral("Не удалось установить защищённое соединение с сервером \"%1\".").arg(host);
        break;
    case CURLE_RECV_ERROR:
        // curl holds a trailer line in a buffer of bounded size, and says so when it would outgrow it.
        if (std::string_view(ErrorBuffer_).find("Out of memory") != std::string_view::npos) {
            outcome.completion = TooLarge;
            outcome.error = QStringLiteral("Ответ сервера слишком велик.");
            break;
        }
        if (std::string_view(ErrorBuffer_).find("chunk") != std::string_view::npos) {
            outcome.completion = OtherFailure;
            outcome.error = QStringLiteral("Сервер прислал ответ, который не удалось разобрать.");
            break;
        }
        [[fallthrough]];
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        outcome.completion = ConnectionLost;
        outcome.error = QStringLiteral("Соединение с сервером прервалось, ответ получен не полностью.");
        break;
    case CURLE_OUT_OF_MEMORY:
    case CURLE_FILESIZE_EXCEEDED:
        // curl refuses a header line beyond its own limit this way, before the line reaches us.
        outcome.completion = TooLarge;
        outcome.error = QStringLiteral("Ответ сервера слишком велик.");
        break;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_BAD_CONTENT_ENCODING:
        outcome.completion = OtherFailure;
        outcome.error = QStringLiteral("Сервер прислал ответ, который не удалось разобрать.");
        break;
    default:
        outcome.completion = OtherFailure;
        outcome.error = QStringLiteral("Обмен с сервером не удался (ошибка %1).").arg(static_cast<int>(code));
        break;
    }
    return outcome;
}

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
    const bool noPath = Path.isEmpty();
    if (noPath)
        Path = QStringLiteral("/");
    if (url.hasQuery())
        Path += QLatin1Char('?') + url.query(QUrl::FullyEncoded);
    // What Send makes of these parts: the same address without its login and fragment, the scheme's own
    // port left out, and "/" for a missing path. Each change copies the address, so only what differs
    // is changed.
    QUrl sent = url;
    if (sent.scheme() != scheme)
        sent.setScheme(scheme);
    if (sent.hasFragment())
        sent.setFragment(QString());
    if (address.contains(QLatin1Char('@')))
        sent.setUserInfo(QString());
    if (sent.port() == DefaultPort(scheme))
        sent.setPort(-1);
    if (noPath)
        sent.setPath(QStringLiteral("/"));
    Parsed_ = {scheme, Host, Port, Path, std::move(sent)};
    return true;
}

QString HttpRequest::MakeUserAgent() {
    QString version = QCoreApplication::applicationVersion();
    if (version.isEmpty())
        version = QStringLiteral(SKELLION_VERSION);
    // The system's name and the machine's architecture cost a file read and a system call: they are
    // asked once. The text is made again only when the program's version changes.
    static const QString system = QSysInfo::prettyProductName();
    static const QString architecture = QSysInfo::currentCpuArchitecture();
    thread_local QString madeFor;
    thread_local QString agent;
    if (agent.isEmpty() || version != madeFor) {
        madeFor = version;
        agent = QStringLiteral("Skellion/%1 (%2; %3)").arg(version, system, architecture);
    }
    return agent;
}

qint32 HttpRequest::Send(const QString& Host, quint16 Port, const QString& Verb, const QString& Path,
                         const QString& Version, const QString& Referer, const QString& Headers,
                         const QByteArray& Body, qint32 Timeout, const QString& UserAgent,
                         IHTTPRequestCallback* Callback) {
    return Send(Host, Port, Verb, Path, Version, Referer, Headers, RequestBody(QByteArrayList{Body}), Timeout,
                UserAgent, Callback);
}

qint32 HttpRequest::Send(const QString& Host, quint16 Port, const QString& Verb, const QString& Path,
                         const QString& Version, const QString& Referer, const QString& Headers,
                         const QByteArrayList& Body, qint32 Timeout, const QString& UserAgent,
                         IHTTPRequestCallback* Callback) {
    return Send(Host, Port, Verb, Path, Version, Referer, Headers, RequestBody(Body), Timeout, UserAgent,
                Callback);
}

namespace {

// The proxy as curl names it; empty for none. Null: the environment's variables decide.
QByteArray ProxyAddress(const ProxySettings* proxy) {
    if (!proxy || proxy->Type == ProxySettings::Kind::None)
        return QByteArray("");
    if (proxy->Type == ProxySettings::Kind::System)
        return QByteArray();
    if (proxy->Host.isEmpty() || proxy->Port == 0)
        return QByteArray("");
    // SOCKS5 with the names resolved by the proxy.
    const char* scheme = proxy->Type == ProxySettings::Kind::Socks5  ? "socks5h"
                         : proxy->Type == ProxySettings::Kind::Https ? "https"
                                                                     : "http";
    QUrl address;
    address.setScheme(QString::fromLatin1(scheme));
    address.setHost(proxy->Host);
    address.setPort(proxy->Port);
    return address.toEncoded();
}

long CurlVersion(const QString& version, bool& known) {
    known = true;
    const QString upper = version.trimmed().toUpper();
    if (upper.isEmpty() || upper == QLatin1String("HTTP/1.1"))
        return CURL_HTTP_VERSION_1_1;
    if (upper == QLatin1String("HTTP/1.0"))
        return CURL_HTTP_VERSION_1_0;
    if (upper == QLatin1String("HTTP/2") || upper == QLatin1String("HTTP/2.0"))
        return CURL_HTTP_VERSION_2TLS;
    known = false;
    return CURL_HTTP_VERSION_1_1;
}

} // namespace

qint32 HttpRequest::Send(const QString& Host, quint16 Port, const QString& Verb, const QString& Path,
                         const QString& Version, const QString& Referer, const QString& Headers,
                         const RequestBody& Body, qint32 Timeout, const QString& UserAgent,
                         IHTTPRequestCallback* Callback) {
    QElapsedTimer started;
    started.start();
    Completion_ = Completed;
    Status_ = 0;
    HeaderStatus_ = 0;
    StatusLine_.clear();
    Reason_.clear();
    Headers_.clear();
    Body_.clear();
    Error_.clear();

    auto fail = [this](qint32 completion, const QString& error) {
        Completion_ = completion;
        Error_ = error;
        return Completion_;
    };

    QUrl url;
    if (!Parsed_.url.isEmpty() && Scheme == Parsed_.scheme && Host == Parsed_.host && Port == Parsed_.port &&
        Path == Parsed_.path) {
        url = Parsed_.url;
    } else {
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
    }
    if (Scheme != QLatin1String("http") && Scheme != QLatin1String("https"))
        return fail(
            OtherFailure,
            QStringLiteral("Адрес \"%1\" не начинается с http или https.").arg(url.toDisplayString()));
    if (Host.isEmpty() || !url.isValid())
        return fail(HostNotFound, QStringLiteral("Неверный адрес: \"%1\".").arg(url.toDisplayString()));
    bool knownVersion = false;
    const long version = CurlVersion(Version, knownVersion);
    if (!knownVersion)
        return fail(OtherFailure, QStringLiteral("Неизвестная версия HTTP: \"%1\".").arg(Version));

    BodyReader body(Body);
    QString error;
    if (!body.Open(error))
        return fail(OtherFailure, error);
    std::optional<BodyReader> none; // the body after a redirect that drops it

    // Exactly these headers go out besides Host and Content-Length; curl's own Accept and Expect stay out.
    QByteArrayList fields;
    if (!UserAgent.isEmpty())
        fields.append("User-Agent: " + WithoutLineBreaks(UserAgent.toUtf8()));
    if (!Referer.isEmpty())
        fields.append("Referer: " + WithoutLineBreaks(Referer.toUtf8()));
    if (!Cookie.isEmpty())
        fields.append("Cookie: " + CookieBytes(Cookie));
    bool accept = false;
    bool expect = false;
    for (const auto& [name, value] : HeaderLines(Headers.toUtf8())) {
        const QByteArray lower = name.toLower();
        if (!IsToken(name) || lower == "host" || lower == "content-length" || lower == "transfer-encoding")
            continue;
        accept = accept || lower == "accept";
        expect = expect || lower == "expect";
        fields.append(name + (value.isEmpty() ? QByteArray(";") : ": " + value));
    }
    if (!accept)
        fields.append("Accept:");
    if (!expect)
        fields.append("Expect:");

    QByteArray authority;
    {
        const QMutexLocker lock(&AuthorityMutex);
        authority = TestAuthority;
    }
    const QByteArray proxyAddress = ProxyAddress(Proxy_.get());
    const bool proxyLogin = Proxy_ && !proxyAddress.isEmpty() && !Proxy_->UserName.isEmpty();
    const QByteArray proxyUser = proxyLogin ? Proxy_->UserName.toUtf8() : QByteArray();
    const QByteArray proxyPassword = proxyLogin ? Proxy_->Password.toUtf8() : QByteArray();

    std::unique_ptr<Session> session = SessionPool::Take();
    CURL* easy = session->easy;
    QByteArray verb = Verb.toUpper().toLatin1();
    const bool sameOriginOnly = !Cookie.isEmpty();
    const QUrl origin = url;
    bool bodyless = false;
    bool proxyChallenge = false; // a Basic login refused: once more, letting curl choose Digest or NTLM
    bool used = false;           // a session comes from the pool with its options reset
    for (int redirects = 0;;) {
        if (bodyless && !none) {
            none.emplace(RequestBody());
            none->Open(error);
        }
        BodyReader& sent = bodyless ? *none : body;
        if (std::exchange(used, true))
            curl_easy_reset(easy);
        const QByteArray address = url.toEncoded(QUrl::RemoveFragment | QUrl::RemoveUserInfo);
        curl_easy_setopt(easy, CURLOPT_URL, address.constData());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, version);
        curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
        curl_easy_setopt(easy, CURLOPT_UPLOAD_BUFFERSIZE, UploadPiece);
        curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, DownloadPiece);
        if (Timeout > 0)
            curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(Timeout));
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(easy, CURLOPT_PROXY_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_PROXY_SSL_VERIFYHOST, 2L);
        if (!authority.isEmpty()) {
            curl_blob blob{authority.data(), static_cast<size_t>(authority.size()), CURL_BLOB_NOCOPY};
            curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
            curl_easy_setopt(easy, CURLOPT_PROXY_CAINFO_BLOB, &blob);
        }
        if (!proxyAddress.isNull())
            curl_easy_setopt(easy, CURLOPT_PROXY, proxyAddress.constData());
        if (proxyLogin) {
            curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, proxyUser.constData());
            curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, proxyPassword.constData());
            // Basic goes with the first request; a proxy that wants more is answered on a second try.
            curl_easy_setopt(easy, CURLOPT_PROXYAUTH,
                             proxyChallenge ? CURLAUTH_DIGEST | CURLAUTH_NTLM : CURLAUTH_BASIC);
        }
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, session->HeaderListOf(fields));

        if (verb == "HEAD") {
            curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
        } else if (sent.Size() > 0 || verb == "POST" || verb == "PUT") {
            curl_easy_setopt(easy, CURLOPT_POST, 1L);
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(sent.Size()));
            if (verb != "POST")
                curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, verb.constData());
        } else if (verb != "GET") {
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, verb.constData());
        }

        Body_.clear();
        Headers_.clear();
        StatusLine_.clear();
        Reason_.clear();
        HeaderStatus_ = 0;
        Exchange exchange(*this, Callback, sent, Timeout, started, !proxyAddress.isEmpty());
        const Exchange::Outcome outcome = exchange.Run(easy, session->multi, url);
        Completion_ = outcome.completion;
        Error_ = outcome.error;
        const bool refusedLogin =
            outcome.connectCode == 407 ||
            (Completion_ == Completed && HeaderStatus_ == 407 && url.scheme() == QLatin1String("http"));
        if (proxyLogin && refusedLogin && !proxyChallenge) {
            proxyChallenge = true;
            continue;
        }
        if (Completion_ != Completed)
            break;

        const bool redirect = HeaderStatus_ == 301 || HeaderStatus_ == 302 || HeaderStatus_ == 303 ||
                              HeaderStatus_ == 307 || HeaderStatus_ == 308;
        if (!redirect)
            break;
        QByteArray location;
        for (const auto& [name, value] : HeaderLines(Headers_)) {
            if (name.compare("Location", Qt::CaseInsensitive) == 0)
                location = value;
        }
        if (location.isEmpty())
            break;
        const QUrl next = url.resolved(QUrl::fromEncoded(location));
        const bool sameOrigin =
            next.scheme() == origin.scheme() && next.host() == origin.host() &&
            next.port(DefaultPort(next.scheme())) == origin.port(DefaultPort(origin.scheme()));
        const bool lessSafe =
            url.scheme() == QLatin1String("https") && next.scheme() != QLatin1String("https");
        if (!next.isValid() || next.host().isEmpty() ||
            (next.scheme() != QLatin1String("http") && next.scheme() != QLatin1String("https")) || lessSafe ||
            (sameOriginOnly && !sameOrigin) || redirects >= MaxRedirects) {
            // A cookie never follows a redirect to another origin.
            Completion_ = OtherFailure;
            Error_ = QStringLiteral("Перенаправление на \"%1\" не выполнено.").arg(next.toDisplayString());
            break;
        }
        if (HeaderStatus_ == 303 || ((HeaderStatus_ == 301 || HeaderStatus_ == 302) && verb == "POST")) {
            verb = "GET";
            bodyless = true;
        }
        url = next;
        ++redirects;
    }
    curl_easy_reset(easy);
    SessionPool::Give(std::move(session));

    if (Completion_ == Completed) {
        Status_ = HeaderStatus_;
        if (Status_ < 200 || Status_ > 299)
            Error_ = QStringLiteral("HTTP %1 %2").arg(Status_).arg(QString::fromLatin1(Reason_));
    }
    return Completion_;
}

bool HttpRequest::Failed() const {
    return Completion_ != Completed || Status_ >= 400;
}

QByteArray HttpRequest::ResponseHeaderText() const {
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

void TrustTestAuthority(const QByteArray& pem) {
    const QMutexLocker lock(&AuthorityMutex);
    TestAuthority = pem;
}

} // namespace outside
