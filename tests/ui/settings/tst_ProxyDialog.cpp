// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>

#include "network/ProxySettings.h"
#include "tests/support/HangingUpHost.h"
#include "tests/support/HostStandIn.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestProxy.h"
#include "ui/settings/ProxyDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTcpServer>
#include <QTcpSocket>

using outside::ProxyDialog;
using outside::ProxySettings;
using skellion::test::HostStandIn;
using skellion::test::ListenAndHangUp;
using skellion::test::TestProxy;

namespace {

// A port on 127.0.0.1 where nobody listens.
quint16 DeadPort() {
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost))
        qFatal("cannot listen");
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

} // namespace

class tst_ProxyDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void showsTheSettingsAndOkTakesTheEntries() {
        ProxySettings proxy;
        proxy.Type = ProxySettings::Kind::Socks5;
        proxy.Host = QStringLiteral("proxy.example");
        proxy.Port = 1080;
        proxy.UserName = QStringLiteral("анна");
        proxy.Password = QStringLiteral("секрет");
        ProxyDialog dialog(proxy, {QStringLiteral("www.tarnlow.example"), 5000});
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Прокси-сервер"));
        QVERIFY(dialog.optSocks5->isChecked());
        QCOMPARE(dialog.txtHost->text(), QStringLiteral("proxy.example"));
        QCOMPARE(dialog.txtPort->value(), 1080);
        QCOMPARE(dialog.txtUserName->text(), QStringLiteral("анна"));
        QCOMPARE(dialog.txtPassword->echoMode(), QLineEdit::Password);
        QVERIFY(dialog.txtHost->isEnabled());

