// SPDX-License-Identifier: GPL-3.0-or-later
#include "upload/modTarnlowUpload.h"

#include "linkbase/CLinks.h"
#include "network/HttpRequest.h"
#include "network/ProxySettings.h"
#include "platform/SettingsStore.h"
#include "platform/StopRequest.h"
#include "state/ProgramState.h"
#include "state/modMain.h"
#include "tests/support/HostStandIn.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestMain.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

using skellion::test::HostStandIn;
using skellion::test::ScriptedUi;
using skellion::test::WriteFile;
namespace up = modTarnlowUpload;

namespace {

const QString LoginFailed = QStringLiteral("Не удалось залогиниться на сервере Tarnlow.");
const QString UploadFailed = QStringLiteral("Не удалось загрузить картинку на сервер Tarnlow.");
const QString Stopped = QStringLiteral("Передача остановлена пользователем.");
const QByteArray Accepted =
    "<?xml version=\"1.0\"?><links><image_link>http://i.tarnlow.example/p.png</image_link>"
    "<thumb_link>http://t.tarnlow.example/p.png</thumb_link>"
    "<ad_link>http://www.tarnlow.example/p</ad_link><image_name>Кот.png</image_name></links>";

class Callback : public outside::IHTTPRequestCallback {
public:
    bool cancel = false;
    int calls = 0;
    int received = 0;
    // The stop handed to the task, and what a block of the answer does with it; unset, nothing.
    std::shared_ptr<outside::StopRequest> stop = std::make_shared<outside::StopRequest>();
    std::function<void()> onAnswer;
    void BlockSent(const QByteArray&, qint64, qint64, bool& Cancel) override {
        ++calls;
        Cancel = cancel;
    }
    void BlockReceived(const QByteArray&, const QByteArray&, qint64, qint64, bool& Cancel) override {
        ++calls;
        ++received;
        Cancel = cancel;
        if (onAnswer)
            onAnswer();
    }
};

// The plus signs must be turned into spaces before the percent codes are decoded. In the other
// order a%2Bb would become a+b and then, wrongly, "a b".
QByteArray FormDecoded(const QByteArray& value) {
    QByteArray plus = value;
    return QByteArray::fromPercentEncoding(plus.replace('+', ' '));
}

// Splits at the ampersands first and decodes afterwards, so an encoded %26 stays inside its value.
// The map sorts its keys, which is why the tests expect password before username.
QMap<QByteArray, QByteArray> LoginFields(const HostStandIn::Request& request) {
    QMap<QByteArray, QByteArray> fields;
    for (const QByteArray& pair : request.body.split('&')) {
        const qsizetype equals = pair.indexOf('=');
        fields.insert(pair.left(equals), FormDecoded(pair.mid(equals + 1)));
    }
    return fields;
}

// setCookie: the values of the Set-Cookie headers, separated by "|".
HostStandIn::Answer LoginAnswer(const QByteArray& body, const QByteArray& setCookie = "sid=s3ss10n; path=/") {
    HostStandIn::Answer answer = HostStandIn::Ok(body, "text/plain");
    // Splitting an empty array still gives one empty piece. The check below keeps that piece from
    // becoming a header, so an empty setCookie means an answer without any cookie.
    for (const QByteArray& cookie : setCookie.split('|')) {
        if (!cookie.isEmpty())
            answer.With("Set-Cookie", cookie);
    }
    return answer;
}

QByteArray TlsData(const char* name) {
    return skellion::test::ReadFile(QStringLiteral(SKELLION_TEST_DATA "/tls/") + QString::fromLatin1(name));
}

// A host on 127.0.0.1 that speaks TLS under the test authority, giving one answer to every request and
// keeping what came.
class SecureHost : public QObject {
public:
    explicit SecureHost(const QByteArray& answer)
        : Answer_(answer) {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(QSslCertificate(TlsData("host.crt")));
        configuration.setPrivateKey(QSslKey(TlsData("host.key"), QSsl::Ec));
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        Server_.setSslConfiguration(configuration);
        connect(&Server_, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket* socket = Server_.nextPendingConnection()) {
                connect(socket, &QIODevice::readyRead, socket, [this, socket] {
                    Received += socket->readAll();
                    if (Received.contains("\r\n\r\n"))
                        socket->write(Answer_);
                });
            }
        });
    }
    bool Listen() { return Server_.listen(QHostAddress::LocalHost, 0); }
    QString HostName() const { return QStringLiteral("127.0.0.1:%1").arg(Server_.serverPort()); }
    QByteArray Received;

private:
    QSslServer Server_;
    QByteArray Answer_;
};

} // namespace

class tst_modTarnlowUpload : public QObject {
    Q_OBJECT

    ProgramState state;

    QTemporaryDir temp;
    std::unique_ptr<HostStandIn> host;
    std::unique_ptr<ScriptedUi> ui;
    QString picture;
    // Made once in initTestCase and compared with what the host received, so it must not change
    // between tests.
    QByteArray pictureBytes;
    Callback callback;

