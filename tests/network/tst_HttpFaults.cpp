// SPDX-License-Identifier: GPL-3.0-or-later
#include "network/HttpRequest.h"
#include "network/HttpSessions.h"
#include "network/ProxySettings.h"
#include "platform/StopRequest.h"
#include "tests/support/RawHost.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestMain.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTimer>

#include <memory>
#include <optional>

using outside::HttpRequest;
using skellion::test::RawHost;
using skellion::test::ReadFile;

Q_DECLARE_METATYPE(skellion::test::RawHost::Script)

namespace {

using Script = RawHost::Script;
using End = RawHost::End;

Script Answer(const QByteArray& bytes, End end = End::Close) {
    Script script;
    script.lead = bytes;
    script.end = end;
    return script;
}

// The lead once, then the step again and again, until the client leaves.
Script Endless(const QByteArray& lead, int delayMs, const QByteArray& step) {
    Script script;
    script.lead = lead;
    script.steps = {{delayMs, step}};
    script.repeat = 1000000;
    script.end = End::Hold;
    return script;
}

const QByteArray Chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";

QByteArray ManyHeaders(int count) {
    QByteArray head = "HTTP/1.1 200 OK\r\n";
    for (int i = 0; i < count; ++i)
        head += "X-Many-" + QByteArray::number(i) + ": v\r\n";
    return head + "Content-Length: 2\r\n\r\nok";
}

qint32 Send(HttpRequest& request, quint16 port, const QByteArray& body, qint32 timeout,
            outside::IHTTPRequestCallback* callback = nullptr,
            const QString& host = QStringLiteral("127.0.0.1"), const outside::StopRequest* stop = nullptr) {
    return request.Send({.Host = host,
                         .Port = port,
                         .Verb = body.isEmpty() ? QStringLiteral("GET") : QStringLiteral("POST"),
                         .Path = QStringLiteral("/x"),
                         .Body = body,
                         .Timeout = timeout},
                        callback, stop);
}

// Asks to stop once stopAfterMs have passed since the exchange began; notes when it said so.
class StopLater {
public:
    explicit StopLater(int stopAfterMs) {
        QTimer::singleShot(stopAfterMs, &Stop_, [this] {
            Asked_ = true;
            Since_.start();
            Stop_.Request();
        });
    }
    const outside::StopRequest* Stop() const { return &Stop_; }
    bool Asked() const { return Asked_; }
    qint64 SinceAsked() const { return Since_.elapsed(); }

private:
    outside::StopRequest Stop_;
    QElapsedTimer Since_;
    bool Asked_ = false;
};

QByteArray ReadData(const char* name, std::source_location where = std::source_location::current()) {
    return ReadFile(QStringLiteral(SKELLION_TEST_DATA "/tls/") + QString::fromLatin1(name), where);
}

// A TLS host on 127.0.0.1 under the test authority, giving one answer to every request.
class SecureHost : public QObject {
public:
    explicit SecureHost(const QByteArray& answer)
        : Answer_(answer) {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(QSslCertificate(ReadData("host.crt")));
        configuration.setPrivateKey(QSslKey(ReadData("host.key"), QSsl::Ec));
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        Server_.setSslConfiguration(configuration);
        connect(&Server_, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket* socket = Server_.nextPendingConnection()) {
                connect(socket, &QIODevice::readyRead, socket, [this, socket] {
                    Received_ += socket->readAll();
                    if (Received_.contains("\r\n\r\n")) {
                        Received_.clear();
                        socket->write(Answer_);
                    }
                });
            }
        });
    }
    bool Listen() { return Server_.listen(QHostAddress::LocalHost, 0); }
    quint16 Port() const { return Server_.serverPort(); }

private:
    QSslServer Server_;
    QByteArray Answer_;
    QByteArray Received_;
};

qint32 SendSecure(HttpRequest& request, quint16 port) {
    QString host;
    quint16 parsedPort = 0;
    QString path;
    if (!request.ParseUrl(QStringLiteral("https://127.0.0.1:%1/s").arg(port), host, parsedPort, path))
        return -1;
    return request.Send({.Host = host, .Port = parsedPort, .Path = path, .Timeout = 5000}, nullptr);
}

} // namespace

