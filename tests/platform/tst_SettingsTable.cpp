// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SettingsStore.h"
#include "platform/SettingsTable.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <functional>

namespace keys = outside::settings;
using outside::SettingsStore;
using Writes = std::function<void(SettingsStore&)>;
Q_DECLARE_METATYPE(Writes)

namespace {

QString FilePath() {
    return QSettings().fileName();
}

QByteArray FileText() {
    QFile file(FilePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteFileText(const QByteArray& text) {
    QDir().mkpath(QFileInfo(FilePath()).path());
    QFile file(FilePath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(text), text.size());
}

} // namespace

class tst_SettingsTable : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { QFile::remove(FilePath()); }

    // The lines that the store wrote, key by key, before the keys had a table.
    void everyEntryIsWrittenAsBefore_data() {
        QTest::addColumn<Writes>("writes");
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("timeout as a whole number")
            << Writes([](SettingsStore& s) { s.Write(keys::RequestTimeout, 4321); })
            << QByteArray("[HTTP]\nTimeout=4321\n");
        QTest::newRow("login with a comma and quotes, in quotes") << Writes([](SettingsStore& s) {
            s.Write(keys::AccountLogin, QStringLiteral("Пользователь, \"co\""));
        }) << QByteArray("[Autorization]\nLogin=\"Пользователь, \\\"co\\\"\"\n");
        QTest::newRow("older password removed, login kept") << Writes([](SettingsStore& s) {
            s.Write(keys::OldAccountPassword, QStringLiteral("F07F4900A2A5"));
            s.Write(keys::AccountLogin, QStringLiteral("@anna"));
            s.Remove(keys::OldAccountPassword);
        }) << QByteArray("[Autorization]\nLogin=@@anna\n");
        QTest::newRow("list position: none and the largest 16-bit line") << Writes([](SettingsStore& s) {
            s.Write(keys::ListLastSelected, -1);
            s.Write(keys::ListTopIndex, 32767);
        }) << QByteArray("[List]\nLast%20Selected=-1\nTop%20Index=32767\n");
        QTest::newRow("proxy with an empty user name") << Writes([](SettingsStore& s) {
            s.Write(keys::ProxyType, 3);
            s.Write(keys::ProxyHost, QStringLiteral("10.0.0.1"));
            s.Write(keys::ProxyPort, 1080);
            s.Write(keys::ProxyUserName, QString());
        }) << QByteArray("[HTTP%20Proxy]\nHost=10.0.0.1\nPort=1080\nType=3\nUserName=\n");
        QTest::newRow("hosts with a port and a scheme")
            << Writes([](SettingsStore& s) {
                   s.Write(keys::MainHost, QStringLiteral("127.0.0.1:8080"));
                   s.Write(keys::AccountHost, QStringLiteral("https://my.example"));
                   s.Write(keys::Domain, QStringLiteral("127.0.0.1"));
               })
            << QByteArray("[Tarnlow]\nAccountHost=https://my.example\nDomain=127.0.0.1\n"
                          "MainHost=127.0.0.1:8080\n");
        QTest::newRow("column widths joined by commas, in quotes") << Writes([](SettingsStore& s) {
            s.Write(keys::TaskColumnWidths, {188, 72, 94, 48, 600});
        }) << QByteArray("[Column%20Widths]\nTasks%20List=\"188,72,94,48,600\"\n");
        QTest::newRow("one column width, bare")
            << Writes([](SettingsStore& s) { s.Write(keys::TaskColumnWidths, {188}); })
            << QByteArray("[Column%20Widths]\nTasks%20List=188\n");
        QTest::newRow("registry file with spaces in its path") << Writes([](SettingsStore& s) {
            s.Write(keys::RegistryFile, QStringLiteral("/home/anna/My Files/user.reg"));
        }) << QByteArray("[Registry]\nFile=/home/anna/My Files/user.reg\n");
    }
    void everyEntryIsWrittenAsBefore() {
        QFETCH(Writes, writes);
        QFETCH(QByteArray, file);
        SettingsStore store;
        writes(store);
        QCOMPARE(FileText(), file);
    }

    void oddValuesReadAsTheDefaults_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("sections without their keys")
            << QByteArray("[HTTP]\n[Autorization]\nUser=anna\n[List]\n[HTTP%20Proxy]\n[Tarnlow]\n"
                          "[Column%20Widths]\nOther%20List=1,2\n[Registry]\n");
        QTest::newRow("numbers that are not whole numbers")
            << QByteArray("[HTTP]\nTimeout=soon\n[List]\nLast%20Selected=1.5\nTop%20Index=\n"
                          "[HTTP%20Proxy]\nType=http\nPort=99999999999\n");
        QTest::newRow("a width that is not a number")
            << QByteArray("[Column%20Widths]\nTasks%20List=\"188,wide,94\"\n");
        QTest::newRow("a negative width") << QByteArray("[Column%20Widths]\nTasks%20List=\"188,-1\"\n");
        QTest::newRow("no widths") << QByteArray("[Column%20Widths]\nTasks%20List=\n");
    }
    void oddValuesReadAsTheDefaults() {
        QFETCH(QByteArray, file);
        WriteFileText(file);
        const SettingsStore store;
        QCOMPARE(store.Read(keys::RequestTimeout), 180000);
        QCOMPARE(store.Read(keys::AccountLogin), QString());
        QCOMPARE(store.Read(keys::OldAccountPassword), QString());
        QCOMPARE(store.Read(keys::ListLastSelected), -1);
        QCOMPARE(store.Read(keys::ListTopIndex), -1);
        QCOMPARE(store.Read(keys::ProxyType), 0);
        QCOMPARE(store.Read(keys::ProxyHost), QString());
        QCOMPARE(store.Read(keys::ProxyPort), 0);
        QCOMPARE(store.Read(keys::ProxyUserName), QString());
        QCOMPARE(store.Read(keys::MainHost), QStringLiteral("www.tarnlow.example"));
        QCOMPARE(store.Read(keys::AccountHost), QStringLiteral("my.tarnlow.example"));
        QCOMPARE(store.Read(keys::Domain), QStringLiteral("tarnlow.example"));
        QCOMPARE(store.Read(keys::TaskColumnWidths), QList<int>({188, 72, 94, 48, 600}));
        QCOMPARE(store.Read(keys::RegistryFile), QString());
        // The file was read: whatever their values, the keys that it holds are there.
        QCOMPARE(store.Contains(keys::RequestTimeout), file.contains("Timeout="));
        QCOMPARE(store.Contains(keys::ProxyType), file.contains("Type="));
        QCOMPARE(store.Contains(keys::TaskColumnWidths), file.contains("Tasks%20List="));
    }
};

SKELLION_TEST_MAIN(tst_SettingsTable)
#include "tst_SettingsTable.moc"
