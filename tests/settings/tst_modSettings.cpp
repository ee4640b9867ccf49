// SPDX-License-Identifier: GPL-3.0-or-later
#include "network/ProxySettings.h"
#include "platform/SecretStore.h"
#include "platform/SettingsStore.h"
#include "program/Startup.h"
#include "settings/ListPosition.h"
#include "settings/modSettings.h"
#include "state/ProgramState.h"
#include "state/modMain.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/SecretService.h"
#include "tests/support/TestMain.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QFile>
#include <QSettings>

#include <sys/stat.h>

using skellion::test::ScriptedUi;
using skellion::test::SecretServiceAnswers;

namespace {

// The same name serves twice: as the key of the older form in the settings file and as the key of
// the password in SecretStore.
const QString PasswordKey = QStringLiteral("Autorization/Password");
const QString NotStored =
    QStringLiteral("Не удалось сохранить пароль: хранилище паролей недоступно. При следующем "
                   "запуске программы пароль нужно будет ввести заново.");

// Each call makes a new object, and destroying it writes its changes out. QSettings cannot be
// copied; returning it unnamed works because it is built directly in the caller's variable.
QSettings Settings() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QCoreApplication::organizationName(),
                     QCoreApplication::applicationName());
}

// A null value removes the key.
void Store(const QString& key, const QString& value) {
    // The change reaches the disk when settings goes out of scope at the end. An empty text that
    // is not null is stored as an empty value.
    QSettings settings = Settings();
    if (value.isNull())
        settings.remove(key);
    else
        settings.setValue(key, value);
}

QVariant Stored(const QString& key) {
    return Settings().value(key);
}

// The bytes on the disk, past the values that QSettings holds in memory.
QByteArray FileText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A write of the file puts a new file in its place.
ino_t Inode(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

const QString NotRead = QStringLiteral(
    "Не удалось прочитать сохранённый пароль: хранилище паролей недоступно или заблокировано. Пока "
    "пароль не введён в окне \"Параметры авторизации\", закачка на сервер идёт без входа в систему.");

// Blocks until the bus answers. A refused call also comes back as a message, of the error type, so
// each caller checks what it got by type or by arguments.
QDBusMessage SecretServiceCall(const QString& path, const QString& interface, const QString& method,
                               const QVariantList& arguments) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.secrets"), path, interface, method);
    call.setArguments(arguments);
    return QDBusConnection::sessionBus().call(call);
}

// The item that holds the secret of that key, locked or not; empty when there is none.
QString SecretItemPath(const QString& key = PasswordKey) {
    qDBusRegisterMetaType<QMap<QString, QString>>();
    // The search compares both attributes, so they must be the ones under which SecretStore files
    // its entries; otherwise the lookups here come back empty.
    const QMap<QString, QString> attributes = {{QStringLiteral("server"), QStringLiteral("Skellion")},
                                               {QStringLiteral("user"), key}};
    const QDBusMessage reply = SecretServiceCall(
        QStringLiteral("/org/freedesktop/secrets"), QStringLiteral("org.freedesktop.Secret.Service"),
        QStringLiteral("SearchItems"), {QVariant::fromValue(attributes)});
    // SearchItems answers with two lists, the unlocked items and the locked ones; an error does
    // not have that shape. Going through both lists lets the path be found before and after
    // LockKeyring().
    if (reply.arguments().size() != 2)
        return {};
    for (const QVariant& list : reply.arguments()) {
        const auto paths = qdbus_cast<QList<QDBusObjectPath>>(list);
        if (!paths.isEmpty())
            return paths.first().path();
    }
    return {};
}

// Get wraps the property in a variant, so there are two layers to take off. The locked keyring
// test compares the number before and after to see whether the item was written again.
quint64 SecretItemModified(const QString& item) {
    const QDBusMessage reply =
        SecretServiceCall(item, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                          {QStringLiteral("org.freedesktop.Secret.Item"), QStringLiteral("Modified")});
    return reply.arguments().isEmpty()
               ? 0
               : reply.arguments().first().value<QDBusVariant>().variant().toULongLong();
}

