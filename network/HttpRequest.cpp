// SPDX-License-Identifier: GPL-3.0-or-later
#include "network/HttpRequest.h"

#include "network/ProxySettings.h"
#include "network/SetCookieLines.h"
#include "platform/EventWait.h"
#include "platform/StopRequest.h"
#include "platform/SupportLibrary.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QSysInfo>
#include <QTimer>
#include <QUrl>

#include <curl/curl.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

// The exchange runs on a curl multi handle driven by the thread's event loop: a socket notifier for each
// socket that curl watches and one timer for curl's own timeouts, so that the thread sleeps until the
// connection moves. A second timer bounds the silence and the whole exchange. Redirects are followed
// here, not by curl, so that their rules are ours.

namespace outside {

namespace {

constexpr qint64 MaxHeadSize = 64 * 1024; // the header block of an answer, and its trailer
constexpr int MaxRedirects = 10;
// The body goes out in pieces, each one read callback, one system call and one turn of the event loop.
// A piece starts small and doubles while the connection takes each at once, up to curl's upload buffer:
// on a fast link few large pieces cost far less time of the processor per byte; on a slow one a piece
// stays small, so that the progress still moves and a cancel from the callback comes soon.
constexpr long UploadBuffer = 512 * 1024;
constexpr qint64 SmallestPiece = 64 * 1024;
constexpr qint64 QuickPieceMs = 10; // a piece taken sooner lets the next be twice as large
constexpr qint64 SlowPieceMs = 40;  // a piece that took longer halves the next
constexpr long DownloadPiece = 256 * 1024;
constexpr size_t MaxIdleSessions = 4;
constexpr std::string_view TokenSeparators = "()<>@,;:\\\"/[]?={} \t";
QString Unreadable() {
    return QStringLiteral("Сервер прислал ответ, который не удалось прочитать.");
}

quint16 DefaultPort(const QString& scheme) {
    return scheme == QLatin1String("https") ? 443 : 80;
}

QByteArray WithoutLineBreaks(QByteArray value) {
    if (value.contains('\r') || value.contains('\n'))
        value.replace('\r', "").replace('\n', "");
    return value;
}

bool IsToken(const QByteArray& name) {
    if (name.isEmpty())
        return false;
    return std::all_of(name.cbegin(), name.cend(), [](char c) {
        return static_cast<unsigned char>(c) > 32 && static_cast<unsigned char>(c) < 127 &&
               TokenSeparators.find(c) == std::string_view::npos;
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

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// "HTTP/1.1 200 OK", "HTTP/1.0 404", "HTTP/2 200": a version, one space, three digits, then the end or a
// space before the reason.
bool IsStatusLine(QByteArrayView line) {
    if (!line.startsWith("HTTP/") || line.size() < 10 || !IsDigit(line[5]))
        return false;
    qsizetype at = 6;
    if (line[at] == '.') {
        if (!IsDigit(line[at + 1]))
            return false;
        at += 2;
    }
    if (line.size() < at + 4 || line[at] != ' ')
        return false;
    if (!IsDigit(line[at + 1]) || !IsDigit(line[at + 2]) || !IsDigit(line[at + 3]))
        return false;
    return line.size() == at + 4 || line[at + 4] == ' ';
}

// A Content-Length value: digits only, of a number that fits.
bool IsLength(QByteArrayView value) {
    if (value.isEmpty() || !std::all_of(value.begin(), value.end(), IsDigit))
        return false;
    bool fits = false;
    static_cast<void>(value.toLongLong(&fits));
    return fits;
}

QString Seconds(qint32 milliseconds) {
    if (milliseconds % 1000 == 0)
        return QString::number(milliseconds / 1000);
    return QString::number(milliseconds / 1000.0, 'f', milliseconds % 100 == 0 ? 1 : 2)
        .replace(QLatin1Char('.'), QLatin1Char(','));
}

} // namespace

// A multi handle with its one easy handle. The multi handle keeps the connections between requests; the
// sockets that curl watches are watched by the thread's event loop.
class HttpSessions::Session {
public:
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    // Called each time curl has acted on a socket or on its timer.
    std::function<void()> Moved;

    Session() {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        multi = curl_multi_init();
        easy = curl_easy_init();
        curl_multi_setopt(multi, CURLMOPT_SOCKETFUNCTION, &Session::OnSocket);
        curl_multi_setopt(multi, CURLMOPT_SOCKETDATA, this);
        curl_multi_setopt(multi, CURLMOPT_TIMERFUNCTION, &Session::OnTimer);
        curl_multi_setopt(multi, CURLMOPT_TIMERDATA, this);
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { Act(CURL_SOCKET_TIMEOUT, 0); });
    }
    ~Session() {
        // Closing the connections tells nobody.
        curl_multi_setopt(multi, CURLMOPT_SOCKETFUNCTION, nullptr);
        curl_multi_setopt(multi, CURLMOPT_TIMERFUNCTION, nullptr);
        curl_easy_cleanup(easy);
        curl_multi_cleanup(multi);
        curl_slist_free_all(headerList);
        curl_global_cleanup();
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

    // curl is at work: its callbacks may run, and nothing may be taken out of it.
    bool Acting() const { return acting_; }

    // Between requests nothing waits on curl's timer: the next request sets it again.
    void Idle() {
        Moved = nullptr;
        timer_.stop();
    }

private:
    struct Watch {
        std::unique_ptr<QSocketNotifier> read;
        std::unique_ptr<QSocketNotifier> write;
    };

    static int OnSocket(CURL*, curl_socket_t socket, int what, void* self, void*) {
        static_cast<Session*>(self)->Watched(socket, what);
        return 0;
    }
    static int OnTimer(CURLM*, long milliseconds, void* self) {
        QTimer& timer = static_cast<Session*>(self)->timer_;
        if (milliseconds < 0)
            timer.stop();
        else
            timer.start(static_cast<int>(std::min<long>(milliseconds, INT_MAX)));
        return 0;
    }

    void Watched(curl_socket_t socket, int what) {
        if (what == CURL_POLL_REMOVE) {
            watched_.erase(socket);
            return;
        }
        Watch& watch = watched_[socket];
        Notify(watch.read, socket, QSocketNotifier::Read, what == CURL_POLL_IN || what == CURL_POLL_INOUT);
        Notify(watch.write, socket, QSocketNotifier::Write, what == CURL_POLL_OUT || what == CURL_POLL_INOUT);
    }
    void Notify(std::unique_ptr<QSocketNotifier>& notifier, curl_socket_t socket, QSocketNotifier::Type type,
                bool wanted) {
        if (!wanted) {
            if (notifier)
                notifier->setEnabled(false);
            return;
        }
        if (!notifier) {
            notifier = std::make_unique<QSocketNotifier>(socket, type);
            const int mask = type == QSocketNotifier::Read ? CURL_CSELECT_IN : CURL_CSELECT_OUT;
            QObject::connect(notifier.get(), &QSocketNotifier::activated, notifier.get(),
                             [this, socket, mask] { Act(socket, mask); });
        }
        notifier->setEnabled(true);
    }
    void Act(curl_socket_t socket, int mask) {
        int running = 0;
        acting_ = true;
        curl_multi_socket_action(multi, socket, mask, &running);
        acting_ = false;
        if (Moved)
            Moved();
    }

    std::map<curl_socket_t, Watch> watched_;
    QTimer timer_;
    bool acting_ = false;
    QByteArrayList headerFields;
    curl_slist* headerList = nullptr;
};

HttpSessions::HttpSessions() = default;
HttpSessions::~HttpSessions() = default;

std::unique_ptr<HttpSessions::Session> HttpSessions::Take() {
    if (idle_.empty())
        return std::make_unique<Session>();
    std::unique_ptr<Session> session = std::move(idle_.back());
    idle_.pop_back();
    return session;
}

void HttpSessions::Give(std::unique_ptr<Session> session) {
    session->Idle();
    if (idle_.size() < MaxIdleSessions)
        idle_.push_back(std::move(session));
}

QString HttpSessions::UserAgent(const QString& version) {
    if (!partsRead_) {
        system_ = QSysInfo::prettyProductName();
        architecture_ = QSysInfo::currentCpuArchitecture();
        partsRead_ = true;
    }
    if (agent_.isEmpty() || version != agentFor_) {
        agentFor_ = version;
        agent_ = QStringLiteral("Skellion/%1 (%2; %3)").arg(version, system_, architecture_);
    }
    return agent_;
}

namespace {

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
    enum class Stop { None, Cancelled, TimedOut, HeadTooLarge, BodyTooLarge, ReadFailed, Unreadable };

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

    // Hands the exchange to curl; the connection moves from the event loop.
    void Begin(CURL* easy, CURLM* multi);
    bool Deliver();
    // After curl moved: checks the limits of time; false when the exchange is to end now.
    bool Waited();
    // Until the silence or the deadline runs out; -1 for never.
    qint64 MillisecondsLeft() const;
    void Cancel() { Stop_ = Stop::Cancelled; }
    Outcome Result(CURLcode code, CURL* easy, const QUrl& url) const;

private:
    static size_t OnRead(char* to, size_t size, size_t count, void* self);
    // The bytes to hand curl now, at most max, by how soon the connection took the piece before.
    qint64 NextPiece(qint64 max);
    static int OnSeek(void* self, curl_off_t offset, int origin);
    static size_t OnHeader(char* data, size_t size, size_t count, void* self);
    static size_t OnWrite(char* data, size_t size, size_t count, void* self);

    void HeaderLine(QByteArrayView line);
    void HeadEnded(CURL* easy);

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

    qint64 Piece_ = SmallestPiece;
    QElapsedTimer SincePiece_; // since the last piece was handed to curl

    QElapsedTimer Silence_; // since the last progress; before the header block ends only sending counts
    curl_off_t Uploaded_ = 0;
    curl_off_t Downloaded_ = 0;
    qint64 HeadSeen_ = 0;
    char ErrorBuffer_[CURL_ERROR_SIZE] = {};
};

size_t HttpRequest::Exchange::OnRead(char* to, size_t size, size_t count, void* self) {
    auto* exchange = static_cast<Exchange*>(self);
    if (exchange->Stop_ != Stop::None)
        return CURL_READFUNC_ABORT;
    const qint64 read = exchange->Body_.Read(to, exchange->NextPiece(static_cast<qint64>(size * count)));
    if (read < 0) {
        exchange->Stop_ = Stop::ReadFailed;
        return CURL_READFUNC_ABORT;
    }
    if (read > 0) {
        const QByteArray block = QByteArray::fromRawData(to, static_cast<qsizetype>(read));
        bool cancel = false;
        if (exchange->Callback_)
            exchange->Callback_->BlockSent(block, exchange->Body_.Offset(), exchange->Body_.Size(), cancel);
        if (cancel)
            exchange->Stop_ = Stop::Cancelled;
        else
            Q_EMIT exchange->Owner_.blockSent(block, exchange->Body_.Offset(), exchange->Body_.Size());
        if (exchange->Stop_ != Stop::None)
            return CURL_READFUNC_ABORT;
    }
    return static_cast<size_t>(read);
}

qint64 HttpRequest::Exchange::NextPiece(qint64 max) {
    // curl asks again only when it has handed all of the piece before to the connection.
    if (SincePiece_.isValid()) {
        const qint64 took = SincePiece_.elapsed();
        if (took < QuickPieceMs)
            Piece_ = std::min(Piece_ * 2, max);
        else if (took > SlowPieceMs)
            Piece_ = std::max(Piece_ / 2, SmallestPiece);
    }
    SincePiece_.start();
    return std::min(Piece_, max);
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
        // A status line: a new block, after an interim answer such as 100 Continue. curl reads the
        // status more leniently than it is written ("404x" as 404): a line that is not one ends it.
        if (!IsStatusLine(line)) {
            Stop_ = Stop::Unreadable;
            return;
        }
        long status = 0;
        curl_easy_getinfo(Easy_, CURLINFO_RESPONSE_CODE, &status);
        const qsizetype second = line.indexOf(' ', line.indexOf(' ') + 1);
        Owner_.StatusLine_ = line.toByteArray();
        Owner_.HeaderStatus_ = static_cast<qint32>(status);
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
    const QByteArrayView name = line.first(colon).trimmed();
    const QByteArrayView value = line.sliced(colon + 1).trimmed();
    // curl takes a length too large for it as no length at all, and the body as whatever came.
    if (name.compare("Content-Length", Qt::CaseInsensitive) == 0 && !IsLength(value)) {
        Stop_ = Stop::Unreadable;
        return;
    }
    headers.append(name).append(": ").append(value).append("\r\n");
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
    if (exchange->Stop_ != Stop::None)
        return 0;
    if (owner.MaxResponseSize > 0 && owner.Body_.size() + length > owner.MaxResponseSize) {
        exchange->Stop_ = Stop::BodyTooLarge;
        return 0;
    }
    owner.Body_.append(data, length);
    exchange->Unreported_ += length;
    return static_cast<size_t>(length);
}

// The bytes of the body that came since the last block, as one block; false when the exchange is to end.
bool HttpRequest::Exchange::Deliver() {
    if (Unreported_ == 0 || Stop_ != Stop::None)
        return Stop_ == Stop::None;
    // The block is the body's tail itself, not a copy: it is valid during the call only.
    const QByteArray block =
        QByteArray::fromRawData(Owner_.Body_.constData() + Owner_.Body_.size() - Unreported_, Unreported_);
    Unreported_ = 0;
    bool cancel = false;
    if (Callback_)
        Callback_->BlockReceived(block, QByteArray(), Owner_.Body_.size(), Announced_, cancel);
    if (cancel) {
        Stop_ = Stop::Cancelled;
        return false;
    }
    Q_EMIT Owner_.blockReceived(block, Owner_.Body_.size(), Announced_);
    return Stop_ == Stop::None;
}

bool HttpRequest::Exchange::Waited() {
    curl_off_t uploaded = 0;
    curl_off_t downloaded = 0;
    curl_easy_getinfo(Easy_, CURLINFO_SIZE_UPLOAD_T, &uploaded);
    curl_easy_getinfo(Easy_, CURLINFO_SIZE_DOWNLOAD_T, &downloaded);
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
    return Stop_ == Stop::None;
}

qint64 HttpRequest::Exchange::MillisecondsLeft() const {
    qint64 left = -1;
    if (Timeout_ > 0)
        left = std::max<qint64>(Timeout_ - Silence_.elapsed(), 0);
    if (Owner_.Deadline > 0) {
        const qint64 deadline = std::max<qint64>(Owner_.Deadline - Started_.elapsed(), 0);
        left = left < 0 ? deadline : std::min(left, deadline);
    }
    return left;
}

void HttpRequest::Exchange::Begin(CURL* easy, CURLM* multi) {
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
    curl_multi_add_handle(multi, easy);
}

HttpRequest::Exchange::Outcome HttpRequest::Exchange::Result(CURLcode code, CURL* easy,
                                                             const QUrl& url) const {
    Outcome outcome;
    curl_easy_getinfo(easy, CURLINFO_HTTP_CONNECTCODE, &outcome.connectCode);
    const QString host = url.host();
    switch (Stop_) {
    case Stop::Cancelled:
        outcome.completion = Cancelled;
        outcome.error = StoppedText();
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
        outcome.error = QStringLiteral("Заголовок ответа сервера слишком велик (больше %1).")
                            .arg(qsFormatByteSize(static_cast<double>(MaxHeadSize)));
        return outcome;
    case Stop::BodyTooLarge:
        outcome.completion = TooLarge;
        outcome.error = QStringLiteral("Ответ сервера слишком велик (больше %1).")
                            .arg(qsFormatByteSize(static_cast<double>(Owner_.MaxResponseSize)));
        return outcome;
    case Stop::ReadFailed:
        outcome.completion = OtherFailure;
        outcome.error =
            QStringLiteral("Не удаётся прочитать отправляемый файл: он изменился или недоступен.");
        return outcome;
    case Stop::Unreadable:
        outcome.completion = OtherFailure;
        outcome.error = Unreadable();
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
            outcome.error = Unreadable();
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
        outcome.error = Unreadable();
        break;
    default:
        outcome.completion = OtherFailure;
        outcome.error = QStringLiteral("Обмен с сервером не удался (ошибка %1).").arg(static_cast<int>(code));
        break;
    }
    return outcome;
}

HttpRequest::HttpRequest(HttpSessions* sessions, QObject* parent)
    : QObject(parent)
    , Sessions_(sessions) {}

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

QString HttpRequest::MakeUserAgent(HttpSessions* sessions) {
    QString version = QCoreApplication::applicationVersion();
    if (version.isEmpty())
        version = QStringLiteral(SKELLION_VERSION);
    if (sessions)
        return sessions->UserAgent(version);
    return QStringLiteral("Skellion/%1 (%2; %3)")
        .arg(version, QSysInfo::prettyProductName(), QSysInfo::currentCpuArchitecture());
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

// The whole exchange of one Start: its requests one after the other, as redirects ask for them (curl
// answers a proxy's request for a login within one request).
class HttpRequest::Transfer {
public:
    Transfer(HttpRequest& owner, IHTTPRequestCallback* callback)
        : Owner_(owner)
        , Callback_(callback) {
        Started_.start();
        Watchdog_.setSingleShot(true);
        QObject::connect(&Watchdog_, &QTimer::timeout, &Watchdog_, [this] { Moved(); });
    }
    ~Transfer() {
        if (!Session_)
            return;
        if (Attached_)
            curl_multi_remove_handle(Session_->multi, Session_->easy);
        curl_easy_reset(Session_->easy);
        if (HttpSessions* sessions = Owner_.Sessions_)
            sessions->Give(std::move(Session_));
    }
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    // Launches the first request; false, with the completion and its description set, when the message
    // cannot be sent.
    bool Begin(const HttpMessage& message);
    // True when the transfer ended at once; false when it ends in the turn of curl that runs.
    bool Abort();
    bool HasEnded() const { return Ended_; }

private:
    bool Fail(qint32 completion, const QString& error) {
        Owner_.Completion_ = completion;
        Owner_.Error_ = error;
        Ended_ = true;
        return false;
    }
    void Launch();
    // From the session and the watchdog: the connection moved, or its time may be up.
    void Moved();
    void ExchangeEnded(CURLcode code);
    void Finish();
    void Arm();

    HttpRequest& Owner_;
    IHTTPRequestCallback* Callback_;
    QElapsedTimer Started_;
    QTimer Watchdog_; // the silence and the deadline
    std::unique_ptr<HttpSessions::Session> Session_;
    bool Attached_ = false; // the easy handle is in the multi handle
    bool Busy_ = false;     // a turn runs: an abort waits for its end
    bool Ended_ = false;

    QUrl Url_;
    QUrl Origin_;
    QByteArray Verb_;
    long Version_ = CURL_HTTP_VERSION_1_1;
    qint32 Timeout_ = 0;
    QByteArrayList Fields_;
    QByteArray Authority_;
    QByteArray ProxyAddress_;
    bool ProxyLogin_ = false;
    QByteArray ProxyUser_;
    QByteArray ProxyPassword_;
    bool SameOriginOnly_ = false;
    bool Bodyless_ = false;
    bool Used_ = false; // a session comes from the pool with its options reset
    int Redirects_ = 0;
    std::optional<BodyReader> Body_;
    std::optional<BodyReader> None_; // the body after a redirect that drops it
    std::unique_ptr<Exchange> Exchange_;
};

bool HttpRequest::Transfer::Begin(const HttpMessage& message) {
    HttpRequest& owner = Owner_;
    const QString& Host = message.Host;
    const quint16 Port = message.Port;
    const QString& Path = message.Path;
    const QString& scheme = owner.Scheme;
    const ParsedAddress& parsed = owner.Parsed_;
    QUrl url;
    if (!parsed.url.isEmpty() && scheme == parsed.scheme && Host == parsed.host && Port == parsed.port &&
        Path == parsed.path) {
        url = parsed.url;
    } else {
        url.setScheme(scheme);
        url.setHost(Host);
        if (Port != DefaultPort(scheme))
            url.setPort(Port);
        QString path = Path.section(QLatin1Char('#'), 0, 0);
        const qsizetype question = path.indexOf(QLatin1Char('?'));
        if (question >= 0) {
            url.setQuery(path.mid(question + 1), QUrl::TolerantMode);
            path.truncate(question);
        }
        url.setPath(path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path, QUrl::TolerantMode);
    }
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return Fail(
            OtherFailure,
            QStringLiteral("Адрес \"%1\" не начинается с http или https.").arg(url.toDisplayString()));
    if (Host.isEmpty() || !url.isValid())
        return Fail(HostNotFound, QStringLiteral("Неверный адрес: \"%1\".").arg(url.toDisplayString()));
    bool knownVersion = false;
    Version_ = CurlVersion(message.Version, knownVersion);
    if (!knownVersion)
        return Fail(OtherFailure, QStringLiteral("Неизвестная версия HTTP: \"%1\".").arg(message.Version));

    Body_.emplace(message.Body);
    QString error;
    if (!Body_->Open(error))
        return Fail(OtherFailure, error);

    // Exactly these headers go out besides Host and Content-Length; curl's own Accept and Expect stay out.
    if (!message.UserAgent.isEmpty())
        Fields_.append("User-Agent: " + WithoutLineBreaks(message.UserAgent.toUtf8()));
    if (!message.Referer.isEmpty())
        Fields_.append("Referer: " + WithoutLineBreaks(message.Referer.toUtf8()));
    if (!owner.Cookie.isEmpty())
        Fields_.append("Cookie: " + CookieBytes(owner.Cookie));
    bool accept = false;
    bool expect = false;
    bool type = false;
    for (const auto& [name, value] : HeaderLines(message.Headers.toUtf8())) {
        const QByteArray lower = name.toLower();
        if (!IsToken(name) || lower == "host" || lower == "content-length" || lower == "transfer-encoding")
            continue;
        accept = accept || lower == "accept";
        expect = expect || lower == "expect";
        type = type || lower == "content-type";
        Fields_.append(name + (value.isEmpty() ? QByteArray(";") : ": " + value));
    }
    if (!accept)
        Fields_.append("Accept:");
    if (!expect)
        Fields_.append("Expect:");
    // Without a type of the caller's, curl would name a form for a POST or a PUT, even of an empty body.
    if (!type)
        Fields_.append("Content-Type:");

    if (const HttpSessions* sessions = owner.Sessions_)
        Authority_ = sessions->authority_;
    const ProxySettings* proxy = owner.Proxy_.get();
    ProxyAddress_ = ProxyAddress(proxy);
    ProxyLogin_ = proxy && !ProxyAddress_.isEmpty() && !proxy->UserName.isEmpty();
    if (ProxyLogin_) {
        ProxyUser_ = proxy->UserName.toUtf8();
        ProxyPassword_ = proxy->Password.toUtf8();
    }

    Url_ = url;
    Origin_ = url;
    Verb_ = message.Verb.toUpper().toLatin1();
    Timeout_ = message.Timeout;
    SameOriginOnly_ = !owner.Cookie.isEmpty();
    Session_ = owner.Sessions_ ? owner.Sessions_->Take() : std::make_unique<HttpSessions::Session>();
    Session_->Moved = [this] { Moved(); };
    Launch();
    return true;
}

void HttpRequest::Transfer::Launch() {
    CURL* easy = Session_->easy;
    if (Bodyless_ && !None_) {
        QString error;
        None_.emplace(RequestBody());
        None_->Open(error);
    }
    BodyReader& sent = Bodyless_ ? *None_ : *Body_;
    if (std::exchange(Used_, true))
        curl_easy_reset(easy);
    const QByteArray address = Url_.toEncoded(QUrl::RemoveFragment | QUrl::RemoveUserInfo);
    curl_easy_setopt(easy, CURLOPT_URL, address.constData());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, Version_);
    curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(easy, CURLOPT_UPLOAD_BUFFERSIZE, UploadBuffer);
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, DownloadPiece);
    if (Timeout_ > 0)
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(Timeout_));
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_PROXY_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_PROXY_SSL_VERIFYHOST, 2L);
    if (!Authority_.isEmpty()) {
        curl_blob blob{Authority_.data(), static_cast<size_t>(Authority_.size()), CURL_BLOB_NOCOPY};
        curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
        curl_easy_setopt(easy, CURLOPT_PROXY_CAINFO_BLOB, &blob);
    }
    if (!ProxyAddress_.isNull())
        curl_easy_setopt(easy, CURLOPT_PROXY, ProxyAddress_.constData());
    if (ProxyLogin_) {
        curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, ProxyUser_.constData());
        curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, ProxyPassword_.constData());
        // More than one method: curl sends the first request without the password and answers the
        // proxy's 407 in the one form it asks for, so Basic goes only to a proxy that asks for Basic.
        curl_easy_setopt(easy, CURLOPT_PROXYAUTH, CURLAUTH_BASIC | CURLAUTH_DIGEST | CURLAUTH_NTLM);
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, Session_->HeaderListOf(Fields_));

    if (Verb_ == "HEAD") {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (sent.Size() > 0 || Verb_ == "POST" || Verb_ == "PUT") {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(sent.Size()));
        if (Verb_ != "POST")
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, Verb_.constData());
    } else if (Verb_ != "GET") {
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, Verb_.constData());
    }

    Owner_.Body_.clear();
    Owner_.Headers_.clear();
    Owner_.StatusLine_.clear();
    Owner_.Reason_.clear();
    Owner_.HeaderStatus_ = 0;
    Exchange_ =
        std::make_unique<Exchange>(Owner_, Callback_, sent, Timeout_, Started_, !ProxyAddress_.isEmpty());
    Exchange_->Begin(easy, Session_->multi);
    Attached_ = true;
    Arm();
}

