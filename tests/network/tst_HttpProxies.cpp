// SPDX-License-Identifier: GPL-3.0-or-later
#include "network/HttpRequest.h"
#include "network/HttpSessions.h"
#include "network/ProxySettings.h"
#include "tests/support/HostStandIn.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestProxy.h"

#include <QFile>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>

#include <memory>

using outside::HttpRequest;
using outside::ProxySettings;
using skellion::test::HostStandIn;
using skellion::test::ReadFile;
using skellion::test::TestProxy;

namespace {

std::shared_ptr<ProxySettings> Settings(ProxySettings::Kind kind, quint16 port,
                                        const QString& user = QString(),
                                        const QString& password = QString()) {
    auto proxy = std::make_shared<ProxySettings>();
    proxy->Type = kind;
    proxy->Host = QStringLiteral("127.0.0.1");
    proxy->Port = port;
    proxy->UserName = user;
    proxy->Password = password;
    return proxy;
}

// A GET of address; the names of the tests resolve nowhere but at the proxy.
qint32 Get(HttpRequest& request, const QString& address) {
    QString host;
    quint16 port = 0;
    QString path;
    if (!request.ParseUrl(address, host, port, path))
        return -1;
    return request.Send({.Host = host, .Port = port, .Path = path, .Timeout = 5000}, nullptr);
}

QByteArray ReadData(const char* name, std::source_location where = std::source_location::current()) {
    return ReadFile(QStringLiteral(SKELLION_TEST_DATA "/tls/") + QString::fromLatin1(name), where);
}

// A TLS host under the test authority, named host.test.invalid in its certificate.
class SecureHost : public QObject {
public:
    SecureHost() {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(QSslCertificate(ReadData("host.crt")));
        configuration.setPrivateKey(QSslKey(ReadData("host.key"), QSsl::Ec));
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        Server_.setSslConfiguration(configuration);
        connect(&Server_, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket* socket = Server_.nextPendingConnection()) {
                connect(socket, &QIODevice::readyRead, socket, [socket] {
                    if (socket->readAll().contains("\r\n\r\n"))
                        socket->write("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\ntunnelled");
                });
            }
        });
    }
    bool Listen() { return Server_.listen(QHostAddress::LocalHost, 0); }
    quint16 Port() const { return Server_.serverPort(); }

private:
    QSslServer Server_;
};

// Sets an environment variable for the life of the object.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const QByteArray& value)
        : Name_(name)
        , Old_(qgetenv(name))
        , Had_(qEnvironmentVariableIsSet(name)) {
        qputenv(name, value);
    }
    ~ScopedVariable() {
        if (Had_)
            qputenv(Name_, Old_);
        else
            qunsetenv(Name_);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* Name_;
    QByteArray Old_;
    bool Had_;
};

} // namespace

class tst_HttpProxies : public QObject {
    Q_OBJECT

    std::unique_ptr<HostStandIn> host;

    QString Address(const char* name) const {
        return QStringLiteral("http://%1:%2/index.php?a=1").arg(QLatin1String(name)).arg(host->Port());
    }

private Q_SLOTS:
    void init() {
        host = std::make_unique<HostStandIn>();
        QVERIFY(host->Listen());
        host->SetDefault("/index.php", HostStandIn::Ok("<links/>"));
    }
    void cleanup() { host.reset(); }

    void httpProxyWithALogin_data() {
        QTest::addColumn<int>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("Basic") << int(TestProxy::Login::Basic) << QStringLiteral("p@ss:word") << true;
        QTest::newRow("Basic, wrong password")
            << int(TestProxy::Login::Basic) << QStringLiteral("wrong") << false;
        QTest::newRow("Digest") << int(TestProxy::Login::Digest) << QStringLiteral("p@ss:word") << true;
        QTest::newRow("Digest, wrong password")
            << int(TestProxy::Login::Digest) << QStringLiteral("wrong") << false;
    }
    void httpProxyWithALogin() {
        QFETCH(int, login);
        QFETCH(QString, password);
        QFETCH(bool, accepted);
        TestProxy proxy(TestProxy::Kind::Http, static_cast<TestProxy::Login>(login), "proxyuser",
                        "p@ss:word");
        QVERIFY(proxy.Listen());
        HttpRequest request;
        request.SetProxy(
            Settings(ProxySettings::Kind::Http, proxy.Port(), QStringLiteral("proxyuser"), password));
        QCOMPARE(Get(request, Address("www.nowhere.invalid")), 0);
        if (!accepted) {
            QVERIFY(request.Failed());
            QCOMPARE(request.StatusCode(), 407);
            QVERIFY(request.ErrorText().startsWith(QStringLiteral("HTTP 407 ")));
            QVERIFY(proxy.Targets().isEmpty());
            QCOMPARE(host->RequestCount(), 0);
            return;
        }
        QVERIFY2(!request.Failed(), qPrintable(request.ErrorText() + QString::number(proxy.Refusals())));
        QCOMPARE(request.ResponseBody(), QByteArray("<links/>"));
        QCOMPARE(proxy.Targets(), QList<QByteArray>{"GET " + Address("www.nowhere.invalid").toLatin1()});
        QCOMPARE(host->Requests().first().Header("Host"),
                 QByteArray("www.nowhere.invalid:" + QByteArray::number(host->Port())));
        QVERIFY(!host->Requests().first().HasHeader("Proxy-Authorization"));
    }