// True says only that the service answered without an error; the empty password after the next
// load shows that the lock took hold.
bool LockKeyring() {
    const QDBusMessage reply =
        SecretServiceCall(QStringLiteral("/org/freedesktop/secrets"),
                          QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("Lock"),
                          {QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath(
                              QStringLiteral("/org/freedesktop/secrets/collection/login"))})});
    return reply.type() == QDBusMessage::ReplyMessage;
}

// Answers with the fixed numbers it was given and records the calls instead of carrying them out:
// SelectLine does not alter ListIndex. An empty record means that the method was not called, and
// the order and number of calls are compared too.
class FakeList : public ListPosition {
public:
    FakeList(qint32 count, qint32 index, qint32 top = 0)
        : count_(count)
        , index_(index)
        , top_(top) {}
    qint32 ListCount() const override { return count_; }
    qint32 ListIndex() const override { return index_; }
    qint32 TopIndex() const override { return top_; }
    void SelectLine(qint32 line) override { selected << line; }
    void ScrollToTop(qint32 line) override { scrolled << line; }

    QList<qint32> selected;
    QList<qint32> scrolled;

private:
    qint32 count_, index_, top_;
};

} // namespace

class tst_modSettings : public QObject {
    Q_OBJECT

    ProgramState state;

private Q_SLOTS:
    // Runs before each row as well. The secret has to go along with the file: a password left
    // there would be used in place of the older form.
    void init() {
        Settings().clear();
        outside::SecretStore::Remove(PasswordKey);
    }

    void noSettingsGiveTheDefaults() {
        state.RequestTimeout = 1;
        state.AccountLogin = QStringLiteral("x");
        state.AccountPassword = QStringLiteral("x");
        modSettings::LoadSettings(state);
        QCOMPARE(state.RequestTimeout, 180000);
        QCOMPARE(state.AccountLogin, QString());
        QCOMPARE(state.AccountPassword, QString());
    }