void HttpRequest::Transfer::Arm() {
    // The watchdog fires no later than the limit, and looks again when progress moved the limit on.
    if (Watchdog_.isActive())
        return;
    const qint64 left = Exchange_->MillisecondsLeft();
    if (left >= 0)
        Watchdog_.start(static_cast<int>(std::min<qint64>(left + 1, INT_MAX)));
}

void HttpRequest::Transfer::Moved() {
    // Busy: a callback runs a loop of its own, in which curl cannot be asked again.
    if (Ended_ || !Attached_ || Busy_)
        return;
    Busy_ = true;
    // What one turn received is one block: an answer that comes in at once costs one event.
    const bool goOn = Exchange_->Deliver();
    std::optional<CURLcode> code;
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(Session_->multi, &left)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == Session_->easy)
            code = message->data.result;
    }
    if (!code && (!goOn || !Exchange_->Waited()))
        code = CURLE_ABORTED_BY_CALLBACK;
    if (code)
        ExchangeEnded(*code);
    else
        Arm();
    Busy_ = false;
    if (Ended_)
        QMetaObject::invokeMethod(&Owner_, &HttpRequest::Conclude, Qt::QueuedConnection);
}

bool HttpRequest::Transfer::Abort() {
    if (Ended_)
        return true;
    Exchange_->Cancel();
    if (Busy_ || Session_->Acting())
        return false;
    ExchangeEnded(CURLE_ABORTED_BY_CALLBACK);
    return true;
}