    void proxyPasswordGoesOutOnlyAsAsked_data() {
        QTest::addColumn<int>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("secure");
        QTest::addColumn<int>("bodySize");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QByteArray>("scheme"); // of every Proxy-Authorization the proxy saw
        const int basic = int(TestProxy::Login::Basic);
        const int digest = int(TestProxy::Login::Digest);
        const int ntlm = int(TestProxy::Login::Ntlm);
        const QString right = QStringLiteral("p@ss:word");
        QTest::newRow("Basic, once the proxy asks for it")
            << basic << right << false << 0 << true << QByteArray("Basic ");
        QTest::newRow("Digest") << digest << right << false << 0 << true << QByteArray("Digest ");
        QTest::newRow("Digest, with a form")
            << digest << right << false << 200 * 1024 << true << QByteArray("Digest ");
        QTest::newRow("Digest, through a tunnel")
            << digest << right << true << 0 << true << QByteArray("Digest ");
        QTest::newRow("Digest, wrong password")
            << digest << QStringLiteral("wrong") << false << 0 << false << QByteArray("Digest ");
        QTest::newRow("NTLM") << ntlm << right << false << 0 << false << QByteArray("NTLM ");
    }
    void proxyPasswordGoesOutOnlyAsAsked() {
        QFETCH(int, login);
        QFETCH(QString, password);
        QFETCH(bool, secure);
        QFETCH(int, bodySize);
        QFETCH(bool, accepted);
        QFETCH(QByteArray, scheme);
        TestProxy proxy(TestProxy::Kind::Http, static_cast<TestProxy::Login>(login), "proxyuser",
                        "p@ss:word");
        QVERIFY(proxy.Listen());
        SecureHost target;
        QVERIFY(target.Listen());
        outside::HttpSessions sessions;
        sessions.TrustAuthority(ReadData("ca.crt"));
        HttpRequest request(&sessions);
        request.SetProxy(
            Settings(ProxySettings::Kind::Http, proxy.Port(), QStringLiteral("proxyuser"), password));
        QString name;
        quint16 port = 0;
        QString path;
        QVERIFY(request.ParseUrl(secure ? QStringLiteral("https://host.test.invalid:%1/s").arg(target.Port())
                                        : Address("www.nowhere.invalid"),
                                 name, port, path));
        request.Send({.Host = name,
                      .Port = port,
                      .Verb = bodySize > 0 ? QStringLiteral("POST") : QStringLiteral("GET"),
                      .Path = path,
                      .Body = QByteArray(bodySize, 'f'),
                      .Timeout = 5000},
                     nullptr);
        QCOMPARE(request.Failed(), !accepted);
        QCOMPARE(proxy.Targets().size(), accepted ? 1 : 0);
        const QList<QByteArray> authorizations = proxy.Authorizations();
        QVERIFY(!authorizations.isEmpty());
        for (const QByteArray& authorization : authorizations)
            QVERIFY2(authorization.startsWith(scheme), authorization.constData());
        if (login == int(TestProxy::Login::Basic))
            QCOMPARE(proxy.Refusals(), 1); // the first request went without the password
    }

    void secureRequestThroughAnHttpProxy() {
        TestProxy proxy(TestProxy::Kind::Http, TestProxy::Login::Basic, "proxyuser", "secret");
        QVERIFY(proxy.Listen());
        SecureHost secure;
        QVERIFY(secure.Listen());
        outside::HttpSessions sessions;
        sessions.TrustAuthority(ReadData("ca.crt"));
        HttpRequest request(&sessions);
        request.SetProxy(Settings(ProxySettings::Kind::Http, proxy.Port(), QStringLiteral("proxyuser"),
                                  QStringLiteral("secret")));
        const qint32 result =
            Get(request, QStringLiteral("https://host.test.invalid:%1/s").arg(secure.Port()));
        QCOMPARE(result, 0);
        QVERIFY(!request.Failed());
        QCOMPARE(request.ResponseBody(), QByteArray("tunnelled"));
        QCOMPARE(proxy.Targets(),
                 QList<QByteArray>{"CONNECT host.test.invalid:" + QByteArray::number(secure.Port())});
    }