        dialog.optNone->click();
        QVERIFY(!dialog.txtHost->isEnabled());
        QCOMPARE(proxy.Type, ProxySettings::Kind::Socks5);
        dialog.optHttp->click();
        dialog.txtHost->setText(QStringLiteral(" other.example "));
        dialog.txtPort->setValue(3128);
        dialog.cmdOk->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(proxy.Type, ProxySettings::Kind::Http);
        QCOMPARE(proxy.Host, QStringLiteral("other.example"));
        QCOMPARE(proxy.Port, quint16(3128));
        QCOMPARE(proxy.Password, QStringLiteral("секрет"));
    }

    void httpsProxyKeepsItsKind() {
        ProxySettings proxy;
        proxy.Type = ProxySettings::Kind::Https;
        ProxyDialog dialog(proxy, {});
        QVERIFY(dialog.optHttps->isChecked());
        QVERIFY(dialog.txtHost->isEnabled());
        dialog.cmdOk->click();
        QCOMPARE(proxy.Type, ProxySettings::Kind::Https);
    }

    void cancelLeavesTheSettings() {
        ProxySettings proxy;
        ProxyDialog dialog(proxy, {});
        dialog.optSystem->click();
        dialog.cmdCancel->click();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(proxy.Type, ProxySettings::Kind::None);
    }

    // "Проверить" connects to the main host as the fields stand and says what came of it.
    void check_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("proxyIsTheStandIn"); // else a port where nobody listens
        QTest::addColumn<int>("status");             // of the stand-in's answer
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QString>("says");
        const int http = int(ProxySettings::Kind::Http);
        QTest::newRow("through the HTTP proxy")
            << http << true << 200 << true << "через HTTP-прокси 127.0.0.1:";
        QTest::newRow("any answer of the host counts") << http << true << 404 << true << "работает";
        QTest::newRow("proxy wants a password") << http << true << 407 << false << "HTTP 407";
        QTest::newRow("proxy cannot reach the host") << http << true << 502 << false << "не смог соединиться";
        QTest::newRow("nobody listens at the proxy's port") << http << false << 200 << false << "не удалось";
        QTest::newRow("directly to the host")
            << int(ProxySettings::Kind::None) << true << 200 << true << "напрямую";
    }
    void check() {
        QFETCH(int, kind);
        QFETCH(bool, proxyIsTheStandIn);
        QFETCH(int, status);
        QFETCH(bool, connected);
        QFETCH(QString, says);
        HostStandIn host;
        QVERIFY(host.Listen());
        host.SetFallback(HostStandIn::Status(status, "x"));
        // Through the proxy the host's name resolves nowhere; directly, the stand-in is the host.
        const QString target =
            kind == int(ProxySettings::Kind::None) ? host.HostName() : QStringLiteral("www.tarnlow.invalid");
        ProxySettings proxy;
        ProxyDialog dialog(proxy, {target, 5000});
        (kind == int(ProxySettings::Kind::None) ? dialog.optNone : dialog.optHttp)->click();
        dialog.txtHost->setText(QStringLiteral("127.0.0.1"));
        dialog.txtPort->setValue(proxyIsTheStandIn ? host.Port() : DeadPort());
        dialog.cmdCheck->click();

        QCOMPARE(dialog.lblCheck->property("connected").toBool(), connected);
        QVERIFY2(dialog.lblCheck->text().contains(says), qPrintable(dialog.lblCheck->text()));
        QVERIFY(dialog.lblCheck->text().startsWith(QStringLiteral("Сервер ") + target));
        if (proxyIsTheStandIn) {
            QCOMPARE(host.RequestCount(), 1);
            const QByteArray expected = kind == int(ProxySettings::Kind::None)
                                            ? QByteArray("/")
                                            : QByteArray("http://www.tarnlow.invalid/");
            QCOMPARE(host.Requests()[0].target, expected);
        }
        // The check takes nothing into the settings.
        QCOMPARE(proxy.Type, ProxySettings::Kind::None);
        QCOMPARE(proxy.Port, quint16(0));
    }

    // The proxy is asked for the host in the scheme that the host speaks: https goes through a tunnel.
    void checkSpeaksTheSchemeOfTheHost_data() {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<QByteArray>("asked");
        QTest::newRow("http") << QStringLiteral("http") << QByteArray("GET http://www.tarnlow.invalid:%1/");
        QTest::newRow("https") << QStringLiteral("https") << QByteArray("CONNECT www.tarnlow.invalid:%1");
    }
    void checkSpeaksTheSchemeOfTheHost() {
        QFETCH(QString, scheme);
        QFETCH(QByteArray, asked);
        // The host hangs up at once: what the proxy was asked is all that counts.
        QTcpServer host;
        QVERIFY(ListenAndHangUp(host));
        TestProxy proxy(TestProxy::Kind::Http);
        QVERIFY(proxy.Listen());
        ProxySettings settings;
        const QString target = QStringLiteral("www.tarnlow.invalid:%1").arg(host.serverPort());
        ProxyDialog dialog(settings, {target, 5000, nullptr, scheme});
        dialog.optHttp->click();
        dialog.txtHost->setText(QStringLiteral("127.0.0.1"));
        dialog.txtPort->setValue(proxy.Port());
        dialog.cmdCheck->click();
        QVERIFY(dialog.lblCheck->text().startsWith(QStringLiteral("Сервер ") + target));
        QCOMPARE(proxy.Targets(),
                 QList<QByteArray>{asked.replace("%1", QByteArray::number(host.serverPort()))});
    }

    void checkWithoutAProxyAddress() {
        ProxySettings proxy;
        ProxyDialog dialog(proxy, {QStringLiteral("www.tarnlow.invalid"), 5000});
        dialog.optSocks5->click();
        dialog.cmdCheck->click();
        QVERIFY(!dialog.lblCheck->property("connected").toBool());
        QCOMPARE(dialog.lblCheck->text(), QStringLiteral("Не указан адрес или порт прокси-сервера."));
    }
};

SKELLION_GUI_TEST_MAIN(tst_ProxyDialog)
#include "tst_ProxyDialog.moc"