void HttpRequest::Transfer::ExchangeEnded(CURLcode code) {
    HttpRequest& owner = Owner_;
    Watchdog_.stop();
    const Exchange::Outcome outcome = Exchange_->Result(code, Session_->easy, Url_);
    owner.Completion_ = outcome.completion;
    owner.Error_ = outcome.error;
    if (owner.Completion_ == Completed) {
        long status = 0;
        curl_easy_getinfo(Session_->easy, CURLINFO_RESPONSE_CODE, &status);
        owner.HeaderStatus_ = static_cast<qint32>(status);
    }
    // Interim answers only, or a final status outside the statuses there are: no answer was read.
    const bool interimOnly =
        owner.Completion_ == ConnectionLost && owner.HeaderStatus_ >= 100 && owner.HeaderStatus_ < 200;
    if (interimOnly ||
        (owner.Completion_ == Completed && (owner.HeaderStatus_ < 200 || owner.HeaderStatus_ > 599))) {
        owner.Completion_ = OtherFailure;
        owner.Error_ = Unreadable();
    }
    // A transfer taken off before its end takes its connection with it.
    curl_multi_remove_handle(Session_->multi, Session_->easy);
    Attached_ = false;
    if (owner.Completion_ != Completed)
        return Finish();

    const qint32 status = owner.HeaderStatus_;
    const bool redirect = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    if (!redirect)
        return Finish();
    QByteArray location;
    for (const auto& [name, value] : HeaderLines(owner.Headers_)) {
        if (name.compare("Location", Qt::CaseInsensitive) == 0)
            location = value;
    }
    if (location.isEmpty())
        return Finish();
    const QUrl next = Url_.resolved(QUrl::fromEncoded(location));
    const bool sameOrigin =
        next.scheme() == Origin_.scheme() && next.host() == Origin_.host() &&
        next.port(DefaultPort(next.scheme())) == Origin_.port(DefaultPort(Origin_.scheme()));
    const bool lessSafe = Url_.scheme() == QLatin1String("https") && next.scheme() != QLatin1String("https");
    if (!next.isValid() || next.host().isEmpty() ||
        (next.scheme() != QLatin1String("http") && next.scheme() != QLatin1String("https")) || lessSafe ||
        (SameOriginOnly_ && !sameOrigin) || Redirects_ >= MaxRedirects) {
        // A cookie never follows a redirect to another origin.
        owner.Completion_ = OtherFailure;
        owner.Error_ = QStringLiteral("Перенаправление на \"%1\" не выполнено.").arg(next.toDisplayString());
        return Finish();
    }
    if (status == 303 || ((status == 301 || status == 302) && Verb_ == "POST")) {
        Verb_ = "GET";
        Bodyless_ = true;
    }
    Url_ = next;
    ++Redirects_;
    Launch();
}