    void timeoutBelow1000GivesTheDefault_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<qint32>("timeout");
        QTest::newRow("999") << "999" << 180000;
        QTest::newRow("1000 stays") << "1000" << 1000;
        QTest::newRow("larger stays") << "250000" << 250000;
        QTest::newRow("0") << "0" << 180000;
        QTest::newRow("negative") << "-5" << 180000;
        QTest::newRow("garbage") << "soon" << 180000;
        QTest::newRow("beyond 32 bits") << "99999999999" << 180000;
    }
    void timeoutBelow1000GivesTheDefault() {
        QFETCH(QString, stored);
        QFETCH(qint32, timeout);
        Store(QStringLiteral("HTTP/Timeout"), stored);
        modSettings::LoadSettings(state);
        QCOMPARE(state.RequestTimeout, timeout);
    }

    void settingsRoundTrip() {
        state.RequestTimeout = 4321;
        state.AccountLogin = QStringLiteral("Пользователь");
        state.AccountPassword.clear();
        modSettings::SaveSettings(state);
        state.RequestTimeout = 0;
        state.AccountLogin.clear();
        modSettings::LoadSettings(state);
        QCOMPARE(state.RequestTimeout, 4321);
        QCOMPARE(state.AccountLogin, QStringLiteral("Пользователь"));
        QCOMPARE(Stored(QStringLiteral("HTTP/Timeout")).toString(), QStringLiteral("4321"));
    }

    void copyAfterUpload_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("copy");
        QTest::newRow("nothing stored copies nothing") << QString() << 0;
        QTest::newRow("the direct link") << "1" << 1;
        QTest::newRow("Markdown") << "4" << 4;
        QTest::newRow("a number beyond the choices copies nothing") << "5" << 0;
        QTest::newRow("negative copies nothing") << "-1" << 0;
        QTest::newRow("garbage copies nothing") << "links" << 0;
    }
    void copyAfterUpload() {
        QFETCH(QString, stored);
        QFETCH(int, copy);
        if (!stored.isNull())
            Store(QStringLiteral("Upload/Copy After Upload"), stored);
        state.CopyAfterUpload = UploadCopy::HtmlCode;
        modSettings::LoadSettings(state);
        QCOMPARE(static_cast<int>(state.CopyAfterUpload), copy);
        state.CopyAfterUpload = UploadCopy::ForumCode;
        modSettings::SaveSettings(state);
        QCOMPARE(Stored(QStringLiteral("Upload/Copy After Upload")).toString(), QStringLiteral("2"));
    }

    // The older form: groups of four, the last character's group first; two hexadecimal digits of
    // the scrambled Windows-1251 byte, then two filler characters.
    void olderPasswordForm_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("password");
        // The groups F07F, 4900 and A2A5 give c, b and a, which reads abc from the back. The 49
        // for b returns in the filler row below, with other filler behind it.
        QTest::newRow("three groups, last character first") << "F07F4900A2A5"
                                                            << "abc";
        QTest::newRow("Cyrillic from Windows-1251") << "EB117B224433"
                                                    << "пар";
        QTest::newRow("filler is never read") << "52zz49..C2  "
                                              << "Ab1";
        QTest::newRow("lower-case digits") << "4a00a300"
                                           << "xy";
        // The 7 left after three whole groups is taken as a digit by itself and gives t, in front
        // because later groups are earlier characters.
        QTest::newRow("trailing one-character group is one digit") << "F07F4900A2A57"
                                                                   << "tabc";
        // One bad group empties the whole result; the two good ones do not give a partial
        // password.
        QTest::newRow("a group that is not hexadecimal") << "F07FG900A2A5"
                                                         << "";
        QTest::newRow("not hexadecimal at all") << "password"
                                                << "";
        // Number parsers often accept -1; here both places have to be hexadecimal digits.
        QTest::newRow("sign in a group") << "-1000000"
                                         << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void olderPasswordForm() {
        QFETCH(QString, stored);
        QFETCH(QString, password);
        QCOMPARE(modSettings::DecodeOldPassword(stored), password);
    }

    void olderFormIsReadWhenTheSecretServiceHoldsNothing() {
        Store(QStringLiteral("Autorization/Login"), QStringLiteral("user"));
        Store(QStringLiteral("Autorization/Password"), QStringLiteral("F07F4900A2A5"));
        modSettings::LoadAccount(state);
        QCOMPARE(state.AccountLogin, QStringLiteral("user"));
        QCOMPARE(state.AccountPassword, QStringLiteral("abc"));
    }

    void passwordMovesIntoTheSecretServiceAndSurvivesTheRun() {
        SKELLION_NEED_SECRET_SERVICE();
        ScriptedUi ui(state);
        Store(QStringLiteral("Autorization/Login"), QStringLiteral("user"));
        Store(QStringLiteral("Autorization/Password"), QStringLiteral("F07F4900A2A5"));
        QCOMPARE(modSettings::LoadAccount(state).Text(), QString());
        QCOMPARE(modSettings::SaveAccount(state).Text(), QString());
        QVERIFY(!Stored(QStringLiteral("Autorization/Password")).isValid());
        QString secret;
        QCOMPARE(outside::SecretStore::Read(PasswordKey, secret), outside::SecretStore::Result::Found);
        QCOMPARE(secret, QStringLiteral("abc"));

        state.AccountPassword.clear();
        QCOMPARE(modSettings::LoadAccount(state).Text(), QString());
        QCOMPARE(state.AccountPassword, QStringLiteral("abc"));

        state.AccountPassword = QStringLiteral("новый пароль");
        QCOMPARE(modSettings::SaveAccount(state).Text(), QString());
        state.AccountPassword.clear();
        QCOMPARE(modSettings::LoadAccount(state).Text(), QString());
        QCOMPARE(state.AccountPassword, QStringLiteral("новый пароль"));

        state.AccountPassword.clear();
        QCOMPARE(modSettings::SaveAccount(state).Text(), QString());
        QCOMPARE(outside::SecretStore::Read(PasswordKey, secret), outside::SecretStore::Result::NotFound);
        QVERIFY(ui.boxes.isEmpty());
        const QString settingsFile = Settings().fileName();
        QFile file(settingsFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains("abc"));
    }

    // Run on its own, with the session bus pointed nowhere (see CMakeLists.txt).
    void withoutSecretServiceThePasswordIsKeptAndTheUserToldOnce() {
        if (SecretServiceAnswers())
            QSKIP("a Secret Service answers; this case runs as tst_modSettings_noSecretService");
        ScriptedUi ui(state);
        Store(QStringLiteral("Autorization/Login"), QStringLiteral("user"));
        Store(QStringLiteral("Autorization/Password"), QStringLiteral("F07F4900A2A5"));
        QCOMPARE(modSettings::LoadAccount(state).Text(), QString());
        QCOMPARE(state.AccountPassword, QStringLiteral("abc"));
        // Nothing better holds it, so the older form stays, and keeps it for the next run: nothing to say.
        QCOMPARE(modSettings::SaveAccount(state).Text(), QString());
        QVERIFY(ui.boxes.isEmpty());
        QCOMPARE(Stored(QStringLiteral("Autorization/Password")).toString(), QStringLiteral("F07F4900A2A5"));

        state.AccountPassword = QStringLiteral("changed");
        const outside::Result notStored = modSettings::SaveAccount(state);
        QCOMPARE(notStored.Text(), NotStored);
        QCOMPARE(notStored.Detail(), QString());
        state.AccountPassword = QStringLiteral("changed again");
        QCOMPARE(modSettings::SaveAccount(state).Text(), QString());
        QCOMPARE(state.AccountPassword, QStringLiteral("changed again"));
        // Now the older form holds a password that is no longer in use.
        QVERIFY(!Stored(QStringLiteral("Autorization/Password")).isValid());
        QFile file(Settings().fileName());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains("changed"));
    }

    // Run on its own, with the session bus pointed nowhere (see CMakeLists.txt).
    void withoutSecretServiceLoadingTellsOfAMissingPassword_data() {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("oldForm"); // the older form's password in the settings
        QTest::addColumn<QString>("message");
        QTest::newRow("login without a password") << "user" << QString() << NotRead;
        QTest::newRow("login with the older form's password") << "user"
                                                              << "F07F4900A2A5" << QString();
        QTest::newRow("no login") << QString() << QString() << QString();
    }
    void withoutSecretServiceLoadingTellsOfAMissingPassword() {
        if (SecretServiceAnswers())
            QSKIP("a Secret Service answers; this case runs as tst_modSettings_noSecretService");
        QFETCH(QString, login);
        QFETCH(QString, oldForm);
        QFETCH(QString, message);
        Store(QStringLiteral("Autorization/Login"), login);
        Store(QStringLiteral("Autorization/Password"), oldForm);
        const outside::Result loaded = modSettings::LoadSettings(state);
        QCOMPARE(loaded.Ok(), message.isEmpty());
        QCOMPARE(loaded.Text(), message);
        QCOMPARE(loaded.Detail(), QString());
    }

    // Run on its own, with the session bus pointed nowhere (see CMakeLists.txt).
    void withoutSecretServiceAMissingPasswordIsToldOnce() {
        if (SecretServiceAnswers())
            QSKIP("a Secret Service answers; this case runs as tst_modSettings_noSecretService");
        ScriptedUi ui(state);
        Store(QStringLiteral("Autorization/Login"), QStringLiteral("user"));
        QVERIFY(modMain::Main(state));
        QCOMPARE(state.AccountPassword, QString());
        QCOMPARE(ui.Texts(), QStringList{NotRead});
        QCOMPARE(ui.boxes[0].style, outside::BoxStyle(16));
        QCOMPARE(modSettings::SaveAccount(state).Text(), QString());
        QCOMPARE(modSettings::SaveAccount(state).Text(), QString());
        QCOMPARE(ui.boxes.size(), 1);
    }

    // Run in a keyring of its own, which it locks (see CMakeLists.txt).
    void lockedKeyringKeepsThePasswordThroughTheRun() {
        if (qEnvironmentVariable("SKELLION_OWN_KEYRING") != u"1")
            QSKIP("locks the keyring; runs as tst_modSettings_lockedKeyring in a keyring of its own");
        ScriptedUi ui(state);
        Store(QStringLiteral("Autorization/Login"), QStringLiteral("user"));
        QVERIFY(outside::SecretStore::Write(PasswordKey, QStringLiteral("stored")));
        const QString item = SecretItemPath();
        QVERIFY(!item.isEmpty());
        const quint64 modified = SecretItemModified(item);
        outside::ProxySettings proxy;
        proxy.Type = outside::ProxySettings::Kind::Http;
        proxy.UserName = QStringLiteral("proxy user");
        proxy.Password = QStringLiteral("proxy password");
        QVERIFY(proxy.Save(QStringLiteral("HTTP Proxy"), true));
        const QString proxyItem = SecretItemPath(QStringLiteral("HTTP Proxy/Password"));
        QVERIFY(!proxyItem.isEmpty());
        const quint64 proxyModified = SecretItemModified(proxyItem);
        QVERIFY(LockKeyring());

        // Start-up: the password cannot be read, and the person is to be told so.
        QCOMPARE(modSettings::LoadAccount(state).Text(), NotRead);
        QCOMPARE(state.AccountPassword, QString());
        outside::ProxySettings loaded;
        loaded.Load(QStringLiteral("HTTP Proxy"), true);
        QCOMPARE(loaded.Password, QString());
        // The end of the run, and the proxy dialog closed without changes: the stored passwords are
        // neither overwritten nor removed.
        QCOMPARE(modSettings::SaveAccount(state).Text(), QString());
        loaded.Save(QStringLiteral("HTTP Proxy"), true);
        QVERIFY(ui.boxes.isEmpty());
        QCOMPARE(SecretItemPath(), item);
        QCOMPARE(SecretItemModified(item), modified);
        QCOMPARE(SecretItemPath(QStringLiteral("HTTP Proxy/Password")), proxyItem);
        QCOMPARE(SecretItemModified(proxyItem), proxyModified);
    }

    void saveListPosition_data() {
        QTest::addColumn<qint32>("count");
        QTest::addColumn<qint32>("index");
        QTest::addColumn<qint32>("top");
        QTest::addColumn<QString>("lastSelected");
        QTest::addColumn<QString>("topIndex");
        QTest::newRow("selected line and top line") << 10 << 7 << 4 << "7"
                                                    << "4";
        QTest::newRow("nothing selected keeps the stored position") << 10 << -1 << 0 << "3"
                                                                    << "1";
        QTest::newRow("empty list keeps the stored position") << 0 << -1 << 0 << "3"
                                                              << "1";
        // 32767 is the largest signed 16-bit number; 39999 and 39990 both end there.
        QTest::newRow("beyond 16 bits is held at the largest") << 40000 << 39999 << 39990 << "32767"
                                                               << "32767";
    }
    void saveListPosition() {
        QFETCH(qint32, count);
        QFETCH(qint32, index);
        QFETCH(qint32, top);
        QFETCH(QString, lastSelected);
        QFETCH(QString, topIndex);
        Store(QStringLiteral("List/Last Selected"), QStringLiteral("3"));
        Store(QStringLiteral("List/Top Index"), QStringLiteral("1"));
        FakeList list(count, index, top);
        modSettings::SaveListPosition(list);
        QCOMPARE(Stored(QStringLiteral("List/Last Selected")).toString(), lastSelected);
        QCOMPARE(Stored(QStringLiteral("List/Top Index")).toString(), topIndex);
    }

    // What the close saves, in one batch: nothing reaches the file until the batch ends, every value is
    // read back meanwhile, and then the file is written once with all of them.
    void aBatchWritesTheFileOnceWhenItEnds() {
        Store(QStringLiteral("HTTP/Timeout"), QStringLiteral("1000"));
        const QString path = Settings().fileName();
        const QByteArray before = FileText(path);
        const ino_t inode = Inode(path);
        QVERIFY(inode != 0);
        state.RequestTimeout = 4321;
        state.AccountLogin = QStringLiteral("anna");
        state.AccountPassword.clear();
        FakeList list(10, 7, 4);
        {
            outside::SettingsStore store;
            const outside::SettingsStore::Batch batch(store);
            modSettings::SaveSettings(state, store);
            {
                const outside::SettingsStore::Batch inner(store);
                modSettings::SaveListPosition(list, store);
            }
            QCOMPARE(FileText(path), before);
            QCOMPARE(Inode(path), inode);
            QCOMPARE(store.ReadSetting(QStringLiteral("HTTP"), QStringLiteral("Timeout"), 1, 0).toInt(),
                     4321);
            QCOMPARE(store.ReadSetting(QStringLiteral("List"), QStringLiteral("Top Index"), 1, 0).toInt(), 4);
        }
        QVERIFY(Inode(path) != inode);
        const QByteArray after = FileText(path);
        for (const char* line : {"Timeout=4321", "Login=anna", "Last%20Selected=7", "Top%20Index=4"})
            QVERIFY2(after.contains(line), line);

        // After the batch every write goes to the file at once again.
        outside::SettingsStore().WriteSetting(QStringLiteral("HTTP"), QStringLiteral("Timeout"), 1, 5000);
        QVERIFY(FileText(path).contains("Timeout=5000"));
    }

    void restoreListPosition_data() {
        QTest::addColumn<QString>("lastSelected"); // null: not stored
        QTest::addColumn<QString>("topIndex");
        QTest::addColumn<qint32>("count");
        QTest::addColumn<qint32>("current");
        QTest::addColumn<QList<qint32>>("selected");
        QTest::addColumn<QList<qint32>>("scrolled");
        // A null QString makes Store remove the key; an empty text would be stored instead.
        const QString none;
        QTest::newRow("nothing stored, nothing selected: first line")
            << none << none << 10 << -1 << QList<qint32>{0} << QList<qint32>{};
        QTest::newRow("nothing stored keeps the current line")
            << none << none << 10 << 3 << QList<qint32>{3} << QList<qint32>{};
        QTest::newRow("stored position") << "7"
                                         << "4" << 10 << -1 << QList<qint32>{7} << QList<qint32>{4};
        QTest::newRow("stored -1 means none stored")
            << "-1"
            << "0" << 10 << 2 << QList<qint32>{2} << QList<qint32>{0};
        QTest::newRow("beyond the last line selects nothing new")
            << "20"
            << "15" << 10 << -1 << QList<qint32>{} << QList<qint32>{};
        QTest::newRow("last line") << "9"
                                   << "9" << 10 << -1 << QList<qint32>{9} << QList<qint32>{9};
        QTest::newRow("negative other than -1") << "-5"
                                                << "-5" << 10 << 1 << QList<qint32>{} << QList<qint32>{};
        QTest::newRow("empty list does nothing") << "0"
                                                 << "0" << 0 << -1 << QList<qint32>{} << QList<qint32>{};
        QTest::newRow("garbage reads as the defaults")
            << "x"
            << "top" << 10 << -1 << QList<qint32>{0} << QList<qint32>{};
        QTest::newRow("beyond 16 bits reads as the defaults")
            << "70000"
            << "70000" << 100000 << 4 << QList<qint32>{4} << QList<qint32>{};
    }
    void restoreListPosition() {
        QFETCH(QString, lastSelected);
        QFETCH(QString, topIndex);
        QFETCH(qint32, count);
        QFETCH(qint32, current);
        QFETCH(QList<qint32>, selected);
        QFETCH(QList<qint32>, scrolled);
        Store(QStringLiteral("List/Last Selected"), lastSelected);
        Store(QStringLiteral("List/Top Index"), topIndex);
        FakeList list(count, current);
        modSettings::RestoreListPosition(list);
        QCOMPARE(list.selected, selected);
        QCOMPARE(list.scrolled, scrolled);
    }

    void aSettingsFileOfGarbageGivesTheDefaults() {
        QFile file(Settings().fileName());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[HTTP]\nTimeout=12 minutes\n[Autorization]\nPassword=not-a-password\n"
                   "[List]\nLast Selected=0x7\nTop Index=@Invalid()\n");
        file.close();
        Settings().sync();

        modSettings::LoadSettings(state);
        QCOMPARE(state.RequestTimeout, 180000);
        QCOMPARE(state.AccountPassword, QString());
        FakeList list(5, -1);
        modSettings::RestoreListPosition(list);
        QCOMPARE(list.selected, QList<qint32>{0});
        QCOMPARE(list.scrolled, QList<qint32>{});
    }
};

SKELLION_TEST_MAIN(tst_modSettings)
#include "tst_modSettings.moc"
