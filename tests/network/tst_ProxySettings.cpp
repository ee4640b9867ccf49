// SPDX-License-Identifier: GPL-3.0-or-later
#include "network/ProxySettings.h"
#include "platform/SecretStore.h"
#include "platform/SettingsStore.h"
#include "tests/support/SecretService.h"
#include "tests/support/TestMain.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>

using outside::ProxySettings;
using Kind = outside::ProxySettings::Kind;

namespace {

const QString Section = QStringLiteral("HTTP Proxy");

QByteArray SettingsFileText() {
    QSettings settings;
    settings.sync();
    QFile file(settings.fileName());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class tst_ProxySettings : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { QSettings().clear(); }

    void nothingStoredMeansNoProxy() {
        ProxySettings proxy;
        QVERIFY(!proxy.Load(Section, true));
        QCOMPARE(proxy.Type, Kind::None);
    }

    void roundTrip_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("user");
        QTest::newRow("none") << int(Kind::None) << QString() << 0 << QString();
        QTest::newRow("system") << int(Kind::System) << QString() << 0 << QString();
        QTest::newRow("http") << int(Kind::Http) << QStringLiteral("proxy.example") << 3128 << QString();
        QTest::newRow("socks5 with a user")
            << int(Kind::Socks5) << QStringLiteral("10.0.0.1") << 1080 << QStringLiteral("Пользователь");
    }
    void roundTrip() {
        QFETCH(int, kind);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, user);
        ProxySettings saved;
        saved.Type = static_cast<Kind>(kind);
        saved.Host = host;
        saved.Port = static_cast<quint16>(port);
        saved.UserName = user;
        QVERIFY(saved.Save(Section, false));
        ProxySettings loaded;
        QVERIFY(loaded.Load(Section, false));
        QCOMPARE(loaded.Type, saved.Type);
        QCOMPARE(loaded.Host, host);
        QCOMPARE(int(loaded.Port), port);
        QCOMPARE(loaded.UserName, user);
    }

    void badStoredValuesFallBack_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("port");
        QTest::newRow("unknown kind") << QStringLiteral("7") << QStringLiteral("8080");
        QTest::newRow("kind not a number") << QStringLiteral("http") << QStringLiteral("8080");
        QTest::newRow("port too large") << QStringLiteral("2") << QStringLiteral("70000");
        QTest::newRow("port negative") << QStringLiteral("2") << QStringLiteral("-1");
    }
    void badStoredValuesFallBack() {
        QFETCH(QString, type);
        QFETCH(QString, port);
        outside::SettingsStore store;
        store.WriteSetting(Section, QStringLiteral("Type"), 0, type);
        store.WriteSetting(Section, QStringLiteral("Host"), 0, QStringLiteral("proxy.example"));
        store.WriteSetting(Section, QStringLiteral("Port"), 0, port);
        ProxySettings proxy;
        proxy.Load(Section, false);
        // Whatever was stored, the proxy is none or incomplete, which the transport takes as going direct:
        // never to a wrong port.
        QVERIFY(proxy.Type == Kind::None || proxy.Port == 0);
    }

    void passwordOnlyInTheSecretService() {
        SKELLION_NEED_SECRET_SERVICE();
        ProxySettings saved;
        saved.Type = Kind::Http;
        saved.Host = QStringLiteral("proxy.example");
        saved.Port = 3128;
        saved.UserName = QStringLiteral("user");
        saved.Password = QStringLiteral("s3cret-Пароль");
        QVERIFY(saved.Save(Section, true));
        QVERIFY(!SettingsFileText().contains("s3cret"));
        QVERIFY(!SettingsFileText().isEmpty());

        ProxySettings loaded;
        QVERIFY(loaded.Load(Section, true));
        QCOMPARE(loaded.Password, saved.Password);
        ProxySettings withoutPassword;
        QVERIFY(withoutPassword.Load(Section, false));
        QVERIFY(withoutPassword.Password.isEmpty());

        saved.Password.clear();
        QVERIFY(saved.Save(Section, true));
        ProxySettings cleared;
        cleared.Load(Section, true);
        QVERIFY(cleared.Password.isEmpty());
    }
};

SKELLION_TEST_MAIN(tst_ProxySettings)
#include "tst_ProxySettings.moc"
