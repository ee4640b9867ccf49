// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SettingsStore.h"
#include "platform/SettingsTable.h"
#include "settings/SettingsInput.h"
#include "state/ProgramState.h"
#include "state/modMain.h"
#include "tests/support/TestMain.h"
#include "upload/modTarnlowUpload.h"

using SettingsInput::TimeoutText;

class tst_SettingsInput : public QObject {
    Q_OBJECT

    ProgramState state;

private Q_SLOTS:
    void tarnlowHostNames_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("stored"); // what the upload reads afterwards
        QTest::newRow("a name") << "img.example" << true << "img.example";
        QTest::newRow("an address and a port") << "127.0.0.1:8080" << true << "127.0.0.1:8080";
        QTest::newRow("an IPv6 address and a port") << "[::1]:8080" << true << "[::1]:8080";
        QTest::newRow("blanks around") << "  img.example  " << true << "img.example";
        QTest::newRow("empty: the default") << "" << true << "www.tarnlow.example";
        QTest::newRow("a scheme") << "http://img.example" << false << "www.tarnlow.example";
        QTest::newRow("a path") << "img.example/up" << false << "www.tarnlow.example";
        QTest::newRow("a query") << "img.example?x=1" << false << "www.tarnlow.example";
        QTest::newRow("a login") << "anna:secret@img.example" << false << "www.tarnlow.example";
        QTest::newRow("a blank inside") << "img example" << false << "www.tarnlow.example";
        QTest::newRow("a line break") << "img.example\r\nX: 1" << false << "www.tarnlow.example";
        QTest::newRow("a port that is no number") << "img.example:http" << false << "www.tarnlow.example";
    }
    void tarnlowHostNames() {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QFETCH(QString, stored);
        outside::SettingsStore().Remove(outside::settings::MainHost);
        SettingsInput::TarnlowAddresses addresses = SettingsInput::ReadTarnlowAddresses();
        addresses.MainHost = text;
        addresses.Https = true;
        QCOMPARE(SettingsInput::SaveTarnlowAddresses(addresses),
                 accepted ? SettingsInput::TarnlowBox::None : SettingsInput::TarnlowBox::MainHost);
        QCOMPARE(modTarnlowUpload::MainHost(), stored);
        QCOMPARE(modTarnlowUpload::Scheme(), accepted ? QStringLiteral("https") : QStringLiteral("http"));
        outside::SettingsStore().Remove(outside::settings::TarnlowScheme);
    }

    void readTimeout_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("result");
        QTest::addColumn<qint32>("value"); // when accepted
        const int ok = int(TimeoutText::Accepted);
        const int nan = int(TimeoutText::NotANumber);
        const int low = int(TimeoutText::BelowMinimum);
        QTest::newRow("1000, the least accepted") << "1000" << ok << 1000;
        QTest::newRow("999") << "999" << low << 0;
        QTest::newRow("0") << "0" << low << 0;
        QTest::newRow("-5") << "-5" << low << 0;
        QTest::newRow("typographic minus") << QStringLiteral("\u22125000") << low << 0;
        QTest::newRow("plus sign and blanks") << " +2000 " << ok << 2000;
        QTest::newRow("fraction with a point") << "1500.4" << ok << 1500;
        QTest::newRow("fraction with a comma") << "1500,6" << ok << 1501;
        QTest::newRow("half goes to the even neighbour above") << "999.5" << ok << 1000;
        QTest::newRow("half goes to the even neighbour below") << "1000.5" << ok << 1000;
        QTest::newRow("half of an odd number goes up") << "1001.5" << ok << 1002;
        QTest::newRow("just below a half of 999") << "999.49" << low << 0;
        QTest::newRow("exponent") << "1.5e4" << ok << 15000;
        QTest::newRow("largest 32-bit number") << "2147483647" << ok << 2147483647;
        QTest::newRow("above the 32-bit range") << "2147483648" << nan << 0;
        QTest::newRow("far above the 32-bit range") << "99999999999999999999" << nan << 0;
        QTest::newRow("below the 32-bit range") << "-2147483649" << nan << 0;
        QTest::newRow("empty") << "" << nan << 0;
        QTest::newRow("blanks only") << "   " << nan << 0;
        QTest::newRow("letters") << "abc" << nan << 0;
        QTest::newRow("digits and letters") << "1000ms" << nan << 0;
        QTest::newRow("hexadecimal") << "0x1000" << nan << 0;
        QTest::newRow("digit groups") << "180 000" << nan << 0;
        QTest::newRow("infinity") << "inf" << nan << 0;
        QTest::newRow("exponent out of range") << "1e400" << nan << 0;
    }
    void readTimeout() {
        QFETCH(QString, text);
        QFETCH(int, result);
        QFETCH(qint32, value);
        qint32 read = -1;
        QCOMPARE(int(SettingsInput::ReadTimeout(text, read)), result);
        QCOMPARE(read, result == int(TimeoutText::Accepted) ? value : -1);
    }

    void acceptLoginTakesTheTextsAsTypedAndForgetsTheCookie_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::newRow("unchanged") << "user"
                                   << "pass";
        QTest::newRow("blanks are kept") << " user "
                                         << " pass ";
        QTest::newRow("both empty") << ""
                                    << "";
    }
    void acceptLoginTakesTheTextsAsTypedAndForgetsTheCookie() {
        QFETCH(QString, user);
        QFETCH(QString, password);
        state.AccountLogin = QStringLiteral("user");
        state.AccountPassword = QStringLiteral("pass");
        state.LoginCookie = QStringLiteral("sid=held");
        SettingsInput::AcceptLogin(state, user, password);
        QCOMPARE(state.AccountLogin, user);
        QCOMPARE(state.AccountPassword, password);
        QVERIFY(state.LoginCookie.isEmpty());
    }
};

SKELLION_TEST_MAIN(tst_SettingsInput)
#include "tst_SettingsInput.moc"
