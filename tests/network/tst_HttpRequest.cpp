// SPDX-License-Identifier: GPL-3.0-or-later
#include "network/HttpRequest.h"
#include "network/HttpSessions.h"
#include "network/ProxySettings.h"
#include "tests/support/HostStandIn.h"
#include "tests/support/TestMain.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QSysInfo>
#include <QTcpServer>

#include <functional>
#include <memory>
#include <vector>

using outside::HttpRequest;
using skellion::test::HostStandIn;

namespace {

// Records every progress call; may cancel at a chosen call.
class Progress : public outside::IHTTPRequestCallback {
public:
    struct Received {
        QByteArray block;
        qint64 received;
        qint64 total;
    };
    QList<Received> received;
    QList<std::pair<qint64, qint64>> sent;
    QByteArray sentBytes;
    int cancelAtReceived = -1; // index of the call that cancels
    int cancelAtSent = -1;

    void BlockSent(const QByteArray& Block, qint64 SentBytes, qint64 TotalBytes, bool& Cancel) override {
        sentBytes += Block;
        sent.append({SentBytes, TotalBytes});
        Cancel = sent.size() - 1 == cancelAtSent;
    }
    void BlockReceived(const QByteArray& Block, const QByteArray& RemoveBlock, qint64 ReceivedBytes,
                       qint64 TotalBytes, bool& Cancel) override {
        QVERIFY(RemoveBlock.isEmpty());
        // The block is valid during the call only: kept, it is copied.
        received.append({QByteArray(Block.constData(), Block.size()), ReceivedBytes, TotalBytes});
        Cancel = received.size() - 1 == cancelAtReceived;
    }
    QByteArray ReceivedBytes() const {
        QByteArray all;
        for (const Received& r : received)
            all += r.block;
        return all;
    }
};

QByteArray AllBytes() {
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    return bytes;
}

qint32 Get(HttpRequest& request, const HostStandIn& host, const QString& path,
           outside::IHTTPRequestCallback* callback = nullptr, qint32 timeout = 5000) {
    return request.Send(
        {.Host = QStringLiteral("127.0.0.1"), .Port = host.Port(), .Path = path, .Timeout = timeout},
        callback);
}

qint32 Post(HttpRequest& request, const HostStandIn& host, const QString& path, const QByteArray& body,
            outside::IHTTPRequestCallback* callback = nullptr) {
    return request.Send({.Host = QStringLiteral("127.0.0.1"),
                         .Port = host.Port(),
                         .Verb = QStringLiteral("POST"),
                         .Path = path,
                         .Headers = QStringLiteral("Content-Type: application/octet-stream\r\n"),
                         .Body = body,
                         .Timeout = 5000},
                        callback);
}

} // namespace

class tst_HttpRequest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sendsExactlyTheNamedHeaders() {
        HostStandIn host;
        QVERIFY(host.Listen());
        host.SetDefault("/auth.php", HostStandIn::Ok("OK"));
        HttpRequest request;
        request.Cookie = QStringLiteral("sid=abc; lang=ru");
        const qint32 result =
            request.Send({.Host = QStringLiteral("127.0.0.1"),
                          .Port = host.Port(),
                          .Verb = QStringLiteral("POST"),
                          .Path = QStringLiteral("/auth.php"),
                          .Referer = QStringLiteral("http://my.example/registration/index.php?error=7"),
                          .Headers = QStringLiteral("Content-Type: application/x-www-form-urlencoded\r\n"),
                          .Body = QByteArray("a=1"),
                          .Timeout = 5000,
                          .UserAgent = QStringLiteral("Skellion/test")},
                         nullptr);
        QCOMPARE(result, 0);
        QVERIFY(!request.Failed());
        const auto requests = host.Requests();
        QCOMPARE(requests.size(), 1);
        const HostStandIn::Request& got = requests.first();
        QCOMPARE(got.method, QByteArray("POST"));
        QCOMPARE(got.target, QByteArray("/auth.php"));
        QCOMPARE(got.version, QByteArray("HTTP/1.1"));
        QCOMPARE(got.Header("Referer"), QByteArray("http://my.example/registration/index.php?error=7"));
        QCOMPARE(got.Header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        QCOMPARE(got.Header("Cookie"), QByteArray("sid=abc; lang=ru"));
        QCOMPARE(got.Header("User-Agent"), QByteArray("Skellion/test"));
        QCOMPARE(got.Header("Host"), QStringLiteral("127.0.0.1:%1").arg(host.Port()).toLatin1());
        QCOMPARE(got.body, QByteArray("a=1"));
        QStringList names;
        for (const auto& header : got.headers)
            names.append(QString::fromLatin1(header.first).toLower());
        names.sort();
        QCOMPARE(names, (QStringList{QStringLiteral("content-length"), QStringLiteral("content-type"),
                                     QStringLiteral("cookie"), QStringLiteral("host"),
                                     QStringLiteral("referer"), QStringLiteral("user-agent")}));
    }

