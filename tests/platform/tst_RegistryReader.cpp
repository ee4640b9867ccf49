// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/RegistryReader.h"
#include "platform/SettingsStore.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using outside::HKEY_CURRENT_USER;
using outside::RegistryReader;

using skellion::test::WriteFile;

namespace {
const QString TarnlowKey = QStringLiteral("Software\\TarnlowToolbar\\History");
const QString GeckoKey = QStringLiteral("Software\\GeckoTarnlowToolbar\\History");

QString Fixture(const char* name) {
    return QStringLiteral(SKELLION_TEST_DATA "/registry/") + QLatin1String(name);
}
} // namespace

class tst_RegistryReader : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QString WriteHive(const QByteArray& bytes) {
        static int n = 0;
        const QString path = m_dir.filePath(QStringLiteral("hive%1.reg").arg(++n));
        WriteFile(path, bytes);
        return path;
    }

    // One value in a Wine hive, written as the line "name"=<data>.
    QString ReadWineValue(const QByteArray& data, qint32& kind) {
        RegistryReader reader(
            WriteHive("WINE REGISTRY Version 2\n\n[Software\\\\Test] 1797590877\n\"v\"=" + data + "\n"));
        return reader.ReadValue(HKEY_CURRENT_USER, QStringLiteral("Software\\Test"), QStringLiteral("v"), 0,
                                kind);
    }

