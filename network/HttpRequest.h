// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "network/HttpMessage.h"
#include "network/HttpSessions.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtGlobal>

#include <memory>

namespace outside {

class ProxySettings;
class StopRequest;

// Progress of a running request, block by block. Setting Cancel to true stops the exchange at once.
class IHTTPRequestCallback {
public:
    virtual ~IHTTPRequestCallback() = default;
    // Block: the part of the body handed to the connection since the last call (valid during the call
    // only): 64 KB at first, growing up to 512 KB while the connection takes each block at once.
    // TotalBytes is the whole body's size.
    virtual void BlockSent(const QByteArray& Block, qint64 SentBytes, qint64 TotalBytes, bool& Cancel) = 0;
    // Block: the bytes of the answer's body received since the last call; ReceivedBytes counts them all
    // so far; TotalBytes is the announced length, 0 when the host gave none. RemoveBlock is always empty:
    // the whole answer stays in ResponseBody.
    virtual void BlockReceived(const QByteArray& Block, const QByteArray& RemoveBlock, qint64 ReceivedBytes,
                               qint64 TotalBytes, bool& Cancel) = 0;
};

// One HTTP exchange on libcurl, driven by the event loop of the thread that starts it: Start returns at
// once and finished() comes when the exchange ends; Send waits for it. A request given sessions keeps
// its connection alive in them for later requests of the same sessions; one without them opens its own
// and closes it at the end. Only http and https; a host's certificate is always
// checked against the system's authorities. Redirects are followed by the request itself: at most 10,
// never from https to http, and with a cookie only within the origin it was given for.
class HttpRequest : public QObject {
    Q_OBJECT
public:
    enum Completion : qint32 {
        Completed = 0, // an answer came in whole, whatever its status
        ConnectionRefused = 1,
        HostNotFound = 2,
        TimedOut = 3,
        ConnectionLost = 4,
        ProxyFailed = 5,
        SecureChannelFailed = 6,
        OtherFailure = 7,
        TooLarge = 8, // the header block beyond 64 KB or the body beyond MaxResponseSize
        Cancelled = 9 // through the callback, abort() or a stop
    };

    // sessions, when given, outlive the request.
    explicit HttpRequest(HttpSessions* sessions = nullptr, QObject* parent = nullptr);
    ~HttpRequest() override;

    // A null proxy object, or one set to none, sends directly.
    void SetProxy(const std::shared_ptr<ProxySettings>& proxy);

    // Splits an absolute http or https address. Scheme becomes the one that the request uses afterwards.
    // Path keeps the query, percent-encoded; a missing path is "/". False when address is not such an
    // address.
    bool ParseUrl(const QString& address, QString& Host, quint16& Port, QString& Path);
    // "http" unless ParseUrl has seen an https address.
    QString Scheme = QStringLiteral("http");

    // With sessions, of the parts that they keep; the same text either way.
    static QString MakeUserAgent(HttpSessions* sessions = nullptr);

    // Sent as the Cookie header, one byte per character as ExtractCookie gives it; an empty cookie sends
    // no Cookie header.
    QString Cookie;
    // Bytes of an answer's body at most; 0 for no limit.
    qint64 MaxResponseSize = 0;
    // Milliseconds for the whole exchange, redirects included; 0 for no limit.
    qint32 Deadline = 0;

    // Begins the exchange and returns at once; the callback, when given, hears of every block.
    // finished() comes from the thread's event loop, also for a request that fails before it goes out.
    // A request that runs is not started again.
    void Start(const HttpMessage& Message, IHTTPRequestCallback* Callback = nullptr);
    // Ends a running exchange as Cancelled at once; nothing when none runs.
    void abort();
    bool IsRunning() const;

    // Start, then a wait for the end, the thread's events running meanwhile; a stop aborts the request.
    // Answers CompletionCode.
    qint32 Send(const HttpMessage& Message, IHTTPRequestCallback* Callback,
                const StopRequest* Stop = nullptr);

    // True when the exchange did not complete, or its answer's status is 400 or more.
    bool Failed() const;
    qint32 CompletionCode() const { return Completion_; }
    // The status of a complete answer; 0 when none came.
    qint32 StatusCode() const { return Status_; }
    const QByteArray& ResponseBody() const { return Body_; }
    // The status line and the header lines, each ended by CR LF, then an empty line.
    QByteArray ResponseHeaderText() const;
    // The header lines only, each ended by CR LF.
    QByteArray ResponseHeaders() const;
    // The address that the last request of the exchange went to, after the redirects it followed;
    // empty when the exchange failed before it went out.
    const QString& ResponseUrl() const { return ResponseUrl_; }
    // A plain description of a failed exchange, or "HTTP {status} {reason}" of an answer whose status
    // is not 2xx; empty otherwise.
    QString ErrorText() const;
    // ErrorText of an exchange that a stop or a cancel ended; also the text of a stop between two.
    static QString StoppedText();

    // The name=value pairs of every Set-Cookie line of Headers, joined as a Cookie header carries them.
    static QString ExtractCookie(const QByteArray& Headers);

Q_SIGNALS:
    // As the callback's events, without Cancel (abort() stops). block is valid during the emission only.
    void blockSent(const QByteArray& block, qint64 sentBytes, qint64 totalBytes);
    void blockReceived(const QByteArray& block, qint64 receivedBytes, qint64 totalBytes);
    void finished(qint32 completion);

private:
    class Exchange;
    class Transfer;
    friend class Transfer;

    void Conclude();

    // The address that ParseUrl split last, as Start builds it of the parts that ParseUrl gave: a Send of
    // those parts takes it instead of building it again.
    struct ParsedAddress {
        QString scheme;
        QString host;
        quint16 port = 0;
        QString path;
        QUrl url;
    };
    ParsedAddress Parsed_;

    HttpSessions* const Sessions_;
    std::shared_ptr<ProxySettings> Proxy_;
    qint32 Completion_ = Completed;
    qint32 Status_ = 0;
    qint32 HeaderStatus_ = 0; // as the answer's header said, also when the answer broke off
    QByteArray StatusLine_;
    QByteArray Reason_;
    QByteArray Headers_;
    QByteArray Body_;
    QString Error_;
    QString ResponseUrl_;
    std::unique_ptr<Transfer> Transfer_; // while the exchange runs
};

} // namespace outside