    void emptyBodyGoesWithoutAType_data() {
        QTest::addColumn<QString>("verb");
        QTest::newRow("POST") << QStringLiteral("POST");
        QTest::newRow("PUT") << QStringLiteral("PUT");
        QTest::newRow("PATCH") << QStringLiteral("PATCH");
    }

    void emptyBodyGoesWithoutAType() {
        QFETCH(QString, verb);
        HostStandIn host;
        QVERIFY(host.Listen());
        host.SetDefault("/up", HostStandIn::Ok("OK"));
        HttpRequest request;
        QCOMPARE(request.Send({.Host = QStringLiteral("127.0.0.1"),
                               .Port = host.Port(),
                               .Verb = verb,
                               .Path = QStringLiteral("/up"),
                               .Timeout = 5000,
                               .UserAgent = QStringLiteral("Skellion/test")},
                              nullptr),
                 0);
        QVERIFY(!request.Failed());
        const auto requests = host.Requests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].method, verb.toLatin1());
        QStringList names;
        for (const auto& header : requests[0].headers)
            names.append(QString::fromLatin1(header.first).toLower());
        QVERIFY2(!names.contains(QStringLiteral("content-type")), qPrintable(names.join(u' ')));
    }

    void cookieIsExactlyTheOneSet() {
        // A Set-Cookie of an answer must not make its way into the next request.
        HostStandIn host;
        QVERIFY(host.Listen());
        HostStandIn::Answer withCookie = HostStandIn::Ok("x");
        withCookie.With("Set-Cookie", "jar=1; Path=/");
        host.SetDefault("/a", withCookie);
        // On one connection, taken again from the sessions.
        outside::HttpSessions sessions;
        HttpRequest first(&sessions);
        first.Cookie = QStringLiteral("mine=1");
        Get(first, host, QStringLiteral("/a"));
        HttpRequest second(&sessions);
        second.Cookie = QStringLiteral("mine=2");
        Get(second, host, QStringLiteral("/a"));
        HttpRequest third(&sessions);
        Get(third, host, QStringLiteral("/a"));
        const auto requests = host.Requests();
        QCOMPARE(requests.size(), 3);
        QCOMPARE(requests[0].Header("Cookie"), QByteArray("mine=1"));
        QCOMPARE(requests[1].Header("Cookie"), QByteArray("mine=2"));
        QVERIFY(!requests[2].HasHeader("Cookie"));
        QVERIFY(!requests[2].HasHeader("Referer"));
    }

    void answerStatus_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("failed");
        QTest::newRow("200 accepted") << 200 << false;
        QTest::newRow("204 no content") << 204 << false;
        QTest::newRow("304 not modified") << 304 << false;
        QTest::newRow("399 below the limit") << 399 << false;
        QTest::newRow("400 bad request") << 400 << true;
        QTest::newRow("401 unauthorized") << 401 << true;
        QTest::newRow("404 not found") << 404 << true;
        QTest::newRow("500 server error") << 500 << true;
        QTest::newRow("503 unavailable") << 503 << true;
    }
    void answerStatus() {
        QFETCH(int, status);
        QFETCH(bool, failed);
        HostStandIn host;
        QVERIFY(host.Listen());
        host.SetFallback(
            HostStandIn::Status(status, status == 204 || status == 304 ? QByteArray() : QByteArray("body")));
        HttpRequest request;
        QCOMPARE(Get(request, host, QStringLiteral("/x")), qint32(HttpRequest::Completed));
        QCOMPARE(request.CompletionCode(), qint32(HttpRequest::Completed));
        QCOMPARE(request.StatusCode(), status);
        QCOMPARE(request.Failed(), failed);
        QCOMPARE(request.ErrorText().isEmpty(), status < 300);
        QVERIFY(request.ResponseHeaderText().startsWith(
            QByteArray("HTTP/1.1 " + QByteArray::number(status) + ' ')));
        QCOMPARE(request.ResponseBody(), status == 204 || status == 304 ? QByteArray() : QByteArray("body"));
    }

    void bodyBytesAndHeadersAsReceived() {
        HostStandIn host;
        QVERIFY(host.Listen());
        HostStandIn::Answer answer = HostStandIn::Ok(AllBytes() + AllBytes(), "application/octet-stream");
        answer.With("Set-Cookie", "a=1; Path=/");
        answer.With("Set-Cookie", "b=2; HttpOnly");
        host.SetDefault("/bin", answer);
        HttpRequest request;
        QCOMPARE(Get(request, host, QStringLiteral("/bin")), 0);
        QCOMPARE(request.ResponseBody(), AllBytes() + AllBytes());
        const QByteArray text = request.ResponseHeaderText();
        QVERIFY(text.startsWith("HTTP/1.1 200 OK\r\n"));
        QVERIFY(text.endsWith("\r\n\r\n"));
        QVERIFY(text.contains("Set-Cookie: a=1; Path=/\r\n"));
        QVERIFY(text.contains("Set-Cookie: b=2; HttpOnly\r\n"));
        QVERIFY(!request.ResponseHeaders().startsWith("HTTP/"));
        QCOMPARE(HttpRequest::ExtractCookie(request.ResponseHeaders()), QStringLiteral("a=1; b=2"));
    }

    void receivedProgress_data() {
        QTest::addColumn<int>("framing"); // 0 length, 1 chunked, 2 until the connection closes
        QTest::addColumn<qint64>("total");
        QTest::newRow("with a length") << 0 << qint64(40000);
        QTest::newRow("chunked, no length") << 1 << qint64(0);
        QTest::newRow("until the connection closes") << 2 << qint64(0);
    }
    void receivedProgress() {
        QFETCH(int, framing);
        QFETCH(qint64, total);
        HostStandIn host;
        QVERIFY(host.Listen());
        QByteArray body(40000, 'p');
        for (int i = 0; i < body.size(); i += 97)
            body[i] = static_cast<char>(i % 251);
        HostStandIn::Answer answer = HostStandIn::Ok(body, "image/jpeg");
        answer.pieces = 4;
        answer.pieceDelayMs = 20;
        answer.chunked = framing == 1;
        answer.noLength = framing == 2;
        host.SetDefault("/p.jpg", answer);
        Progress progress;
        HttpRequest request;
        QCOMPARE(Get(request, host, QStringLiteral("/p.jpg"), &progress), 0);
        QCOMPARE(request.ResponseBody(), body);
        QVERIFY(progress.received.size() >= 4);
        QCOMPARE(progress.ReceivedBytes(), body);
        qint64 sum = 0;
        for (const Progress::Received& r : progress.received) {
            QVERIFY(!r.block.isEmpty());
            sum += r.block.size();
            QCOMPARE(r.received, sum);
            QCOMPARE(r.total, total);
        }
    }

    void sentProgressCoversTheBody() {
        HostStandIn host;
        QVERIFY(host.Listen());
        host.SetFallback(HostStandIn::Ok("done"));
        QByteArray body(3 * 1024 * 1024, 'u');
        body.replace(0, 256, AllBytes());
        Progress progress;
        HttpRequest request;
        QCOMPARE(Post(request, host, QStringLiteral("/index.php"), body, &progress), 0);
        QVERIFY(!progress.sent.isEmpty());
        QCOMPARE(progress.sentBytes, body);
        QCOMPARE(progress.sent.last().first, body.size());
        QCOMPARE(progress.sent.last().second, body.size());
        QCOMPARE(host.Requests().first().body, body);
    }

    void sentProgressComesInBoundedBlocks() {
        // However large the pieces grow on a fast connection, the progress moves at least every 512 KB.
        HostStandIn host;
        QVERIFY(host.Listen());
        host.SetFallback(HostStandIn::Ok("done"));
        const QByteArray body = AllBytes().repeated(8 * 4096);
        Progress progress;
        HttpRequest request;
        QCOMPARE(Post(request, host, QStringLiteral("/index.php"), body, &progress), 0);
        QCOMPARE(progress.sentBytes, body);
        qint64 before = 0;
        for (const auto& [sentBytes, totalBytes] : progress.sent) {
            QVERIFY(sentBytes > before);
            QVERIFY(sentBytes - before <= 512 * 1024);
            QCOMPARE(totalBytes, body.size());
            before = sentBytes;
        }
        QCOMPARE(before, body.size());
        QCOMPARE(host.Requests().first().body, body);
    }

    void cancelFromTheCallback_data() {
        QTest::addColumn<bool>("whileSending");
        QTest::addColumn<int>("at"); // the call that cancels
        QTest::newRow("while receiving") << false << 0;
        QTest::newRow("while sending") << true << 0;
        QTest::newRow("while sending, pieces grown") << true << 5;
    }
    void cancelFromTheCallback() {
        QFETCH(bool, whileSending);
        QFETCH(int, at);
        HostStandIn host;
        QVERIFY(host.Listen());
        HostStandIn::Answer answer = HostStandIn::Ok(QByteArray(10000, 'c'));
        answer.pieces = 5;
        answer.pieceDelayMs = 1000; // never reached: the cancel ends the exchange at once
        host.SetFallback(answer);
        Progress progress;
        progress.cancelAtReceived = whileSending ? -1 : at;
        progress.cancelAtSent = whileSending ? at : -1;
        HttpRequest request;
        QElapsedTimer clock;
        clock.start();
        const qint32 result =
            whileSending ? Post(request, host, QStringLiteral("/up"), QByteArray(4 << 20, 's'), &progress)
                         : Get(request, host, QStringLiteral("/down"), &progress);
        QCOMPARE(result, qint32(HttpRequest::Cancelled));
        QCOMPARE(request.CompletionCode(), 9);
        QVERIFY(request.Failed());
        QCOMPARE(request.StatusCode(), 0);
        QVERIFY(clock.elapsed() < 1000);
        if (whileSending) {
            // The exchange ends at the block that cancels: no later block is read, and the host never
            // gets the whole body.
            QCOMPARE(progress.sent.size(), at + 1);
            QVERIFY(host.Requests().isEmpty());
        } else {
            QCOMPARE(progress.received.size(), at + 1);
        }
    }

    void timeoutEndsTheExchange() {
        HostStandIn host;
        QVERIFY(host.Listen());
        HostStandIn::Answer late = HostStandIn::Ok("late");
        late.delayMs = 3000;
        host.SetFallback(late);
        HttpRequest request;
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(Get(request, host, QStringLiteral("/slow"), nullptr, 300), qint32(HttpRequest::TimedOut));
        QVERIFY(clock.elapsed() < 2500);
        QVERIFY(request.Failed());
        QCOMPARE(request.StatusCode(), 0);
        QVERIFY(!request.ErrorText().isEmpty());
    }

    void refusedConnection() {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 port = probe.serverPort();
        probe.close();
        HttpRequest request;
        const qint32 result = request.Send(
            {.Host = QStringLiteral("127.0.0.1"), .Port = port, .Path = QStringLiteral("/"), .Timeout = 2000},
            nullptr);
        QCOMPARE(result, qint32(HttpRequest::ConnectionRefused));
        QVERIFY(request.Failed());
        QCOMPARE(request.StatusCode(), 0);
        QVERIFY(!request.ErrorText().isEmpty());
    }

    void cutConnection_data() {
        QTest::addColumn<int>("cut");
        QTest::newRow("closed before the answer") << int(HostStandIn::Answer::Cut::BeforeAnswer);
        QTest::newRow("closed in the body") << int(HostStandIn::Answer::Cut::MidBody);
    }
    void cutConnection() {
        QFETCH(int, cut);
        HostStandIn host;
        QVERIFY(host.Listen());
        HostStandIn::Answer answer = HostStandIn::Status(503, QByteArray(1000, 'x'));
        answer.cut = static_cast<HostStandIn::Answer::Cut>(cut);
        host.SetFallback(answer);
        HttpRequest request;
        QVERIFY2(Get(request, host, QStringLiteral("/cut")) != 0,
                 qPrintable(QString::number(request.StatusCode()) + QLatin1Char(' ') +
                            QString::number(request.ResponseBody().size()) + request.ErrorText()));
        QVERIFY(request.Failed());
        QCOMPARE(request.StatusCode(), 0);
        QVERIFY(request.CompletionCode() != HttpRequest::Cancelled);
    }

    void signalsComeFromTheEventLoop() {
        // Without a wait: Start returns at once, and the progress and the end come as the loop runs.
        HostStandIn host;
        QVERIFY(host.Listen());
        HostStandIn::Answer pieces = HostStandIn::Ok(QByteArray(300000, 'd'), "application/octet-stream");
        pieces.pieces = 3;
        pieces.pieceDelayMs = 20;
        host.SetFallback(pieces);
        HttpRequest request;
        qint64 sent = 0;
        qint64 sentTotal = 0;
        qint64 received = 0;
        qint64 receivedTotal = 0;
        int blocks = 0;
        connect(&request, &HttpRequest::blockSent, this,
                [&](const QByteArray& block, qint64 done, qint64 total) {
                    sent += block.size();
                    QCOMPARE(done, sent);
                    sentTotal = total;
                });
        connect(&request, &HttpRequest::blockReceived, this,
                [&](const QByteArray& block, qint64 done, qint64 total) {
                    ++blocks;
                    received += block.size();
                    QCOMPARE(done, received);
                    receivedTotal = total;
                });
        QSignalSpy finished(&request, &HttpRequest::finished);
        request.Start({.Host = QStringLiteral("127.0.0.1"),
                       .Port = host.Port(),
                       .Verb = QStringLiteral("POST"),
                       .Path = QStringLiteral("/async"),
                       .Body = QByteArray(100000, 'u'),
                       .Timeout = 5000});
        QVERIFY(request.IsRunning());
        QCOMPARE(finished.size(), 0);
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toInt(), int(HttpRequest::Completed));
        QVERIFY(!request.IsRunning());
        QCOMPARE(sent, qint64(100000));
        QCOMPARE(sentTotal, qint64(100000));
        QCOMPARE(received, qint64(300000));
        QCOMPARE(receivedTotal, qint64(300000));
        QVERIFY(blocks >= 2);
        QCOMPARE(request.ResponseBody(), QByteArray(300000, 'd'));
        QCOMPARE(host.Requests().first().body, QByteArray(100000, 'u'));
    }

    void failureBeforeSendingComesFromTheEventLoop() {
        HttpRequest request;
        QSignalSpy finished(&request, &HttpRequest::finished);
        request.Start({.Host = QStringLiteral("127.0.0.1"), .Port = 9, .Version = QStringLiteral("HTTP/9")});
        QCOMPARE(finished.size(), 0);
        QVERIFY(finished.wait(5000));
        QCOMPARE(finished.first().first().toInt(), int(HttpRequest::OtherFailure));
        QCOMPARE(request.CompletionCode(), qint32(HttpRequest::OtherFailure));
    }

    void connectionIsReused() {
        HostStandIn host;
        QVERIFY(host.Listen());
        host.SetFallback(HostStandIn::Ok("thumb", "image/jpeg"));
        outside::HttpSessions sessions;
        for (int i = 0; i < 20; ++i) {
            HttpRequest request(&sessions);
            QCOMPARE(Get(request, host, QStringLiteral("/t%1.jpg").arg(i)), 0);
            QCOMPARE(request.ResponseBody(), QByteArray("thumb"));
        }
        QCOMPARE(host.RequestCount(), 20);
        QCOMPARE(host.ConnectionCount(), 1);
    }

    void redirects_data() {
        QTest::addColumn<bool>("elsewhere");
        QTest::addColumn<QString>("cookie");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("followed");
        QTest::addColumn<QByteArray>("method"); // of the request that follows
        QTest::newRow("another host, no cookie") << true << QString() << 302 << true << QByteArray("GET");
        QTest::newRow("another host, a cookie: not followed")
            << true << QStringLiteral("sid=secret") << 302 << false << QByteArray();
        QTest::newRow("same host, a cookie")
            << false << QStringLiteral("sid=secret") << 302 << true << QByteArray("GET");
        QTest::newRow("307 keeps the post") << false << QString() << 307 << true << QByteArray("POST");
    }
    void redirects() {
        QFETCH(bool, elsewhere);
        QFETCH(QString, cookie);
        QFETCH(int, status);
        QFETCH(bool, followed);
        QFETCH(QByteArray, method);
        HostStandIn other;
        QVERIFY(other.Listen());
        other.SetFallback(HostStandIn::Ok("moved here"));
        HostStandIn host;
        QVERIFY(host.Listen());
        host.SetDefault("/moved", HostStandIn::Ok("moved here"));
        HostStandIn::Answer redirect = HostStandIn::Status(status, "see elsewhere");
        redirect.With("Location",
                      elsewhere ? QStringLiteral("http://localhost:%1/moved").arg(other.Port()).toLatin1()
                                : QByteArray("moved"));
        host.SetDefault("/start", redirect);
        HttpRequest request;
        request.Cookie = cookie;
        Post(request, host, QStringLiteral("/start"), "form");
        HostStandIn& target = elsewhere ? other : host;
        const auto moved = target.RequestsFor("/moved");
        QCOMPARE(moved.size(), followed ? 1 : 0);
        QCOMPARE(request.Failed(), !followed);
        if (!followed)
            return;
        QCOMPARE(request.ResponseBody(), QByteArray("moved here"));
        QCOMPARE(moved.first().method, method);
        QCOMPARE(moved.first().body, method == "POST" ? QByteArray("form") : QByteArray());
        QCOMPARE(moved.first().Header("Cookie"), cookie.toLatin1());
    }

    void connectionClosedByTheHostWhileIdle() {
        HostStandIn host;
        QVERIFY(host.Listen());
        host.SetFallback(HostStandIn::Ok("fresh"));
        outside::HttpSessions sessions;
        HttpRequest first(&sessions);
        QCOMPARE(Get(first, host, QStringLiteral("/a")), 0);
        // Before the client has seen the close: the kept connection fails, the request goes on a new one.
        host.CloseConnections();
        HttpRequest second(&sessions);
        QCOMPARE(Post(second, host, QStringLiteral("/b"), "data"), 0);
        QCOMPARE(second.ResponseBody(), QByteArray("fresh"));
        QCOMPARE(host.ConnectionCount(), 2);
        QCOMPARE(host.RequestsFor("/b").size(), 1);
        QCOMPARE(host.RequestsFor("/b").first().body, QByteArray("data"));
    }

    void secureHostMustProveItself() {
        // A host whose certificate nobody vouches for (a fixture made for this test) is refused.
        QFile certificateFile(QStringLiteral(SKELLION_TEST_DATA "/upload/selfsigned.crt"));
        QFile keyFile(QStringLiteral(SKELLION_TEST_DATA "/upload/selfsigned.key"));
        QVERIFY(certificateFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly));
        if (!QSslSocket::supportsSsl())
            QSKIP("no TLS backend");
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(QSslCertificate(certificateFile.readAll()));
        configuration.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa));
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        QSslServer server;
        server.setSslConfiguration(configuration);
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        HttpRequest request;
        QString host;
        quint16 port = 0;
        QString path;
        QVERIFY(request.ParseUrl(QStringLiteral("https://127.0.0.1:%1/p.jpg").arg(server.serverPort()), host,
                                 port, path));
        QCOMPARE(request.Send({.Host = host, .Port = port, .Path = path, .Timeout = 5000}, nullptr),
                 qint32(HttpRequest::SecureChannelFailed));
        QVERIFY(request.Failed());
        QCOMPARE(request.StatusCode(), 0);
        QVERIFY(!request.ErrorText().isEmpty());
    }

    void closedConnectionsAreNotReused() {
        HostStandIn host;
        QVERIFY(host.Listen());
        HostStandIn::Answer closing = HostStandIn::Ok("once");
        closing.close = true;
        host.SetFallback(closing);
        outside::HttpSessions sessions;
        for (int i = 0; i < 3; ++i) {
            HttpRequest request(&sessions);
            QCOMPARE(Get(request, host, QStringLiteral("/c")), 0);
            QCOMPARE(request.ResponseBody(), QByteArray("once"));
        }
        QCOMPARE(host.ConnectionCount(), 3);
    }

    void connectionsStayWithTheirSessions_data() {
        QTest::addColumn<int>("sessionsObjects"); // 0: requests without sessions
        QTest::addColumn<int>("connections");
        QTest::newRow("one sessions object for all") << 1 << 1;
        QTest::newRow("two sessions objects in turn") << 2 << 2;
        QTest::newRow("no sessions: a connection each") << 0 << 6;
    }
    void connectionsStayWithTheirSessions() {
        QFETCH(int, sessionsObjects);
        QFETCH(int, connections);
        HostStandIn host;
        QVERIFY(host.Listen());
        host.SetFallback(HostStandIn::Ok("thumb", "image/jpeg"));
        outside::HttpSessions sessions[2];
        for (int i = 0; i < 6; ++i) {
            HttpRequest request(sessionsObjects == 0 ? nullptr : &sessions[i % sessionsObjects]);
            QCOMPARE(Get(request, host, QStringLiteral("/t%1.jpg").arg(i)), 0);
            QCOMPARE(request.ResponseBody(), QByteArray("thumb"));
        }
        QCOMPARE(host.RequestCount(), 6);
        QCOMPARE(host.ConnectionCount(), connections);
    }

    void sessionsKeepFourIdleConnections() {
        // Five requests at once need five connections; four of them wait for the next requests.
        HostStandIn host;
        QVERIFY(host.Listen());
        host.SetFallback(HostStandIn::Ok("thumb", "image/jpeg"));
        outside::HttpSessions sessions;
        for (int round = 0; round < 2; ++round) {
            std::vector<std::unique_ptr<HttpRequest>> requests;
            std::vector<std::unique_ptr<QSignalSpy>> finished;
            for (int i = 0; i < 5; ++i) {
                requests.push_back(std::make_unique<HttpRequest>(&sessions));
                finished.push_back(
                    std::make_unique<QSignalSpy>(requests.back().get(), &HttpRequest::finished));
                requests.back()->Start({.Host = QStringLiteral("127.0.0.1"),
                                        .Port = host.Port(),
                                        .Path = QStringLiteral("/r%1").arg(i),
                                        .Timeout = 5000});
            }
            for (const auto& spy : finished)
                QVERIFY(spy->size() == 1 || spy->wait(10000));
            for (const auto& request : requests)
                QCOMPARE(request->ResponseBody(), QByteArray("thumb"));
        }
        QCOMPARE(host.RequestCount(), 10);
        QCOMPARE(host.ConnectionCount(), 6);
    }

    void throughAProxy_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::newRow("no user") << QString() << QString();
        QTest::newRow("user and password") << QStringLiteral("proxyuser") << QStringLiteral("p@ss:word");
    }
    void throughAProxy() {
        QFETCH(QString, user);
        QFETCH(QString, password);
        // The stand-in answers absolute-address requests itself, as a proxy would.
        HostStandIn proxyHost;
        QVERIFY(proxyHost.Listen());
        proxyHost.SetDefault("/index.php", HostStandIn::Ok("<links/>"));
        auto proxy = std::make_shared<outside::ProxySettings>();
        proxy->Type = outside::ProxySettings::Kind::Http;
        proxy->Host = QStringLiteral("127.0.0.1");
        proxy->Port = proxyHost.Port();
        proxy->UserName = user;
        proxy->Password = password;
        // One sessions object: the connection kept to the proxy must not carry the direct request.
        outside::HttpSessions sessions;
        HttpRequest request(&sessions);
        request.SetProxy(proxy);
        const qint32 result = request.Send({.Host = QStringLiteral("www.nowhere.invalid"),
                                            .Port = 80,
                                            .Path = QStringLiteral("/index.php?a=1"),
                                            .Timeout = 5000},
                                           nullptr);
        QCOMPARE(result, 0);
        QCOMPARE(request.StatusCode(), 200);
        QCOMPARE(request.ResponseBody(), QByteArray("<links/>"));
        const auto requests = proxyHost.Requests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.last().target, QByteArray("http://www.nowhere.invalid/index.php?a=1"));
        QCOMPARE(requests.last().Header("Host"), QByteArray("www.nowhere.invalid"));
        // A proxy that asks for no login is never given the password.
        QVERIFY(!requests.last().HasHeader("Proxy-Authorization"));

        // Without a proxy the same name resolves nowhere.
        HttpRequest direct(&sessions);
        direct.SetProxy(nullptr);
        QVERIFY(direct.Send({.Host = QStringLiteral("www.nowhere.invalid"),
                             .Port = 80,
                             .Path = QStringLiteral("/"),
                             .Timeout = 5000},
                            nullptr) != 0);
        QVERIFY(direct.Failed());
    }

    void extractCookie_data() {
        QTest::addColumn<QByteArray>("headers");
        QTest::addColumn<QString>("cookie");
        QTest::newRow("none") << QByteArray("Content-Type: text/plain\r\n") << QString();
        QTest::newRow("one with attributes")
            << QByteArray("Set-Cookie: sid=abc123; Path=/; HttpOnly\r\n") << QStringLiteral("sid=abc123");
        QTest::newRow("several lines")
            << QByteArray("Set-Cookie: a=1\r\nContent-Length: 2\r\nset-cookie: b=2; Path=/\r\n")
            << QStringLiteral("a=1; b=2");
        QTest::newRow("joined by a line feed")
            << QByteArray("Set-Cookie: a=1; Path=/\nb=2\r\nX-Other: c=3\r\n") << QStringLiteral("a=1; b=2");
        QTest::newRow("a later one replaces")
            << QByteArray("Set-Cookie: a=1\r\nSet-Cookie: a=2\r\n") << QStringLiteral("a=2");
        QTest::newRow("value with equals")
            << QByteArray("Set-Cookie: t=x=y; Path=/\r\n") << QStringLiteral("t=x=y");
        QTest::newRow("no pair") << QByteArray("Set-Cookie: ; Path=/\r\n") << QString();
        QTest::newRow("a cookie with a NUL is ignored")
            << QByteArray("Set-Cookie: a=1\r\nSet-Cookie: b=2\0 HttpOnly\r\n", 44) << QStringLiteral("a=1");
        QTest::newRow("a cookie with a lone CR is ignored")
            << QByteArray("Set-Cookie: b=2\rX-Injected: 1\r\nSet-Cookie: a=1\r\n") << QStringLiteral("a=1");
        QTest::newRow("status line first")
            << QByteArray("HTTP/1.1 200 OK\r\nSet-Cookie: s=1\r\n\r\n") << QStringLiteral("s=1");
    }
    void extractCookie() {
        QFETCH(QByteArray, headers);
        QFETCH(QString, cookie);
        QCOMPARE(HttpRequest::ExtractCookie(headers), cookie);
    }

    void parseUrl_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("path");
        QTest::newRow("plain") << QStringLiteral("http://i.tarnlow.example/a/b.jpg") << true
                               << QStringLiteral("http") << QStringLiteral("i.tarnlow.example") << 80
                               << QStringLiteral("/a/b.jpg");
        QTest::newRow("port and query")
            << QStringLiteral("http://127.0.0.1:8080/t.php?id=5&s=2") << true << QStringLiteral("http")
            << QStringLiteral("127.0.0.1") << 8080 << QStringLiteral("/t.php?id=5&s=2");
        QTest::newRow("no path") << QStringLiteral("http://host.example") << true << QStringLiteral("http")
                                 << QStringLiteral("host.example") << 80 << QStringLiteral("/");
        QTest::newRow("https") << QStringLiteral("HTTPS://Host.Example/x y.png") << true
                               << QStringLiteral("https") << QStringLiteral("host.example") << 443
                               << QStringLiteral("/x%20y.png");
        QTest::newRow("ftp refused") << QStringLiteral("ftp://host.example/a") << false
                                     << QStringLiteral("http") << QString() << 0 << QString();
        QTest::newRow("no address") << QStringLiteral("picture.jpg") << false << QStringLiteral("http")
                                    << QString() << 0 << QString();
    }
    void parseUrl() {
        QFETCH(QString, address);
        QFETCH(bool, ok);
        QFETCH(QString, scheme);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, path);
        HttpRequest request;
        QString gotHost;
        quint16 gotPort = 0;
        QString gotPath;
        QCOMPARE(request.ParseUrl(address, gotHost, gotPort, gotPath), ok);
        QCOMPARE(request.Scheme, scheme);
        if (ok) {
            QCOMPARE(gotHost, host);
            QCOMPARE(int(gotPort), port);
            QCOMPARE(gotPath, path);
        }
    }

    void parsedAddressIsFetched() {
        HostStandIn host;
        QVERIFY(host.Listen());
        host.SetDefault("/pics/a%20b.jpg", HostStandIn::Ok("jpeg", "image/jpeg"));
        HttpRequest request;
        QString name;
        quint16 port = 0;
        QString path;
        QVERIFY(request.ParseUrl(QStringLiteral("http://127.0.0.1:%1/pics/a%20b.jpg?x=1").arg(host.Port()),
                                 name, port, path));
        QCOMPARE(request.Send({.Host = name,
                               .Port = port,
                               .Path = path,
                               .Timeout = 5000,
                               .UserAgent = HttpRequest::MakeUserAgent()},
                              nullptr),
                 0);
        QCOMPARE(request.ResponseBody(), QByteArray("jpeg"));
        QCOMPARE(host.Requests().first().target, QByteArray("/pics/a%20b.jpg?x=1"));
    }

    // A Send of the parts that ParseUrl gave goes to the address that the parts make by themselves.
    void parsedAddressGoesOutAsItsParts_data() {
        QTest::addColumn<QString>("tail");
        QTest::newRow("encoded space and query") << QStringLiteral("/pics/a%20b.jpg?x=1");
        QTest::newRow("no path") << QString();
        QTest::newRow("empty query") << QStringLiteral("/a?");
        QTest::newRow("fragment") << QStringLiteral("/a.jpg?k=v#part");
        QTest::newRow("empty fragment") << QStringLiteral("/a.jpg#");
        QTest::newRow("raw space and Cyrillic") << QStringLiteral("/кот 1.jpg?имя=кот&x=a b");
        QTest::newRow("encoded letters and slash") << QStringLiteral("/%41b%2fc%2F?q=%7e%3d");
        QTest::newRow("dot segments") << QStringLiteral("/a/../b/./c.jpg");
        QTest::newRow("brackets and quotes") << QStringLiteral("/[x]/\"y\"/<z>.jpg?a[]=1");
    }
    void parsedAddressGoesOutAsItsParts() {
        QFETCH(QString, tail);
        HostStandIn host;
        QVERIFY(host.Listen());
        const QString address = QStringLiteral("http://user:secret@127.0.0.1:%1").arg(host.Port()) + tail;
        QList<QByteArray> targets;
        for (const bool parsedFirst : {true, false}) {
            HttpRequest parsing;
            QString name;
            quint16 port = 0;
            QString path;
            QVERIFY(parsing.ParseUrl(address, name, port, path));
            HttpRequest request;
            HttpRequest& sender = parsedFirst ? parsing : request;
            QCOMPARE(sender.Send({.Host = name, .Port = port, .Path = path, .Timeout = 5000}, nullptr), 0);
            targets << host.Requests().constLast().target;
            QCOMPARE(host.Requests().constLast().Header("Host"),
                     QByteArray("127.0.0.1:") + QByteArray::number(host.Port()));
        }
        QCOMPARE(targets[0], targets[1]);
    }

    void userAgentOfSessionsIsTheSame_data() {
        QTest::addColumn<QString>("version");
        QTest::newRow("the program's version") << QString();
        QTest::newRow("another version, set after the first text") << QStringLiteral("9.8.7");
    }
    void userAgentOfSessionsIsTheSame() {
        QFETCH(QString, version);
        const QString before = QCoreApplication::applicationVersion();
        outside::HttpSessions sessions;
        QCOMPARE(HttpRequest::MakeUserAgent(&sessions), HttpRequest::MakeUserAgent());
        if (!version.isEmpty())
            QCoreApplication::setApplicationVersion(version);
        const QString shared = HttpRequest::MakeUserAgent(&sessions);
        const QString fresh = HttpRequest::MakeUserAgent();
        QCoreApplication::setApplicationVersion(before);
        QCOMPARE(shared, fresh);
        if (!version.isEmpty())
            QVERIFY2(shared.startsWith(QStringLiteral("Skellion/") + version + QStringLiteral(" (")),
                     qPrintable(shared));
    }

    void userAgentNamesProgramAndPlatform() {
        const QString agent = HttpRequest::MakeUserAgent();
        QVERIFY2(agent.startsWith(QStringLiteral("Skellion/") + QCoreApplication::applicationVersion()) ||
                     agent.startsWith(QStringLiteral("Skellion/" SKELLION_VERSION)),
                 qPrintable(agent));
        QVERIFY(agent.contains(QSysInfo::currentCpuArchitecture()));
    }
};

SKELLION_TEST_MAIN(tst_HttpRequest)
#include "tst_HttpRequest.moc"