    QStringList DebugFiles() const { return QDir(state.TempFolder).entryList(QDir::Files, QDir::Name); }
    QString File(const QString& name, const QByteArray& bytes) const {
        const QString path = temp.filePath(name);
        WriteFile(path, bytes);
        return path;
    }
    QList<HostStandIn::Request> Uploads() const { return host->RequestsFor("/index.php"); }
    QList<HostStandIn::Request> Logins() const { return host->RequestsFor("/auth.php"); }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(temp.isValid());
        for (int i = 0; i < 256; ++i)
            pictureBytes += static_cast<char>(i);
        // The content has each byte value 64 times, zero bytes included, and ends in something
        // like the end of a form part. A form that stops at a zero byte or cuts at line breaks
        // would deliver other bytes. The length is 8 + 64 × 256 + 6 = 16398.
        pictureBytes = "\x89PNG\r\n\x1a\n" + pictureBytes.repeated(64) + "\r\n--\r\n";
        // The space and the Cyrillic letters in the name let uploadForm check how the file name is
        // encoded.
        picture = File(QStringLiteral("Фото отпуска.png"), pictureBytes);
    }

    void init() {
        state.TempFolder = temp.filePath(QStringLiteral("debug"));
        QDir(state.TempFolder).removeRecursively();
        QVERIFY(QDir().mkpath(state.TempFolder));
        state.RequestTimeout = 5000;
        state.HttpProxy = nullptr;
        state.LoginCookie.clear();
        host = std::make_unique<HostStandIn>();
        QVERIFY(host->Listen());
        host->SetDefault("/index.php", HostStandIn::Ok(Accepted));
        host->SetDefault("/transload.php", HostStandIn::Ok(Accepted));
        host->SetDefault("/auth.php", LoginAnswer("OK"));
        outside::SettingsStore settings;
        settings.WriteSetting(QStringLiteral("Tarnlow"), QStringLiteral("MainHost"), 0, host->HostName());
        settings.WriteSetting(QStringLiteral("Tarnlow"), QStringLiteral("AccountHost"), 0, host->HostName());
        ui = std::make_unique<ScriptedUi>(state);
        callback = Callback();
    }

    void cleanup() {
        ui.reset();
        host.reset();
        state.HttpProxy = nullptr;
        outside::SettingsStore().RemoveSetting(QStringLiteral("Tarnlow"), QStringLiteral("Scheme"));
    }

    void scheme_data() {
        QTest::addColumn<QString>("stored"); // null: none stored
        QTest::addColumn<QString>("scheme");
        QTest::newRow("none stored") << QString() << QStringLiteral("http");
        QTest::newRow("http") << QStringLiteral("http") << QStringLiteral("http");
        QTest::newRow("https") << QStringLiteral("https") << QStringLiteral("https");
        QTest::newRow("https in capitals, spaced") << QStringLiteral(" HTTPS ") << QStringLiteral("https");
        QTest::newRow("another scheme") << QStringLiteral("ftp") << QStringLiteral("http");
    }
    void scheme() {
        QFETCH(QString, stored);
        QFETCH(QString, scheme);
        if (!stored.isNull())
            outside::SettingsStore().Write(outside::settings::TarnlowScheme, stored);
        QCOMPARE(up::Scheme(), scheme);
    }

    void loginOverHttps() {
        SecureHost secure(
            "HTTP/1.1 200 OK\r\nSet-Cookie: sid=s3ss10n; path=/\r\nContent-Length: 2\r\n\r\nOK");
        QVERIFY(secure.Listen());
        outside::SettingsStore settings;
        settings.Write(outside::settings::AccountHost, secure.HostName());
        settings.Write(outside::settings::TarnlowScheme, QStringLiteral("https"));
        state.Sessions().TrustAuthority(TlsData("ca.crt"));
        QString cookie;
        const bool loggedIn =
            up::Login(state, QStringLiteral("user"), QStringLiteral("pass"), cookie, callback);
        state.Sessions().TrustAuthority(QByteArray());
        QVERIFY(loggedIn);
        QCOMPARE(cookie, QStringLiteral("sid=s3ss10n"));
        QVERIFY(secure.Received.startsWith("POST /auth.php HTTP/1.1\r\n"));
        const QByteArray referer = QByteArray("\r\nReferer: https://") + secure.HostName().toLatin1() +
                                   "/registration/index.php?error=7\r\n";
        QVERIFY(secure.Received.contains(referer));
        QVERIFY(ui->boxes.isEmpty());
    }

    void uploadOverHttps() {
        SecureHost secure("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(Accepted.size()) +
                          "\r\n\r\n" + Accepted);
        QVERIFY(secure.Listen());
        outside::SettingsStore settings;
        settings.Write(outside::settings::MainHost, secure.HostName());
        settings.Write(outside::settings::TarnlowScheme, QStringLiteral("https"));
        state.Sessions().TrustAuthority(TlsData("ca.crt"));
        CLinks links;
        const bool uploaded =
            up::UploadTask(state, callback, picture, QStringLiteral("image/png"), {}, {}, 0, links);
        state.Sessions().TrustAuthority(QByteArray());
        QVERIFY(uploaded);
        QCOMPARE(links.Count(), 1);
        QCOMPARE(links.Item(0)->image_link, QStringLiteral("http://i.tarnlow.example/p.png"));
        QVERIFY(secure.Received.startsWith("POST /index.php HTTP/1.1\r\n"));
        const QByteArray referer =
            QByteArray("\r\nReferer: https://") + secure.HostName().toLatin1() + "\r\n";
        QVERIFY(secure.Received.contains(referer));
        QVERIFY(host->RequestsFor("/index.php").isEmpty());
    }

    void hostNamesHaveDefaults() {
        outside::SettingsStore settings;
        settings.RemoveSetting(QStringLiteral("Tarnlow"), QStringLiteral("MainHost"));
        settings.RemoveSetting(QStringLiteral("Tarnlow"), QStringLiteral("AccountHost"));
        QCOMPARE(up::MainHost(), QStringLiteral("www.tarnlow.example"));
        QCOMPARE(up::AccountHost(), QStringLiteral("my.tarnlow.example"));
        QCOMPARE(up::Domain(), QStringLiteral("tarnlow.example"));
        QCOMPARE(up::Scheme(), QStringLiteral("http"));
    }

    void loginBodyEncoding_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("encoded");
        QTest::newRow("ampersand") << QStringLiteral("a&b") << QByteArray("a%26b");
        QTest::newRow("equals") << QStringLiteral("a=b") << QByteArray("a%3Db");
        QTest::newRow("plus") << QStringLiteral("a+b") << QByteArray("a%2Bb");
        QTest::newRow("percent") << QStringLiteral("100%") << QByteArray("100%25");
        QTest::newRow("space") << QStringLiteral("two words") << QByteArray("two+words");
        QTest::newRow("Cyrillic as UTF-8")
            << QStringLiteral("Пароль") << QByteArray("%D0%9F%D0%B0%D1%80%D0%BE%D0%BB%D1%8C");
        QTest::newRow("kept as they are") << QStringLiteral("Az09*-._") << QByteArray("Az09*-._");
        QTest::newRow("others encoded") << QStringLiteral("~!'()\"") << QByteArray("%7E%21%27%28%29%22");
    }
    void loginBodyEncoding() {
        QFETCH(QString, text);
        QFETCH(QByteArray, encoded);
        QString cookie;
        QVERIFY(up::Login(state, text, text + QStringLiteral("&x=1"), cookie, callback));
        QCOMPARE(cookie, QStringLiteral("sid=s3ss10n"));
        const auto logins = Logins();
        QCOMPARE(logins.size(), 1);
        const HostStandIn::Request& got = logins.first();
        QCOMPARE(got.body, "username=" + encoded + "&password=" + encoded + "%26x%3D1");
        const auto fields = LoginFields(got);
        QCOMPARE(fields.keys(), (QList<QByteArray>{"password", "username"}));
        QCOMPARE(fields.value("username"), text.toUtf8());
        QCOMPARE(fields.value("password"), (text + QStringLiteral("&x=1")).toUtf8());
    }

    void loginRequest() {
        QString cookie = QStringLiteral("old=1");
        QVERIFY(up::Login(state, QStringLiteral("user"), QStringLiteral("pass"), cookie, callback));
        const HostStandIn::Request got = Logins().first();
        QCOMPARE(got.method, QByteArray("POST"));
        QCOMPARE(got.target, QByteArray("/auth.php"));
        QCOMPARE(got.version, QByteArray("HTTP/1.1"));
        QCOMPARE(got.Header("Referer"), (QStringLiteral("http://") + host->HostName() +
                                         QStringLiteral("/registration/index.php?error=7"))
                                            .toLatin1());
        QCOMPARE(got.Header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        QVERIFY(got.Header("User-Agent").startsWith("Skellion/"));
        QVERIFY(!got.HasHeader("Cookie"));
        QVERIFY(ui->boxes.isEmpty());
    }

    void loginAnswers_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("setCookie");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("cookie");
        QTest::addColumn<QString>("message"); // the start of the one message, or none
        QTest::newRow("ok in lower case with spaces and a line break")
            << 200 << QByteArray("  ok \r\n") << QByteArray("sid=abc; path=/") << true
            << QStringLiteral("sid=abc") << QString();
        QTest::newRow("two cookies") << 200 << QByteArray("OK") << QByteArray("a=1; path=/|b=2") << true
                                     << QStringLiteral("a=1; b=2") << QString();
        QTest::newRow("OK without a cookie")
            << 200 << QByteArray("OK") << QByteArray() << false << QString()
            << QStringLiteral(
                   "Не удалось залогиниться на сервере Tarnlow. Сервер почему-то не вернул Cookie.");
        QTest::newRow("FAIL") << 200 << QByteArray("FAIL\n") << QByteArray("sid=abc") << false
                              << QStringLiteral("keep")
                              << QStringLiteral(
                                     "Не удалось залогиниться на сервере Tarnlow. Имя пользователя или "
                                     "пароль не опознаны.");
        QTest::newRow("BADARD") << 200 << QByteArray("badard") << QByteArray() << false
                                << QStringLiteral("keep")
                                << QStringLiteral(
                                       "Не удалось залогиниться на сервере Tarnlow. Ошибка запроса.");
        QTest::newRow("anything else")
            << 200 << QByteArray("OK!") << QByteArray("sid=abc") << false << QStringLiteral("keep")
            << QStringLiteral("Не удалось залогиниться на сервере Tarnlow. Неизвестная "
                              "ошибка.");
        QTest::newRow("empty") << 200 << QByteArray() << QByteArray() << false << QStringLiteral("keep")
                               << QStringLiteral(
                                      "Не удалось залогиниться на сервере Tarnlow. Неизвестная ошибка.");
        QTest::newRow("status other than 200")
            << 302 << QByteArray("OK") << QByteArray("sid=abc") << false << QStringLiteral("keep")
            << LoginFailed + QStringLiteral("\r\n\r\n");
        QTest::newRow("server error")
            << 500 << QByteArray("OK") << QByteArray("sid=abc") << false << QStringLiteral("keep")
            << LoginFailed + QStringLiteral("\r\n\r\nHTTP 500");
    }
    void loginAnswers() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, setCookie);
        QFETCH(bool, result);
        QFETCH(QString, cookie);
        QFETCH(QString, message);
        HostStandIn::Answer answer = LoginAnswer(body, setCookie);
        answer.status = status;
        host->SetDefault("/auth.php", answer);
        QString held = QStringLiteral("keep");
        QCOMPARE(up::Login(state, QStringLiteral("user"), QStringLiteral("pass"), held, callback), result);
        QCOMPARE(held, cookie == QStringLiteral("keep") ? QStringLiteral("keep") : cookie);
        if (message.isEmpty()) {
            QVERIFY(ui->boxes.isEmpty());
        } else {
            QCOMPARE(ui->boxes.size(), 1);
            QVERIFY2(ui->boxes.first().text.startsWith(message), qPrintable(ui->boxes.first().text));
            QCOMPARE(ui->boxes.first().style, outside::BoxStyle(16));
        }
        QCOMPARE(Logins().size(), 1);
    }

    void loginWithoutCookieLeavesLoginCookieEmpty() {
        host->SetDefault("/auth.php", LoginAnswer("OK", QByteArray()));
        CLinks links;
        QVERIFY(!up::UploadTask(state, callback, picture, QStringLiteral("image/png"), QStringLiteral("user"),
                                QStringLiteral("pass"), 0, links));
        QVERIFY(state.LoginCookie.isEmpty());
        QVERIFY(Uploads().isEmpty());
        // The next task tries again.
        QVERIFY(!up::UploadTask(state, callback, picture, QStringLiteral("image/png"), QStringLiteral("user"),
                                QStringLiteral("pass"), 0, links));
        QCOMPARE(Logins().size(), 2);
        QCOMPARE(links.Count(), 0);
    }

    void whenLoginIsMade_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("held");
        QTest::addColumn<int>("logins");
        QTest::addColumn<QByteArray>("sentCookie"); // empty: no Cookie header
        QTest::newRow("user and password, no cookie held") << QStringLiteral("user") << QStringLiteral("pass")
                                                           << QString() << 1 << QByteArray("sid=s3ss10n");
        QTest::newRow("empty user") << QString() << QStringLiteral("pass") << QString() << 0 << QByteArray();
        QTest::newRow("empty password")
            << QStringLiteral("user") << QString() << QString() << 0 << QByteArray();
        QTest::newRow("cookie already held") << QStringLiteral("user") << QStringLiteral("pass")
                                             << QStringLiteral("sid=held") << 0 << QByteArray("sid=held");
        QTest::newRow("no account, a cookie held")
            << QString() << QString() << QStringLiteral("sid=held") << 0 << QByteArray("sid=held");
    }
    void whenLoginIsMade() {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, held);
        QFETCH(int, logins);
        QFETCH(QByteArray, sentCookie);
        state.LoginCookie = held;
        CLinks links;
        for (int task = 0; task < 2; ++task) {
            QVERIFY(up::UploadTask(state, callback, picture, QStringLiteral("image/png"), user, password, 0,
                                   links));
            QVERIFY(ui->boxes.isEmpty());
        }
        QCOMPARE(Logins().size(), logins);
        const auto uploads = Uploads();
        QCOMPARE(uploads.size(), 2);
        for (const HostStandIn::Request& upload : uploads) {
            QCOMPARE(upload.HasHeader("Cookie"), !sentCookie.isEmpty());
            QCOMPARE(upload.Header("Cookie"), sentCookie);
        }
        QCOMPARE(links.Count(), 2);
    }

    void loginAndUploadsGoOverOneConnection() {
        CLinks links;
        for (int task = 0; task < 3; ++task)
            QVERIFY(up::UploadTask(state, callback, picture, QStringLiteral("image/png"),
                                   QStringLiteral("user"), QStringLiteral("pass"), 0, links));
        QVERIFY(ui->boxes.isEmpty());
        QCOMPARE(Logins().size(), 1);
        QCOMPARE(Uploads().size(), 3);
        QCOMPARE(host->ConnectionCount(), 1);
    }

    void noLoginAfterAFailedUploadWhileACookieIsHeld() {
        state.LoginCookie = QStringLiteral("sid=held");
        host->Enqueue("/index.php", HostStandIn::Status(404));
        CLinks links;
        QVERIFY(!up::UploadTask(state, callback, picture, QStringLiteral("image/png"), QStringLiteral("user"),
                                QStringLiteral("pass"), 0, links));
        QVERIFY(up::UploadTask(state, callback, picture, QStringLiteral("image/png"), QStringLiteral("user"),
                               QStringLiteral("pass"), 0, links));
        QVERIFY(Logins().isEmpty());
        QCOMPARE(state.LoginCookie, QStringLiteral("sid=held"));
    }

    void uploadForm_data() {
        QTest::addColumn<int>("flags");
        QTest::addColumn<QByteArray>("isPublic");
        QTest::addColumn<QByteArray>("rembar");
        QTest::newRow("flags 0") << 0 << QByteArray("yes") << QByteArray("yes");
        QTest::newRow("flags 1") << 1 << QByteArray("no") << QByteArray("yes");
        QTest::newRow("flags 2") << 2 << QByteArray("yes") << QByteArray("no");
        QTest::newRow("flags 3") << 3 << QByteArray("no") << QByteArray("no");
        QTest::newRow("other bits ignored") << 4 + 8 + 1 << QByteArray("no") << QByteArray("yes");
    }
    void uploadForm() {
        QFETCH(int, flags);
        QFETCH(QByteArray, isPublic);
        QFETCH(QByteArray, rembar);
        state.LoginCookie = QStringLiteral("sid=held");
        CLinks links;
        QVERIFY(up::UploadTask(state, callback, picture, QStringLiteral("image/png"), QString(), QString(),
                               flags, links));
        QVERIFY(callback.calls > 0);
        const HostStandIn::Request got = Uploads().first();
        QCOMPARE(got.method, QByteArray("POST"));
        QCOMPARE(got.target, QByteArray("/index.php"));
        QCOMPARE(got.Header("Referer"), (QStringLiteral("http://") + host->HostName()).toLatin1());
        QCOMPARE(got.Header("Cookie"), QByteArray("sid=held"));
        const auto parts = HostStandIn::ParseMultipart(got);
        QCOMPARE(parts.size(), 5);
        QCOMPARE(parts[0].name, QByteArray("fileupload"));
        QCOMPARE(parts[0].fileName, QStringLiteral("Фото отпуска.png").toUtf8());
        QCOMPARE(parts[0].contentType, QByteArray("image/png"));
        QCOMPARE(parts[0].data, pictureBytes);
        const QList<std::pair<QByteArray, QByteArray>> expected{
            {"xml", "yes"}, {"class", "r"}, {"public", isPublic}, {"rembar", rembar}};
        for (int i = 0; i < expected.size(); ++i) {
            QCOMPARE(parts[i + 1].name, expected[i].first);
            QVERIFY(!parts[i + 1].hasFileName);
            QCOMPARE(parts[i + 1].data, expected[i].second);
        }
        QCOMPARE(links.Count(), 1);
        QCOMPARE(links.Item(0)->image_name, QStringLiteral("Фото отпуска.png"));
        QCOMPARE(links.Item(0)->image_link, QStringLiteral("http://i.tarnlow.example/p.png"));
    }

    void transloadForm() {
        CLinks links;
        const QString address = QStringLiteral("http://pics.example/a b.jpg?x=1&y=2");
        QVERIFY(
            up::UploadTask(state, callback, address, QStringLiteral("--"), QString(), QString(), 1, links));
        QVERIFY(Uploads().isEmpty());
        const auto transloads = host->RequestsFor("/transload.php");
        QCOMPARE(transloads.size(), 1);
        QCOMPARE(transloads.first().Header("Referer"),
                 (QStringLiteral("http://") + host->HostName()).toLatin1());
        QVERIFY(!transloads.first().HasHeader("Cookie"));
        const auto parts = HostStandIn::ParseMultipart(transloads.first());
        const QList<std::pair<QByteArray, QByteArray>> expected{
            {"url", address.toUtf8()}, {"xml", "yes"}, {"class", "r"}, {"public", "no"}, {"rembar", "yes"}};
        QCOMPARE(parts.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            QCOMPARE(parts[i].name, expected[i].first);
            QCOMPARE(parts[i].data, expected[i].second);
        }
        QCOMPARE(links.Item(0)->image_name, QStringLiteral("Кот.png"));
        const QStringList files = DebugFiles();
        QCOMPARE(files.size(), 2);
        QVERIFY(files[0].startsWith(QStringLiteral("Transload ")) &&
                files[0].endsWith(QStringLiteral(".HDR")));
        QVERIFY(files[1].startsWith(QStringLiteral("Transload ")) &&
                files[1].endsWith(QStringLiteral(".XML")));
    }

    void laterUploadOfTheSameSecondReplacesTheDebugFiles() {
        // Links planted at the names of the coming seconds are replaced; what they point to is not
        // written.
        const QString victim = File(QStringLiteral("victim"), "keep me");
        const QDateTime now = QDateTime::currentDateTime();
        for (int second = 0; second < 4; ++second) {
            const QString stamp = now.addSecs(second).toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"));
            for (const QString& extension : {QStringLiteral(".HDR"), QStringLiteral(".XML")})
                QVERIFY(QFile::link(
                    victim, QDir(state.TempFolder).filePath(QStringLiteral("Upload ") + stamp + extension)));
        }
        const QByteArray second = QByteArray(Accepted).replace("p.png", "q.png");
        host->Enqueue("/index.php", HostStandIn::Ok(Accepted));
        host->Enqueue("/index.php", HostStandIn::Ok(second));
        CLinks links;
        QVERIFY(up::UploadTask(state, callback, picture, QStringLiteral("image/png"), QString(), QString(), 0,
                               links));
        QVERIFY(up::UploadTask(state, callback, picture, QStringLiteral("image/png"), QString(), QString(), 0,
                               links));
        QCOMPARE(skellion::test::ReadFile(victim), QByteArray("keep me"));
        const QDir folder(state.TempFolder);
        QStringList written;
        for (const QFileInfo& file :
             folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
            QVERIFY2(!file.fileName().startsWith(QLatin1Char('.')), qPrintable(file.fileName()));
            if (!file.isSymLink())
                written << file.fileName();
        }
        // One pair, or more when the second ticked meanwhile; the last holds the last answer.
        QVERIFY2(written.size() >= 2 && written.size() <= 4, qPrintable(written.join(QLatin1Char('|'))));
        QVERIFY(written.last().endsWith(QStringLiteral(".XML")));
        QCOMPARE(skellion::test::ReadFile(folder.filePath(written.last())), second);
    }

    void busyHostIsAskedAgain() {
        host->Enqueue("/index.php", HostStandIn::Status(503, "busy"));
        host->Enqueue("/index.php", HostStandIn::Status(503, "busy"));
        HostStandIn::Answer accepted = HostStandIn::Ok(Accepted);
        accepted.With("Set-Cookie", "track=c00k1e");
        host->Enqueue("/index.php", accepted);
        CLinks links;
        QElapsedTimer clock;
        clock.start();
        QVERIFY(up::UploadTask(state, callback, picture, QStringLiteral("image/png"), QString(), QString(), 0,
                               links));
        // A pause of 1 s, then one of 2 s, before the attempts that follow a busy answer.
        QVERIFY(clock.elapsed() >= 3000);
        QCOMPARE(Uploads().size(), 3);
        for (const HostStandIn::Request& upload : Uploads())
            QCOMPARE(HostStandIn::ParseMultipart(upload).first().data, pictureBytes);
        QVERIFY(ui->boxes.isEmpty());
        QCOMPARE(links.Count(), 1);

        const QStringList files = DebugFiles();
        QCOMPARE(files.size(), 2);
        QRegularExpression name(
            QStringLiteral("^Upload \\d{4}-\\d\\d-\\d\\d \\d\\d-\\d\\d-\\d\\d\\.(HDR|XML)$"));
        for (const QString& file : files)
            QVERIFY2(name.match(file).hasMatch(), qPrintable(file));
        QFile xml(QDir(state.TempFolder).filePath(files[1]));
        QVERIFY(xml.open(QIODevice::ReadOnly));
        QCOMPARE(xml.readAll(), Accepted);
        QFile hdr(QDir(state.TempFolder).filePath(files[0]));
        QVERIFY(hdr.open(QIODevice::ReadOnly));
        const QByteArray header = hdr.readAll();
        QVERIFY(header.startsWith("HTTP/1.1 200 OK\r\n"));
        QVERIFY(header.endsWith("\r\n\r\n"));
        QVERIFY(header.contains("Content-Length: "));
        // No cookie reaches a file.
        QVERIFY(!header.contains("c00k1e"));
    }

    // Each line that holds a cookie is replaced and not dropped, so the number of header lines
    // stays the same. Lines that only look similar must come through unchanged.
    void debugHeadersWithoutCookies_data() {
        QTest::addColumn<QByteArray>("headers");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("Set-Cookie lines")
            << QByteArray("HTTP/1.1 200 OK\r\nSet-Cookie: sid=1; Path=/\r\nset-cookie: b=2\r\nX: y\r\n\r\n")
            << QByteArray(
                   "HTTP/1.1 200 OK\r\nSet-Cookie: (removed)\r\nSet-Cookie: (removed)\r\nX: y\r\n\r\n");
        // The second cookie stands on a line without a header name. It is recognised because it
        // follows a Set-Cookie line and has a name=value pair. The single line feed becomes a full
        // line break in the result.
        QTest::newRow("repeated values on the lines after Set-Cookie")
            << QByteArray("Set-Cookie: a=1\nsid=secret; Path=/\r\nX: y\r\n")
            << QByteArray("Set-Cookie: (removed)\r\nSet-Cookie: (removed)\r\nX: y\r\n");
        // The name is compared without the space behind it, so this spelling cannot carry the
        // value into the file.
        QTest::newRow("space before the colon")
            << QByteArray("Set-Cookie : sid=secret\r\n") << QByteArray("Set-Cookie: (removed)\r\n");
        // The status line has no equals sign, so it is not mistaken for another cookie although it
        // follows one.
        QTest::newRow("a line without a pair after Set-Cookie is kept")
            << QByteArray("Set-Cookie: a=1\r\nHTTP/1.1 200 OK\r\n")
            << QByteArray("Set-Cookie: (removed)\r\nHTTP/1.1 200 OK\r\n");
        // The name has to stand at the start of the line and match in full: the first line has it
        // inside a value, and the second has a different header name.
        QTest::newRow("a cookie named in another header is kept")
            << QByteArray("X-Note: Set-Cookie: a=1\r\nCookie-Policy: a=1\r\n")
            << QByteArray("X-Note: Set-Cookie: a=1\r\nCookie-Policy: a=1\r\n");
    }
    void debugHeadersWithoutCookies() {
        QFETCH(QByteArray, headers);
        QFETCH(QByteArray, written);
        const QByteArray text = up::WithoutCookies(headers);
        QCOMPARE(text, written);
        // A second check by other means: the cookie reader of HttpRequest finds nothing in the
        // cleaned text.
        QCOMPARE(outside::HttpRequest::ExtractCookie(text), QString());
    }

    void stopDuringThePauseEndsTheTask() {
        host->SetDefault("/index.php", HostStandIn::Status(503, "busy"));
        // Once the busy answer is in: the stop comes during the pause that follows it.
        callback.onAnswer = [this] { callback.stop->Request(); };
        CLinks links;
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!up::UploadTask(state, callback, picture, QStringLiteral("image/png"), QString(), QString(),
                                0, links, callback.stop.get()));
        QVERIFY(clock.elapsed() < 1000);
        QCOMPARE(Uploads().size(), 1);
        // The stop of a transfer, as a stop while the request runs tells it.
        QCOMPARE(ui->boxes.size(), 1);
        QCOMPARE(ui->boxes.first().text, UploadFailed + QStringLiteral("\r\n\r\n") + Stopped);
        QVERIFY(DebugFiles().isEmpty());
        QCOMPARE(links.Count(), 0);
    }

    void stopThatComesInThePauseEndsIt() {
        host->Enqueue("/index.php", HostStandIn::Status(503, "busy"));
        // Without the stop, the task would send again after the pause and be accepted.
        callback.onAnswer = [this] {
            QTimer::singleShot(50, callback.stop.get(), [this] { callback.stop->Request(); });
        };
        CLinks links;
        QVERIFY(!up::UploadTask(state, callback, picture, QStringLiteral("image/png"), QString(), QString(),
                                0, links, callback.stop.get()));
        QCOMPARE(Uploads().size(), 1);
        QCOMPARE(ui->boxes.size(), 1);
        QCOMPARE(ui->boxes.first().text, UploadFailed + QStringLiteral("\r\n\r\n") + Stopped);
        QCOMPARE(links.Count(), 0);
    }

    void fileIsSentFromDisk() {
        // The form carries the file's bytes as they are on disk when the request goes out.
        const QByteArray large = pictureBytes.repeated(2000);
        const QString path = File(QStringLiteral("large.png"), large);
        CLinks links;
        QVERIFY(up::UploadTask(state, callback, path, QStringLiteral("image/png"), QString(), QString(), 0,
                               links));
        const auto parts = HostStandIn::ParseMultipart(Uploads().first());
        QCOMPARE(parts.first().fileName, QByteArray("large.png"));
        QCOMPARE(parts.first().data, large);
        QVERIFY(callback.calls > 0);
    }

    void uploadRefused_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("delay");
        QTest::addColumn<bool>("cut");
        QTest::addColumn<QString>("detail");
        QTest::newRow("404") << 404 << 0 << false << QStringLiteral("HTTP 404 Not Found");
        QTest::newRow("403") << 403 << 0 << false << QStringLiteral("HTTP 403 Forbidden");
        QTest::newRow("timeout") << 200 << 3000 << false << QString();
        QTest::newRow("503 cut off in the body") << 503 << 0 << true << QString();
    }
    void uploadRefused() {
        QFETCH(int, status);
        QFETCH(int, delay);
        QFETCH(bool, cut);
        QFETCH(QString, detail);
        state.RequestTimeout = 300;
        HostStandIn::Answer answer = HostStandIn::Status(status, Accepted);
        answer.delayMs = delay;
        answer.cut = cut ? HostStandIn::Answer::Cut::MidBody : HostStandIn::Answer::Cut::None;
        host->SetDefault("/index.php", answer);
        CLinks links;
        QVERIFY(!up::UploadTask(state, callback, picture, QStringLiteral("image/png"), QString(), QString(),
                                0, links));
        QCOMPARE(Uploads().size(), 1);
        QCOMPARE(ui->boxes.size(), 1);
        const QString text = ui->boxes.first().text;
        QVERIFY2(text.startsWith(UploadFailed + QStringLiteral("\r\n\r\n")), qPrintable(text));
        if (!detail.isEmpty())
            QCOMPARE(text, UploadFailed + QStringLiteral("\r\n\r\n") + detail);
        QCOMPARE(ui->boxes.first().style, outside::BoxStyle(16));
        QVERIFY(DebugFiles().isEmpty());
        QCOMPARE(links.Count(), 0);
    }

    void refusedConnection() {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const QString closed = QStringLiteral("127.0.0.1:%1").arg(probe.serverPort());
        probe.close();
        outside::SettingsStore().WriteSetting(QStringLiteral("Tarnlow"), QStringLiteral("MainHost"), 0,
                                              closed);
        CLinks links;
        QVERIFY(!up::UploadTask(state, callback, picture, QStringLiteral("image/png"), QString(), QString(),
                                0, links));
        QCOMPARE(ui->boxes.size(), 1);
        QVERIFY(ui->boxes.first().text.startsWith(UploadFailed + QStringLiteral("\r\n\r\n")));
        QVERIFY(DebugFiles().isEmpty());
    }

    void cancelEndsTheTask() {
        HostStandIn::Answer busy = HostStandIn::Status(503, QByteArray(4000, 'b'));
        busy.pieces = 4;
        busy.pieceDelayMs = 50;
        host->SetDefault("/index.php", busy);
        callback.cancel = true;
        CLinks links;
        QVERIFY(!up::UploadTask(state, callback, picture, QStringLiteral("image/png"), QString(), QString(),
                                0, links));
        QVERIFY(Uploads().size() <= 1);
        QCOMPARE(ui->boxes.size(), 1);
        QVERIFY(ui->boxes.first().text.startsWith(UploadFailed));
        QVERIFY(DebugFiles().isEmpty());
    }

    void fileWithNothingToSend_data() {
        QTest::addColumn<bool>("exists");
        QTest::newRow("empty file") << true;
        QTest::newRow("missing file") << false;
    }
    void fileWithNothingToSend() {
        QFETCH(bool, exists);
        const QString path = exists ? File(QStringLiteral("empty.png"), QByteArray())
                                    : temp.filePath(QStringLiteral("missing.png"));
        CLinks links;
        QVERIFY(!up::UploadTask(state, callback, path, QStringLiteral("image/png"), QString(), QString(), 0,
                                links));
        QCOMPARE(host->RequestCount(), 0);
        QVERIFY(ui->boxes.isEmpty());
    }

    void unusableAnswerAddsNothing() {
        host->SetDefault("/index.php", HostStandIn::Ok("<links><error>Слишком большой файл</error></links>"));
        CLinks links;
        QVERIFY(!up::UploadTask(state, callback, picture, QStringLiteral("image/png"), QString(), QString(),
                                0, links));
        QCOMPARE(ui->Texts(),
                 QStringList{QStringLiteral("Не удалось загрузить картинку на сервер Tarnlow. Сервер "
                                            "вернул сообщение: \"Слишком большой файл\".")});
        QCOMPARE(ui->boxes.first().style, outside::BoxStyle(16));
        QCOMPARE(DebugFiles().size(), 2);
        QCOMPARE(links.Count(), 0);
    }

    void hugeAnswerIsCutOff() {
        host->SetDefault("/index.php", HostStandIn::Ok(QByteArray(5 * 1024 * 1024, ' ') + Accepted));
        CLinks links;
        QVERIFY(!up::UploadTask(state, callback, picture, QStringLiteral("image/png"), QString(), QString(),
                                0, links));
        QCOMPARE(ui->boxes.size(), 1);
        QVERIFY(ui->boxes.first().text.startsWith(UploadFailed + QStringLiteral("\r\n\r\n")));
        QVERIFY(DebugFiles().isEmpty());
    }

    void throughTheProgramsProxy() {
        // The stand-in plays the proxy; the host's names resolve nowhere.
        auto proxy = std::make_shared<outside::ProxySettings>();
        proxy->Type = outside::ProxySettings::Kind::Http;
        proxy->Host = QStringLiteral("127.0.0.1");
        proxy->Port = host->Port();
        state.HttpProxy = proxy;
        outside::SettingsStore settings;
        settings.WriteSetting(QStringLiteral("Tarnlow"), QStringLiteral("MainHost"), 0,
                              QStringLiteral("www.tarnlow.invalid"));
        settings.WriteSetting(QStringLiteral("Tarnlow"), QStringLiteral("AccountHost"), 0,
                              QStringLiteral("my.tarnlow.invalid:8080"));
        CLinks links;
        QVERIFY(up::UploadTask(state, callback, picture, QStringLiteral("image/png"), QStringLiteral("u"),
                               QStringLiteral("p"), 0, links));
        const auto requests = host->Requests();
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests[0].target, QByteArray("http://my.tarnlow.invalid:8080/auth.php"));
        QCOMPARE(requests[0].Header("Referer"),
                 QByteArray("http://my.tarnlow.invalid:8080/registration/index.php?error=7"));
        QCOMPARE(requests[1].target, QByteArray("http://www.tarnlow.invalid/index.php"));
        QCOMPARE(requests[1].Header("Referer"), QByteArray("http://www.tarnlow.invalid"));
        QCOMPARE(requests[1].Header("Cookie"), QByteArray("sid=s3ss10n"));
    }

    void mimeTypes_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("type");
        QTest::newRow("photo.JpE") << QStringLiteral("/home/u/photo.JpE") << QStringLiteral("image/jpeg");
        QTest::newRow("jpg") << QStringLiteral("a.jpg") << QStringLiteral("image/jpeg");
        QTest::newRow("JPEG") << QStringLiteral("a.JPEG") << QStringLiteral("image/jpeg");
        QTest::newRow("gif") << QStringLiteral("a.gif") << QStringLiteral("image/gif");
        QTest::newRow("png") << QStringLiteral("a.Png") << QStringLiteral("image/png");
        QTest::newRow("bmp") << QStringLiteral("a.bmp") << QStringLiteral("image/bmp");
        QTest::newRow("rle") << QStringLiteral("a.rle") << QStringLiteral("image/bmp");
        QTest::newRow("dib") << QStringLiteral("a.DIB") << QStringLiteral("image/bmp");
        QTest::newRow("scan.tif") << QStringLiteral("/home/u/scan.tif") << QString();
        QTest::newRow("no extension") << QStringLiteral("/home/u/picture") << QString();
        QTest::newRow("dot in the folder only") << QStringLiteral("/home/u.png/picture") << QString();
        QTest::newRow("trailing dot") << QStringLiteral("picture.") << QString();
    }
    void mimeTypes() {
        QFETCH(QString, path);
        QFETCH(QString, type);
        QCOMPARE(up::GetMimeType(path, state.Ui()), type);
        if (type.isEmpty()) {
            QCOMPARE(
                ui->Texts(),
                QStringList{QStringLiteral("Такие картинки не поддерживаются!\r\n\r\nИмя файла: ") + path});
            QCOMPARE(ui->boxes.first().style, outside::BoxStyle(16));
        } else {
            QVERIFY(ui->boxes.isEmpty());
        }
    }
};

SKELLION_TEST_MAIN(tst_modTarnlowUpload)
#include "tst_modTarnlowUpload.moc"