    void httpsProxyIsReachedOverTls_data() {
        QTest::addColumn<bool>("trusted");
        QTest::newRow("proxy under the test authority") << true;
        QTest::newRow("proxy whose certificate nobody vouches for") << false;
    }
    void httpsProxyIsReachedOverTls() {
        QFETCH(bool, trusted);
        // The secure host answers the proxy's request itself, as a proxy would.
        SecureHost proxy;
        QVERIFY(proxy.Listen());
        outside::HttpSessions sessions;
        if (trusted)
            sessions.TrustAuthority(ReadData("ca.crt"));
        HttpRequest request(&sessions);
        request.SetProxy(Settings(ProxySettings::Kind::Https, proxy.Port()));
        const qint32 result = Get(request, Address("www.nowhere.invalid"));
        if (!trusted) {
            QCOMPARE(result, qint32(HttpRequest::SecureChannelFailed));
            QVERIFY(request.Failed());
            QCOMPARE(request.StatusCode(), 0);
            QCOMPARE(request.ErrorText(), QStringLiteral("Не удалось проверить сертификат прокси-сервера."));
            return;
        }
        QCOMPARE(result, 0);
        QCOMPARE(request.ResponseBody(), QByteArray("tunnelled"));
    }

    void socks5ResolvesTheNames_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("no login") << QString() << QString() << true;
        QTest::newRow("login") << QStringLiteral("sockser") << QStringLiteral("pw") << true;
        QTest::newRow("wrong password") << QStringLiteral("sockser") << QStringLiteral("nope") << false;
    }
    void socks5ResolvesTheNames() {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, accepted);
        TestProxy proxy(TestProxy::Kind::Socks5,
                        user.isEmpty() ? TestProxy::Login::None : TestProxy::Login::Basic, "sockser", "pw");
        QVERIFY(proxy.Listen());
        HttpRequest request;
        request.SetProxy(Settings(ProxySettings::Kind::Socks5, proxy.Port(), user, password));
        const qint32 result = Get(request, Address("www.nowhere.invalid"));
        if (!accepted) {
            QCOMPARE(result, qint32(HttpRequest::ProxyFailed));
            QVERIFY(request.Failed());
            QCOMPARE(request.StatusCode(), 0);
            QVERIFY(!request.ErrorText().isEmpty());
            QCOMPARE(host->RequestCount(), 0);
            return;
        }
        QCOMPARE(result, 0);
        QCOMPARE(request.ResponseBody(), QByteArray("<links/>"));
        QCOMPARE(proxy.Targets(),
                 QList<QByteArray>{"SOCKS5 www.nowhere.invalid:" + QByteArray::number(host->Port())});
        QCOMPARE(host->Requests().first().target, QByteArray("/index.php?a=1"));
    }

    void systemProxyComesFromTheEnvironment_data() {
        QTest::addColumn<QByteArray>("noProxy");
        QTest::addColumn<bool>("throughTheProxy");
        QTest::newRow("http_proxy") << QByteArray() << true;
        QTest::newRow("host named in no_proxy") << QByteArray("127.0.0.1") << false;
    }
    void systemProxyComesFromTheEnvironment() {
        QFETCH(QByteArray, noProxy);
        QFETCH(bool, throughTheProxy);
        TestProxy proxy(TestProxy::Kind::Http);
        QVERIFY(proxy.Listen());
        const ScopedVariable variable("http_proxy", "http://127.0.0.1:" + QByteArray::number(proxy.Port()));
        const ScopedVariable exempt("no_proxy", noProxy);
        // One sessions object, so that a connection kept from the first request could be taken again.
        outside::HttpSessions sessions;
        HttpRequest request(&sessions);
        request.SetProxy(Settings(ProxySettings::Kind::System, 0));
        QCOMPARE(Get(request, Address("127.0.0.1")), 0);
        QCOMPARE(request.ResponseBody(), QByteArray("<links/>"));
        QCOMPARE(proxy.Targets().size(), throughTheProxy ? 1 : 0);

        // Without a proxy of the settings the environment does not count.
        HttpRequest direct(&sessions);
        direct.SetProxy(Settings(ProxySettings::Kind::None, 0));
        QCOMPARE(Get(direct, Address("127.0.0.1")), 0);
        QCOMPARE(proxy.Targets().size(), throughTheProxy ? 1 : 0);
    }

    void proxyThatIsNotThere() {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 port = probe.serverPort();
        probe.close();
        HttpRequest request;
        request.SetProxy(Settings(ProxySettings::Kind::Http, port));
        QCOMPARE(Get(request, Address("127.0.0.1")), qint32(HttpRequest::ProxyFailed));
        QVERIFY(request.Failed());
        QCOMPARE(request.StatusCode(), 0);
        QCOMPARE(request.ErrorText(), QStringLiteral("Прокси-сервер не принимает соединение."));
        QCOMPARE(host->RequestCount(), 0);
    }
};

SKELLION_TEST_MAIN(tst_HttpProxies)
#include "tst_HttpProxies.moc"
