// SPDX-License-Identifier: GPL-3.0-or-later
#include "linkbase/CLinks.h"
#include "linkbase/ReadToolbarHistory.h"
#include "platform/SettingsStore.h"
#include "platform/SupportLibrary.h"
#include "state/ProgramState.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestMain.h"

#include <QFile>
#include <QTemporaryDir>

using skellion::test::WriteFile;

namespace {
QString Fixture(const char* name) {
    return QStringLiteral(SKELLION_TEST_DATA "/registry/") + QLatin1String(name);
}

void UseHive(const QString& path) {
    outside::SettingsStore().WriteSetting(QStringLiteral("Registry"), QStringLiteral("File"), 0, path);
}
} // namespace

class tst_ReadToolbarHistory : public QObject {
    Q_OBJECT

    ProgramState state;

    QTemporaryDir m_dir;

    QString WriteHive(const QByteArray& bytes) {
        static int n = 0;
        const QString path = m_dir.filePath(QStringLiteral("hive%1.reg").arg(++n));
        WriteFile(path, bytes);
        return path;
    }

private Q_SLOTS:
    void readsBothToolbars_data() {
        QTest::addColumn<QString>("hive");
        QTest::newRow("Wine user.reg") << Fixture("user.reg");
        QTest::newRow("export 5.00 in UTF-16LE") << Fixture("export5.reg");
        QTest::newRow("REGEDIT4 in Windows-1251") << Fixture("regedit4.reg");
    }

    void readsBothToolbars() {
        QFETCH(QString, hive);
        UseHive(hive);
        const std::shared_ptr<CLinks> links = modMain::ReadToolbarHistory();
        QVERIFY(links);

        // The first toolbar's records first, whatever the order in the hive; equal record keys of the two
        // toolbars stay apart. The value "counter" has no "." and makes no entry.
        const QStringList keys = {
            QStringLiteral("history(0)"),       QStringLiteral("history(1)"),
            QStringLiteral("history(2)"),       QStringLiteral("history(3)"),
            QStringLiteral("history(4)"),       QStringLiteral("history(5)"),
            QStringLiteral("gecko_history(0)"), QStringLiteral("gecko_history(1)"),
        };
        QCOMPARE(links->Count(), keys.size());
        for (qint32 i = 0; i < links->Count(); ++i) {
            QCOMPARE(links->Key(i), keys[i]);
            QCOMPARE(links->Item(i)->Location, outside::qsGetFullUserName(0));
        }

        const CLink& first = *links->Item(0);
        QCOMPARE(first.image_link, QStringLiteral("http://i.tarnlow.example/p/0.jpg"));
        QCOMPARE(first.thumb_link(), QStringLiteral("http://t.tarnlow.example/p/0.jpg"));
        QCOMPARE(first.image_name, QStringLiteral("Кот.jpg"));

        // An empty thumbnail address falls back to the picture's.
        const CLink& second = *links->Item(1);
        QCOMPARE(second.image_link, QStringLiteral("http://i.tarnlow.example/p/1.png?a=1&b=\"2\""));
        QCOMPARE(second.thumb_link(), second.image_link);
        QCOMPARE(second.image_name, QStringLiteral("C:\\Фото\\1.png"));

        // A record without an address, and one whose only value names no field.
        QCOMPARE(links->Item(2)->image_link, QString());
        QCOMPARE(links->Item(2)->image_name, QStringLiteral("no address.gif"));
        QCOMPARE(links->Item(3)->image_link, QString());
        QCOMPARE(links->Item(3)->image_name, QString());

        // A dword, and bytes of a UTF-16 text, converted to text.
        QCOMPARE(links->Item(4)->image_link, QStringLiteral("1"));
        QCOMPARE(links->Item(5)->image_link, QStringLiteral("http"));

        QCOMPARE(links->Item(6)->image_link, QStringLiteral("http://i.tarnlow.example/p/g0.jpg"));
        QCOMPARE(links->Item(7)->image_link, QStringLiteral("http://I.TARNLOW.example/p/0.jpg"));
    }

