// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "network/RequestBody.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <QUrl>
#include <QtGlobal>

#include <memory>

namespace outside {

class ProxySettings;

// Progress of a running Send. Setting Cancel to true stops the exchange at once.
class IHTTPRequestCallback {
public:
    virtual ~IHTTPRequestCallback() = default;
    // Asked at least every 50 ms while Send waits, also when no byte moves: true ends the exchange
    // as cancelled.
    virtual bool StopRequested() { return false; }
    // Block: the part of the body handed to the connection since the last call (valid during the call
    // only). TotalBytes is the whole body's size.
    virtual void BlockSent(const QByteArray& Block, qint64 SentBytes, qint64 TotalBytes, bool& Cancel) = 0;
    // Block: the bytes of the answer's body received since the last call; ReceivedBytes counts them all
    // so far; TotalBytes is the announced length, 0 when the host gave none. RemoveBlock is always empty:
    // the whole answer stays in ResponseBody.
    virtual void BlockReceived(const QByteArray& Block, const QByteArray& RemoveBlock, qint64 ReceivedBytes,
                               qint64 TotalBytes, bool& Cancel) = 0;
};

// One HTTP exchange on libcurl, run synchronously on the calling thread, which meanwhile lets its
// pending events run at least every 50 ms. Connections are kept alive and reused by later requests of
// the same thread. Only http and https; a host's certificate is always checked against the system's
// authorities. Redirects are followed by the request itself: at most 10, never from https to http,
// and with a cookie only within the origin it was given for.
class HttpRequest {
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
        Cancelled = 9 // through the callback
    };

    HttpRequest();
    ~HttpRequest();
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    // A null proxy object, or one set to none, sends directly.
    void SetProxy(const std::shared_ptr<ProxySettings>& proxy);

    // Splits an absolute http or https address. Scheme becomes the one that Send uses afterwards.
    // Path keeps the query, percent-encoded; a missing path is "/". False when address is not such an
    // address.
    bool ParseUrl(const QString& address, QString& Host, quint16& Port, QString& Path);
    // "http" unless ParseUrl has seen an https address.
    QString Scheme = QStringLiteral("http");

    static QString MakeUserAgent();

    // Sent as the Cookie header, one byte per character as ExtractCookie gives it; an empty cookie sends
    // no Cookie header.
    QString Cookie;
    // Bytes of an answer's body at most; 0 for no limit.
    qint64 MaxResponseSize = 0;
    // Milliseconds for the whole of Send, redirects included; 0 for no limit.
    qint32 Deadline = 0;

    // Version: "HTTP/1.1" (also when empty), "HTTP/1.0" or "HTTP/2". Headers: header lines
    // "Name: value", each ended by CR LF. Timeout: milliseconds for the connection and the answer's
    // header block, and of silence afterwards, before the exchange is given up; 0 for none.
    // Answers CompletionCode.
    qint32 Send(const QString& Host, quint16 Port, const QString& Verb, const QString& Path,
                const QString& Version, const QString& Referer, const QString& Headers,
                const QByteArray& Body, qint32 Timeout, const QString& UserAgent,
                IHTTPRequestCallback* Callback);
    // The body as pieces sent one after the other (a form around a file, without joining them).
    qint32 Send(const QString& Host, quint16 Port, const QString& Verb, const QString& Path,
                const QString& Version, const QString& Referer, const QString& Headers,
                const QByteArrayList& Body, qint32 Timeout, const QString& UserAgent,
                IHTTPRequestCallback* Callback);
    // The body as pieces of bytes and files on disk (a form around a file that stays on disk).
    qint32 Send(const QString& Host, quint16 Port, const QString& Verb, const QString& Path,
                const QString& Version, const QString& Referer, const QString& Headers,
                const RequestBody& Body, qint32 Timeout, const QString& UserAgent,
                IHTTPRequestCallback* Callback);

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
    // A plain description of a failed exchange, or "HTTP {status} {reason}" of an answer whose status
    // is not 2xx; empty otherwise.
    QString ErrorText() const;

    // The name=value pairs of every Set-Cookie line of Headers, joined as a Cookie header carries them.
    static QString ExtractCookie(const QByteArray& Headers);

private:
    class Exchange;

    // The address that ParseUrl split last, as Send builds it of the parts that ParseUrl gave: a Send of
    // those parts takes it instead of building it again.
    struct ParsedAddress {
        QString scheme;
        QString host;
        quint16 port = 0;
        QString path;
        QUrl url;
    };
    ParsedAddress Parsed_;

    std::shared_ptr<ProxySettings> Proxy_;
    qint32 Completion_ = Completed;
    qint32 Status_ = 0;
    qint32 HeaderStatus_ = 0; // as the answer's header said, also when the answer broke off
    QByteArray StatusLine_;
    QByteArray Reason_;
    QByteArray Headers_;
    QByteArray Body_;
    QString Error_;
};

} // namespace outside