class tst_HttpFaults : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void faults_data() {
        QTest::addColumn<Script>("script");
        QTest::addColumn<int>("bodySize"); // of the request; 0 for a GET
        QTest::addColumn<int>("completion");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("description"); // a part of ErrorText
        QTest::addColumn<int>("requests");        // that reached the host

        const int timedOut = HttpRequest::TimedOut;
        const int lost = HttpRequest::ConnectionLost;
        const int other = HttpRequest::OtherFailure;
        const int tooLarge = HttpRequest::TooLarge;
        const QString noAnswer = QStringLiteral("Нет ответа от сервера в течение 0,3 с.");
        const QString broken = QStringLiteral("Соединение с сервером прервалось");
        const QString unreadable = QStringLiteral("Сервер прислал ответ, который не удалось прочитать.");
        const QString large = QStringLiteral("слишком велик");
        const QString notFollowed = QStringLiteral("Перенаправление на ");

        QTest::newRow("silent after the request")
            << Answer("", End::Hold) << 0 << timedOut << 0 << noAnswer << 1;
        QTest::newRow("silent after the header")
            << Answer("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc", End::Hold) << 0 << timedOut << 0
            << noAnswer << 1;
        QTest::newRow("header trickled a byte at a time")
            << Endless("HTTP/1.1 200 OK\r\nX-Slow: ", 20, "a") << 0 << timedOut << 0 << noAnswer << 1;
        QTest::newRow("header trickled a line at a time")
            << Endless("HTTP/1.1 200 OK\r\n", 20, "X-Slow: a\r\n") << 0 << timedOut << 0 << noAnswer << 1;
        QTest::newRow("100 Continue without end")
            << Endless("", 20, "HTTP/1.1 100 Continue\r\n\r\n") << 0 << timedOut << 0 << noAnswer << 1;
        QTest::newRow("closed before any answer") << Answer("") << 0 << lost << 0 << broken << 1;
        QTest::newRow("short body, then closed")
            << Answer("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789") << 0 << lost << 0 << broken
            << 1;
        QTest::newRow("body without a length, then reset")
            << Answer("HTTP/1.1 200 OK\r\n\r\n0123456789", End::Reset) << 0 << lost << 0 << broken << 1;
        QTest::newRow("chunk size not hexadecimal")
            << Answer(Chunked + "zz\r\nabc\r\n0\r\n\r\n") << 0 << other << 0 << unreadable << 1;
        QTest::newRow("chunk size of 24 digits")
            << Answer(Chunked + "FFFFFFFFFFFFFFFFFFFFFFFF\r\nabc\r\n0\r\n\r\n") << 0 << other << 0
            << unreadable << 1;
        QTest::newRow("chunk longer than its size")
            << Answer(Chunked + "5\r\nhelloXX\r\n0\r\n\r\n") << 0 << other << 0 << unreadable << 1;
        QTest::newRow("trailer line of 100 KB")
            << Answer(Chunked + "5\r\nhello\r\n0\r\nX-T: " + QByteArray(100 * 1024, 't') + "\r\n\r\n") << 0
            << tooLarge << 0 << large << 1;
        QTest::newRow("trailer without end")
            << Endless(Chunked + "5\r\nhello\r\n0\r\n", 0, "X-T: 1\r\n") << 0 << tooLarge << 0 << large << 1;
        QTest::newRow("header line of 300 KB")
            << Answer("HTTP/1.1 200 OK\r\nX-Big: " + QByteArray(300 * 1024, 'b') + "\r\n\r\n") << 0
            << tooLarge << 0 << large << 1;
        QTest::newRow("10,000 header lines")
            << Answer(ManyHeaders(10000)) << 0 << tooLarge << 0 << large << 1;
        QTest::newRow("status with a letter after it")
            << Answer("HTTP/1.1 404x\r\nContent-Length: 0\r\n\r\n") << 0 << other << 0 << unreadable << 1;
        QTest::newRow("status run into its reason")
            << Answer("HTTP/1.1 302Found\r\nLocation: /y\r\nContent-Length: 0\r\n\r\n") << 0 << other << 0
            << unreadable << 1;
        QTest::newRow("status run into a header")
            << Answer("HTTP/1.1 200Location: /x\r\nContent-Length: 0\r\n\r\n") << 0 << other << 0
            << unreadable << 1;
        QTest::newRow("status line cut into a header")
            << Answer("HTTP/ent-Length: 5\r\n\r\nhello") << 0 << other << 0 << unreadable << 1;
        QTest::newRow("interim 102, then closed")
            << Answer("HTTP/1.1 102 Processing\r\n\r\n") << 0 << other << 0 << unreadable << 1;
        QTest::newRow("status beyond 599") << Answer("HTTP/1.1 600 Beyond\r\nContent-Length: 0\r\n\r\n") << 0
                                           << other << 0 << unreadable << 1;
        QTest::newRow("length beyond 64 bits, then closed")
            << Answer("HTTP/1.1 200 OK\r\nContent-Length: 18446744073709551616\r\n\r\n0123456789") << 0
            << other << 0 << unreadable << 1;
        QTest::newRow("length not a number")
            << Answer("HTTP/1.1 200 OK\r\nContent-Length: 10 bytes\r\n\r\n0123456789") << 0 << other << 0
            << unreadable << 1;
        QTest::newRow("negative length") << Answer("HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n0123456789")
                                         << 0 << other << 0 << unreadable << 1;
        QTest::newRow("not HTTP") << Answer("SSH-2.0-OpenSomething\r\n") << 0 << other << 0 << unreadable
                                  << 1;
        QTest::newRow("redirect loop")
            << Answer("HTTP/1.1 302 Found\r\nLocation: /again\r\nContent-Length: 0\r\n\r\n", End::Again) << 0
            << other << 0 << notFollowed << 11;
        QTest::newRow("redirect to a file")
            << Answer("HTTP/1.1 302 Found\r\nLocation: file:///etc/passwd\r\nContent-Length: 0\r\n\r\n") << 0
            << other << 0 << notFollowed << 1;
        QTest::newRow("redirect to another scheme")
            << Answer("HTTP/1.1 301 Moved\r\nLocation: ftp://127.0.0.1/x\r\nContent-Length: 0\r\n\r\n") << 0
            << other << 0 << notFollowed << 1;
        QTest::newRow("over the cap, with a length")
            << Answer("HTTP/1.1 200 OK\r\nContent-Length: 2000\r\n\r\n" + QByteArray(2000, 'x')) << 0
            << tooLarge << 0 << large << 1;
        QTest::newRow("over the cap, without a length")
            << Answer("HTTP/1.1 200 OK\r\n\r\n" + QByteArray(2000, 'x')) << 0 << tooLarge << 0 << large << 1;
        QTest::newRow("over the cap, chunked")
            << Answer(Chunked + "7D0\r\n" + QByteArray(2000, 'x') + "\r\n0\r\n\r\n") << 0 << tooLarge << 0
            << large << 1;
        Script resetInUpload = Answer("", End::Reset);
        resetInUpload.readBody = 64 * 1024;
        QTest::newRow("reset in the middle of an upload")
            << resetInUpload << 16 * 1024 * 1024 << lost << 0 << broken << 1;
    }
    void faults() {
        QFETCH(Script, script);
        QFETCH(int, bodySize);
        QFETCH(int, completion);
        QFETCH(int, status);
        QFETCH(QString, description);
        QFETCH(int, requests);
        RawHost host;
        QVERIFY(host.Listen(script));
        HttpRequest request;
        request.MaxResponseSize = 1000;
        QCOMPARE(Send(request, host.Port(), QByteArray(bodySize, 'u'), 300), completion);
        QCOMPARE(request.CompletionCode(), completion);
        QVERIFY(request.Failed());
        QCOMPARE(request.StatusCode(), status);
        QVERIFY2(request.ErrorText().contains(description), qPrintable(request.ErrorText()));
        QCOMPARE(host.Heads().size(), requests);
    }

    void toleratedAnswers_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("headers"); // ResponseHeaders
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("folded header line")
            << QByteArray("HTTP/1.1 200 OK\r\nX-Folded: first\r\n  second\r\nContent-Length: 2\r\n\r\nok")
            << QByteArray("X-Folded: first second\r\nContent-Length: 2\r\n") << QByteArray("ok");
        QTest::newRow("header block ended by bare line feeds")
            << QByteArray("HTTP/1.1 200 OK\nX-One: 1\nContent-Length: 2\n\nok")
            << QByteArray("X-One: 1\r\nContent-Length: 2\r\n") << QByteArray("ok");
        QTest::newRow("trailer after the chunks")
            << QByteArray(Chunked + "2\r\nok\r\n0\r\nX-Trailer: t\r\n\r\n")
            << QByteArray("Transfer-Encoding: chunked\r\n") << QByteArray("ok");
        QTest::newRow("status line without a reason")
            << QByteArray("HTTP/1.1 200\r\nContent-Length: 2\r\n\r\nok")
            << QByteArray("Content-Length: 2\r\n") << QByteArray("ok");
        QTest::newRow("body until the connection closes") << QByteArray("HTTP/1.0 200 OK\r\n\r\nuntil closed")
                                                          << QByteArray() << QByteArray("until closed");
    }
    void toleratedAnswers() {
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, headers);
        QFETCH(QByteArray, body);
        RawHost host;
        QVERIFY(host.Listen(Answer(answer)));
        HttpRequest request;
        QCOMPARE(Send(request, host.Port(), QByteArray(), 5000), 0);
        QVERIFY(!request.Failed());
        QCOMPARE(request.StatusCode(), 200);
        QCOMPARE(request.ResponseHeaders(), headers);
        QCOMPARE(request.ResponseBody(), body);
    }

    void versionGoesOnTheRequestLine_data() {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("1.1") << QStringLiteral("HTTP/1.1") << QByteArray("GET /x HTTP/1.1\r\n");
        QTest::newRow("1.0") << QStringLiteral("HTTP/1.0") << QByteArray("GET /x HTTP/1.0\r\n");
        QTest::newRow("empty means 1.1") << QString() << QByteArray("GET /x HTTP/1.1\r\n");
    }
    void versionGoesOnTheRequestLine() {
        QFETCH(QString, version);
        QFETCH(QByteArray, line);
        RawHost host;
        QVERIFY(host.Listen(Answer("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n")));
        HttpRequest request;
        QCOMPARE(request.Send({.Host = QStringLiteral("127.0.0.1"),
                               .Port = host.Port(),
                               .Path = QStringLiteral("/x"),
                               .Version = version,
                               .Timeout = 5000},
                              nullptr),
                 0);
        QVERIFY(host.Heads().value(0).startsWith(line));
    }

    void unknownVersionIsRefused() {
        RawHost host;
        QVERIFY(host.Listen(Answer("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n")));
        HttpRequest request;
        QCOMPARE(request.Send({.Host = QStringLiteral("127.0.0.1"),
                               .Port = host.Port(),
                               .Path = QStringLiteral("/x"),
                               .Version = QStringLiteral("HTTP/9"),
                               .Timeout = 5000},
                              nullptr),
                 qint32(HttpRequest::OtherFailure));
        QVERIFY(request.Failed());
        QVERIFY(request.ErrorText().contains(QStringLiteral("HTTP/9")));
        QCOMPARE(host.Heads().size(), 0);
    }

    void cookieTravelsByteForByte() {
        // A cookie as ExtractCookie reads it from the host's bytes goes back as the same bytes.
        const QByteArray bytes = "sid=\xC3\xA9t\xE9\xFF";
        const QString cookie = HttpRequest::ExtractCookie("Set-Cookie: " + bytes + "; Path=/\r\n");
        RawHost host;
        QVERIFY(host.Listen(Answer("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n")));
        HttpRequest request;
        request.Cookie = cookie;
        QCOMPARE(Send(request, host.Port(), QByteArray(), 5000), 0);
        QVERIFY2(host.Heads().value(0).contains(QByteArray("\r\nCookie: " + bytes + "\r\n")),
                 host.Heads().value(0).constData());
    }

    void deadlineBoundsTheWholeExchange() {
        // Each byte comes well within the timeout; the deadline still ends the exchange.
        RawHost host;
        QVERIFY(host.Listen(Endless("HTTP/1.1 200 OK\r\n\r\n", 20, "b")));
        HttpRequest request;
        request.Deadline = 300;
        QCOMPARE(Send(request, host.Port(), QByteArray(), 5000), qint32(HttpRequest::TimedOut));
        QVERIFY(request.Failed());
        QCOMPARE(request.StatusCode(), 0);
        QVERIFY2(request.ErrorText().contains(QStringLiteral("0,3 с")), qPrintable(request.ErrorText()));
    }

    void stopInEveryWait_data() {
        QTest::addColumn<Script>("script");
        QTest::addColumn<int>("bodySize");
        QTest::addColumn<bool>("secure");
        QTest::addColumn<bool>("proxied");
        Script unread = Answer("", End::Hold);
        unread.readRequest = false;
        QTest::newRow("waiting for the answer") << Answer("", End::Hold) << 0 << false << false;
        QTest::newRow("in a trickled header")
            << Endless("HTTP/1.1 200 OK\r\n", 20, "X-Slow: a\r\n") << 0 << false << false;
        QTest::newRow("after the header, body stalled")
            << Answer("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc", End::Hold) << 0 << false << false;
        QTest::newRow("sending to a host that reads nothing") << unread << 64 * 1024 * 1024 << false << false;
        QTest::newRow("in the secure handshake") << unread << 0 << true << false;
        QTest::newRow("at a silent proxy") << unread << 0 << false << true;
    }
    void stopInEveryWait() {
        QFETCH(Script, script);
        QFETCH(int, bodySize);
        QFETCH(bool, secure);
        QFETCH(bool, proxied);
        RawHost host;
        QVERIFY(host.Listen(script));
        HttpRequest request;
        if (proxied) {
            auto proxy = std::make_shared<outside::ProxySettings>();
            proxy->Type = outside::ProxySettings::Kind::Http;
            proxy->Host = QStringLiteral("127.0.0.1");
            proxy->Port = host.Port();
            request.SetProxy(proxy);
        }
        request.Scheme = secure ? QStringLiteral("https") : QStringLiteral("http");
        StopLater stop(150);
        const qint32 result =
            Send(request, host.Port(), QByteArray(bodySize, 's'), 30000, nullptr,
                 proxied ? QStringLiteral("host.test.invalid") : QStringLiteral("127.0.0.1"), stop.Stop());
        QVERIFY(stop.Asked());
        // A bound on correctness: a stop is answered within 0.2 s, whatever the connection does.
        QVERIFY2(stop.SinceAsked() < 200, qPrintable(QString::number(stop.SinceAsked())));
        QCOMPARE(result, qint32(HttpRequest::Cancelled));
        QCOMPARE(request.CompletionCode(), 9);
        QVERIFY(request.Failed());
        QCOMPARE(request.StatusCode(), 0);
        QCOMPARE(request.ErrorText(), QStringLiteral("Передача остановлена пользователем."));
    }

    void abortEndsASilentWaitAtOnce() {
        RawHost host;
        QVERIFY(host.Listen(Answer("", End::Hold)));
        HttpRequest request;
        QSignalSpy finished(&request, &HttpRequest::finished);
        request.Start({.Host = QStringLiteral("127.0.0.1"),
                       .Port = host.Port(),
                       .Path = QStringLiteral("/x"),
                       .Timeout = 30000});
        // The request is out and the host says nothing.
        QTRY_COMPARE_WITH_TIMEOUT(host.Heads().size(), 1, 10000);
        QVERIFY(request.IsRunning());
        request.abort();
        QVERIFY(!request.IsRunning());
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toInt(), int(HttpRequest::Cancelled));
        QCOMPARE(request.CompletionCode(), 9);
        QCOMPARE(request.StatusCode(), 0);
        QCOMPARE(request.ErrorText(), QStringLiteral("Передача остановлена пользователем."));
    }

    void selfSignedHostIsRefused() {
        // Under the test authority but not trusted: the system's authorities know nothing of it.
        SecureHost host("HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nsecret");
        QVERIFY(host.Listen());
        HttpRequest request;
        QCOMPARE(SendSecure(request, host.Port()), qint32(HttpRequest::SecureChannelFailed));
        QVERIFY(request.Failed());
        QCOMPARE(request.StatusCode(), 0);
        QVERIFY(request.ResponseBody().isEmpty());
        QVERIFY2(request.ErrorText().contains(QStringLiteral("сертификат")), qPrintable(request.ErrorText()));
    }

    void hostUnderTheTestAuthorityIsAccepted() {
        SecureHost host("HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nsecure");
        QVERIFY(host.Listen());
        outside::HttpSessions sessions;
        sessions.TrustAuthority(ReadData("ca.crt"));
        HttpRequest request(&sessions);
        const qint32 result = SendSecure(request, host.Port());
        QCOMPARE(result, 0);
        QVERIFY(!request.Failed());
        QCOMPARE(request.ResponseBody(), QByteArray("secure"));
    }

    void authorityIsTrustedByItsSessionsOnly_data() {
        QTest::addColumn<int>("sessions"); // 0 trusting, 1 other, 2 none, 3 trusting, then not
        QTest::addColumn<int>("completion");
        QTest::newRow("the request's sessions trust it") << 0 << int(HttpRequest::Completed);
        QTest::newRow("other sessions trust it") << 1 << int(HttpRequest::SecureChannelFailed);
        QTest::newRow("a request without sessions") << 2 << int(HttpRequest::SecureChannelFailed);
        QTest::newRow("trust taken back after an exchange under it")
            << 3 << int(HttpRequest::SecureChannelFailed);
    }
    void authorityIsTrustedByItsSessionsOnly() {
        QFETCH(int, sessions);
        QFETCH(int, completion);
        SecureHost host("HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nsecure");
        QVERIFY(host.Listen());
        outside::HttpSessions trusting;
        trusting.TrustAuthority(ReadData("ca.crt"));
        outside::HttpSessions other;
        if (sessions == 3) {
            HttpRequest trusted(&trusting);
            QCOMPARE(SendSecure(trusted, host.Port()), 0);
            trusting.TrustAuthority(QByteArray());
        }
        HttpRequest request(sessions == 0 || sessions == 3 ? &trusting : sessions == 1 ? &other : nullptr);
        QCOMPARE(SendSecure(request, host.Port()), completion);
        QCOMPARE(request.ResponseBody(), completion == 0 ? QByteArray("secure") : QByteArray());
    }

    void noRedirectFromHttpsToHttp() {
        RawHost plain;
        QVERIFY(plain.Listen(Answer("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nplain")));
        SecureHost host("HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:" +
                        QByteArray::number(plain.Port()) + "/\r\nContent-Length: 0\r\n\r\n");
        QVERIFY(host.Listen());
        outside::HttpSessions sessions;
        sessions.TrustAuthority(ReadData("ca.crt"));
        HttpRequest request(&sessions);
        const qint32 result = SendSecure(request, host.Port());
        QCOMPARE(result, qint32(HttpRequest::OtherFailure));
        QVERIFY(request.Failed());
        QCOMPARE(request.StatusCode(), 0);
        QVERIFY(request.ErrorText().startsWith(QStringLiteral("Перенаправление на ")));
        QCOMPARE(plain.Heads().size(), 0);
    }
};

SKELLION_TEST_MAIN(tst_HttpFaults)
#include "tst_HttpFaults.moc"