private Q_SLOTS:
    void readsEachForm_data() {
        QTest::addColumn<QString>("hive");
        QTest::newRow("Wine user.reg") << Fixture("user.reg");
        QTest::newRow("export 5.00 in UTF-16LE") << Fixture("export5.reg");
        QTest::newRow("REGEDIT4 in Windows-1251") << Fixture("regedit4.reg");
    }

    void readsEachForm() {
        QFETCH(QString, hive);
        RegistryReader reader(hive);

        // Values of other kinds are listed too; a subkey's values or another root's are not.
        const QStringList expected = {
            QStringLiteral("history(0).image_link"),
            QStringLiteral("history(0).thumb_link"),
            QStringLiteral("history(0).image_name"),
            QStringLiteral("History(1).IMAGE_LINK"),
            QStringLiteral("history(1).thumb_link"),
            QStringLiteral("history(1).image_name"),
            QStringLiteral("history(2).image_name"),
            QStringLiteral("history(3).date"),
            QStringLiteral("counter"),
            QStringLiteral("history(4).image_link"),
            QStringLiteral("history(5).image_link"),
        };
        QCOMPARE(reader.EnumValues(HKEY_CURRENT_USER, TarnlowKey), expected);
        qint32 converted = 0;
        QCOMPARE(reader.ReadValue(HKEY_CURRENT_USER, TarnlowKey, QStringLiteral("history(4).image_link"), 0,
                                  converted),
                 QStringLiteral("1"));
        QCOMPARE(converted, RegistryReader::REG_DWORD);
        QCOMPARE(reader.ReadValue(HKEY_CURRENT_USER, TarnlowKey, QStringLiteral("history(5).image_link"), 0,
                                  converted),
                 QStringLiteral("http"));
        QCOMPARE(
            reader.EnumValues(HKEY_CURRENT_USER, GeckoKey),
            QStringList({QStringLiteral("history(0).image_link"), QStringLiteral("history(0).image_name"),
                         QStringLiteral("history(1).image_link")}));

        qint32 kind = 0;
        QCOMPARE(
            reader.ReadValue(HKEY_CURRENT_USER, TarnlowKey, QStringLiteral("history(0).image_name"), 0, kind),
            QStringLiteral("Кот.jpg"));
        QCOMPARE(kind, RegistryReader::REG_SZ);
        QCOMPARE(
            reader.ReadValue(HKEY_CURRENT_USER, TarnlowKey, QStringLiteral("History(1).IMAGE_LINK"), 0, kind),
            QStringLiteral("http://i.tarnlow.example/p/1.png?a=1&b=\"2\""));
        QCOMPARE(
            reader.ReadValue(HKEY_CURRENT_USER, TarnlowKey, QStringLiteral("history(1).image_name"), 0, kind),
            QStringLiteral("C:\\Фото\\1.png"));

        kind = 0;
        QCOMPARE(
            reader.ReadValue(HKEY_CURRENT_USER, TarnlowKey, QStringLiteral("history(1).thumb_link"), 0, kind),
            QString());
        QCOMPARE(kind, RegistryReader::REG_SZ);

        // Key paths and value names are found without regard to case, as the registry finds them.
        QCOMPARE(reader.ReadValue(HKEY_CURRENT_USER, QStringLiteral("SOFTWARE\\tarnlowtoolbar\\history"),
                                  QStringLiteral("HISTORY(0).IMAGE_LINK"), 0, kind),
                 QStringLiteral("http://i.tarnlow.example/p/0.jpg"));

        QCOMPARE(
            reader.ReadValue(HKEY_CURRENT_USER, TarnlowKey, QStringLiteral("history(9).image_link"), 0, kind),
            QString());
        QCOMPARE(kind, 0);
        QCOMPARE(reader.EnumValues(HKEY_CURRENT_USER, TarnlowKey + QStringLiteral("\\Sub")),
                 QStringList{QStringLiteral("history(8).image_link")});
    }

    void missingKeyIsNothing() {
        RegistryReader reader(Fixture("export5.reg"));
        QVERIFY(!reader.EnumValues(HKEY_CURRENT_USER, QStringLiteral("Software\\Missing")).has_value());
        // The machine's key of the same path is not the user's.
        QVERIFY(!reader.EnumValues(0x80000002u, TarnlowKey).has_value());
        qint32 kind = 7;
        QCOMPARE(reader.ReadValue(HKEY_CURRENT_USER, QStringLiteral("Software\\Missing"),
                                  QStringLiteral("a.b"), 0, kind),
                 QString());
        QCOMPARE(kind, 0);
    }

    void keyWithoutValuesIsEmpty() {
        RegistryReader reader(WriteHive("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Empty]\r\n"));
        QCOMPARE(reader.EnumValues(HKEY_CURRENT_USER, QStringLiteral("Software\\Empty")), QStringList());
    }

    void unreadableHiveHoldsNoKeys_data() {
        QTest::addColumn<QString>("hive");
        QTest::newRow("missing file") << m_dir.filePath(QStringLiteral("none.reg"));
        QTest::newRow("a folder") << m_dir.path();
        QTest::newRow("bytes of no known form") << Fixture("damaged.reg");
        QTest::newRow("empty file") << WriteHive(QByteArray());
        QTest::newRow("text without a header")
            << WriteHive("[Software\\\\TarnlowToolbar\\\\History]\n\"history(0).image_link\"=\"x\"\n");
        QTest::newRow("UTF-16 cut in the middle of a character")
            << WriteHive(QByteArray("\xFF\xFEW\0i\0n\0", 8) + QByteArray("d", 1));
    }

    void unreadableHiveHoldsNoKeys() {
        QFETCH(QString, hive);
        RegistryReader reader(hive);
        QVERIFY(!reader.EnumValues(HKEY_CURRENT_USER, TarnlowKey).has_value());
    }

    void wineEscapes_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("text");
        QTest::newRow("backslash and quote") << QByteArray("\"a\\\\b\\\"c\"") << QStringLiteral("a\\b\"c");
        QTest::newRow("C escapes") << QByteArray("\"a\\tb\\nc\\rd\"") << QStringLiteral("a\tb\nc\rd");
        QTest::newRow("hex code unit, shortest form") << QByteArray("\"\\x451.\"") << QStringLiteral("ё.");
        QTest::newRow("hex code unit before a hex digit")
            << QByteArray("\"\\x04511\"") << QStringLiteral("ё1");
        QTest::newRow("surrogate pair as two code units")
            << QByteArray("\"\\xd83d\\xde00\"") << QString::fromUtf8("\xF0\x9F\x98\x80");
        QTest::newRow("octal") << QByteArray("\"\\101\\0102\"") << QStringLiteral("A\b2");
        QTest::newRow("NUL ends the text") << QByteArray("\"before\\0after\"") << QStringLiteral("before");
        QTest::newRow("unknown escape stands for itself") << QByteArray("\"\\q\"") << QStringLiteral("q");
        QTest::newRow("raw UTF-8") << QByteArray("\"Кот\"") << QStringLiteral("Кот");
    }

    void wineEscapes() {
        QFETCH(QByteArray, data);
        QFETCH(QString, text);
        qint32 kind = 0;
        QCOMPARE(ReadWineValue(data, kind), text);
        QCOMPARE(kind, RegistryReader::REG_SZ);
    }

    void valuesOfOtherKindsAreConvertedToText_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint32>("kind");
        QTest::newRow("dword as decimal digits")
            << QByteArray("dword:0000002a") << QStringLiteral("42") << RegistryReader::REG_DWORD;
        QTest::newRow("largest dword is unsigned")
            << QByteArray("dword:ffffffff") << QStringLiteral("4294967295") << RegistryReader::REG_DWORD;
        QTest::newRow("qword in bytes, low byte first") << QByteArray("hex(b):00,01,00,00,00,00,00,00")
                                                        << QStringLiteral("256") << RegistryReader::REG_QWORD;
        QTest::newRow("expandable string of Wine")
            << QByteArray("str(2):\"%HOME%\\\\x\"") << QStringLiteral("%HOME%\\x")
            << RegistryReader::REG_EXPAND_SZ;
        QTest::newRow("expandable string in UTF-16LE bytes")
            << QByteArray("hex(2):41,00,1a,04,00,00") << QStringLiteral("A\u041a")
            << RegistryReader::REG_EXPAND_SZ;
        QTest::newRow("multi-string, one string a line")
            << QByteArray("hex(7):61,00,00,00,62,00,00,00,00,00") << QStringLiteral("a\r\nb")
            << RegistryReader::REG_MULTI_SZ;
        QTest::newRow("binary read as UTF-16LE up to a NUL")
            << QByteArray("hex:1f,04,40,04,38,04,00,00,41,00") << QStringLiteral("При")
            << RegistryReader::REG_BINARY;
        QTest::newRow("binary over continuation lines")
            << QByteArray("hex:68,00,74,00,\\\n  74,00,70,00") << QStringLiteral("http")
            << RegistryReader::REG_BINARY;
    }

    void valuesOfOtherKindsAreConvertedToText() {
        QFETCH(QByteArray, data);
        QFETCH(QString, text);
        QFETCH(qint32, kind);
        qint32 read = 0;
        QCOMPARE(ReadWineValue(data, read), text);
        QCOMPARE(read, kind);
    }

    void unreadableValuesAreNotListed_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("dword of too many digits") << QByteArray("dword:000000001");
        QTest::newRow("dword that is not hexadecimal") << QByteArray("dword:0000000g");
        QTest::newRow("binary that is not hexadecimal") << QByteArray("hex:01,zz");
        QTest::newRow("deleted value") << QByteArray("-");
        QTest::newRow("unterminated string") << QByteArray("\"open");
    }

    void unreadableValuesAreNotListed() {
        QFETCH(QByteArray, data);
        qint32 kind = 0;
        QCOMPARE(ReadWineValue(data, kind), QString());
        QCOMPARE(kind, 0);
    }

    void damagedLinesArePassedOver() {
        RegistryReader reader(WriteHive("WINE REGISTRY Version 2\n"
                                        "[Software\\\\Test\\]x] 1\n"
                                        "\"a.b\"=\"1\"\n"
                                        "\"broken\n"
                                        "garbage line\n"
                                        "\"c.d\"=hex:00,\\\n"
                                        "  \"e.f\"=\"in a continuation\"\n"
                                        "\"a.B\"=\"2\"\n"
                                        "\"g.h\"  =  \"3\"\n"));
        // A later value of the same name replaces the earlier one and keeps its place.
        QCOMPARE(reader.EnumValues(HKEY_CURRENT_USER, QStringLiteral("Software\\Test]x")),
                 QStringList({QStringLiteral("a.b"), QStringLiteral("g.h")}));
        qint32 kind = 0;
        QCOMPARE(reader.ReadValue(HKEY_CURRENT_USER, QStringLiteral("Software\\Test]x"),
                                  QStringLiteral("a.b"), 0, kind),
                 QStringLiteral("2"));
    }

    void exportRootAndDeletedKeys() {
        RegistryReader reader(WriteHive("Windows Registry Editor Version 5.00\r\n"
                                        "[HKEY_CURRENT_USER]\r\n"
                                        "@=\"root\"\r\n"
                                        "[-HKEY_CURRENT_USER\\Software\\Gone]\r\n"
                                        "\"a.b\"=\"x\"\r\n"
                                        "[hkey_current_user\\Software\\Kept]\r\n"
                                        "\"a.b\"=-\r\n"
                                        "\"c.d\"=\"y\"\r\n"));
        QCOMPARE(reader.EnumValues(HKEY_CURRENT_USER, QString()), QStringList{QString()});
        QVERIFY(!reader.EnumValues(HKEY_CURRENT_USER, QStringLiteral("Software\\Gone")).has_value());
        QCOMPARE(reader.EnumValues(HKEY_CURRENT_USER, QStringLiteral("Software\\Kept")),
                 QStringList{QStringLiteral("c.d")});
    }

    void defaultHivePath() {
        const QByteArray oldPrefix = qgetenv("WINEPREFIX");
        outside::SettingsStore settings;

        qunsetenv("WINEPREFIX");
        QCOMPARE(RegistryReader::DefaultHivePath(), QDir::homePath() + QStringLiteral("/.wine/user.reg"));
        qputenv("WINEPREFIX", "/srv/prefix");
        QCOMPARE(RegistryReader::DefaultHivePath(), QStringLiteral("/srv/prefix/user.reg"));
        settings.WriteSetting(QStringLiteral("Registry"), QStringLiteral("File"), 0, Fixture("regedit4.reg"));
        QCOMPARE(RegistryReader().HivePath(), Fixture("regedit4.reg"));

        settings.RemoveSetting(QStringLiteral("Registry"), QStringLiteral("File"));
        if (oldPrefix.isNull())
            qunsetenv("WINEPREFIX");
        else
            qputenv("WINEPREFIX", oldPrefix);
    }
};

SKELLION_TEST_MAIN(tst_RegistryReader)
#include "tst_RegistryReader.moc"