    void mergeAddsEachAddressOnce() {
        UseHive(Fixture("user.reg"));
        CLinks base;
        qint32 pictures = 0;
        qint32 thumbs = 0;
        // history(3) has an empty address like history(2); gecko_history(1) is history(0) in other letter
        // case.
        QCOMPARE(base.Update(*modMain::ReadToolbarHistory(), QString(), pictures, thumbs, state), 6);
        QCOMPARE(base.Key(5), QStringLiteral("new_history(6)"));
        QCOMPARE(base.Item(5)->image_link, QStringLiteral("http://i.tarnlow.example/p/g0.jpg"));
        QCOMPARE(base.Update(*modMain::ReadToolbarHistory(), QString(), pictures, thumbs, state), 0);
        QCOMPARE(pictures, 0);
        QCOMPARE(thumbs, 0);
    }

    void oneToolbarAlone() {
        UseHive(WriteHive("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\GeckoTarnlowToolbar\\History]\r\n"
                          "\"history(0).image_link\"=\"http://i.tarnlow.example/p/g.jpg\"\r\n"));
        const std::shared_ptr<CLinks> links = modMain::ReadToolbarHistory();
        QVERIFY(links);
        QCOMPARE(links->Count(), 1);
        QCOMPARE(links->Key(0), QStringLiteral("gecko_history(0)"));
    }

    // Values that are not strings are read as their data converted to text.
    void valuesOfOtherKindsBecomeText() {
        UseHive(WriteHive("WINE REGISTRY Version 2\n[Software\\\\TarnlowToolbar\\\\History] 1\n"
                          "\"history(0).image_link\"=dword:00000001\n"
                          "\"history(0).image_name\"=str(2):\"%USERNAME%.jpg\"\n"));
        const std::shared_ptr<CLinks> links = modMain::ReadToolbarHistory();
        QVERIFY(links);
        QCOMPARE(links->Count(), 1);
        QCOMPARE(links->Item(0)->image_link, QStringLiteral("1"));
        QCOMPARE(links->Item(0)->image_name, QStringLiteral("%USERNAME%.jpg"));
    }

    void controlCharactersDropped_data() {
        QTest::addColumn<QByteArray>("value"); // as the hive writes it
        QTest::addColumn<QString>("expected");
        QTest::newRow("SOH") << QByteArray("a\\x01z.jpg") << QStringLiteral("az.jpg");
        QTest::newRow("US") << QByteArray("a\\x1fz.jpg") << QStringLiteral("az.jpg");
        QTest::newRow("several in a row") << QByteArray("a\\x01\\x1f\\x7z.jpg") << QStringLiteral("az.jpg");
        QTest::newRow("tab, line feed and carriage return kept")
            << QByteArray("a\\t\\n\\rz") << QStringLiteral("a\t\n\rz");
    }

    void controlCharactersDropped() {
        QFETCH(QByteArray, value);
        QFETCH(QString, expected);
        UseHive(WriteHive("WINE REGISTRY Version 2\n[Software\\\\TarnlowToolbar\\\\History] 1\n"
                          "\"history(0).image_name\"=\"" +
                          value + "\"\n"));
        const std::shared_ptr<CLinks> links = modMain::ReadToolbarHistory();
        QVERIFY(links);
        QCOMPARE(links->Count(), 1);
        QCOMPARE(links->Item(0)->image_name, expected);
    }

    void noHistory_data() {
        QTest::addColumn<QString>("hive");
        QTest::newRow("no hive") << m_dir.filePath(QStringLiteral("none.reg"));
        QTest::newRow("damaged hive") << Fixture("damaged.reg");
        QTest::newRow("neither key") << WriteHive(
            "WINE REGISTRY Version 2\n[Software\\\\Other] 1\n\"history(0).image_link\"=\"x\"\n");
        QTest::newRow("both keys without values")
            << WriteHive("WINE REGISTRY Version 2\n[Software\\\\TarnlowToolbar\\\\History] 1\n"
                         "[Software\\\\GeckoTarnlowToolbar\\\\History] 1\n");
        QTest::newRow("only names without a dot") << WriteHive(
            "WINE REGISTRY Version 2\n[Software\\\\TarnlowToolbar\\\\History] 1\n\"count\"=\"3\"\n");
    }

    void noHistory() {
        QFETCH(QString, hive);
        UseHive(hive);
        QVERIFY(!modMain::ReadToolbarHistory());
    }
};

SKELLION_TEST_MAIN(tst_ReadToolbarHistory)
#include "tst_ReadToolbarHistory.moc"