void HttpRequest::Transfer::Finish() {
    HttpRequest& owner = Owner_;
    owner.ResponseUrl_ = QString::fromLatin1(Url_.toEncoded(QUrl::RemoveFragment | QUrl::RemoveUserInfo));
    if (owner.Completion_ == Completed) {
        owner.Status_ = owner.HeaderStatus_;
        if (owner.Status_ < 200 || owner.Status_ > 299)
            owner.Error_ =
                QStringLiteral("HTTP %1 %2").arg(owner.Status_).arg(QString::fromLatin1(owner.Reason_));
    }
    Ended_ = true;
}

void HttpRequest::Start(const HttpMessage& Message, IHTTPRequestCallback* Callback) {
    if (IsRunning())
        return;
    Conclude(); // the end of an exchange that was not told yet
    Completion_ = Completed;
    Status_ = 0;
    HeaderStatus_ = 0;
    StatusLine_.clear();
    Reason_.clear();
    Headers_.clear();
    Body_.clear();
    Error_.clear();
    ResponseUrl_.clear();
    Transfer_ = std::make_unique<Transfer>(*this, Callback);
    if (!Transfer_->Begin(Message))
        QMetaObject::invokeMethod(this, &HttpRequest::Conclude, Qt::QueuedConnection);
}

void HttpRequest::abort() {
    if (IsRunning() && Transfer_->Abort())
        Conclude();
}

bool HttpRequest::IsRunning() const {
    return Transfer_ && !Transfer_->HasEnded();
}

void HttpRequest::Conclude() {
    if (!Transfer_ || !Transfer_->HasEnded())
        return;
    Transfer_.reset();
    Q_EMIT finished(Completion_);
}

qint32 HttpRequest::Send(const HttpMessage& Message, IHTTPRequestCallback* Callback,
                         const StopRequest* Stop) {
    EventWait wait(Stop);
    const QMetaObject::Connection ended =
        connect(this, &HttpRequest::finished, this, [&wait] { wait.Finish(); });
    Start(Message, Callback);
    if (wait.Run() == EventWait::End::Stopped)
        abort();
    disconnect(ended);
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

QString HttpRequest::StoppedText() {
    return QStringLiteral("Передача остановлена пользователем.");
}

QString HttpRequest::ExtractCookie(const QByteArray& Headers) {
    std::vector<std::pair<QByteArray, QByteArray>> cookies;
    for (const SetCookieLine& line : SetCookieLines(Headers)) {
        if (line.kind == SetCookieLine::Kind::Other)
            continue;
        const QByteArray& value = line.value;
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

} // namespace outside
