// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SettingsStore.h"
#include "platform/SupportLibrary.h"
#include "prompts/UiPort.h"
#include "tests/support/TestMain.h"

#include <QLoggingCategory>
#include <QSettings>

class tst_SupportLibrary : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void buildFileName_data();
    void buildFileName();
    void fileNameAndExtension_data();
    void fileNameAndExtension();
    void trims_data();
    void trims();
    void wordPacking();
    void byteSizesReadInRussian_data();
    void byteSizesReadInRussian();
    void closedAnswer_data();
    void closedAnswer();
    void numericSettingReadsGarbageAsDefault_data();
    void numericSettingReadsGarbageAsDefault();
    void textSettingRoundTrip();
    void debugLinesOnlyWhenTurnedOn();
};

void tst_SupportLibrary::buildFileName_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("joined");
    QTest::newRow("plain") << "/a/b"
                           << "c.txt"
                           << "/a/b/c.txt";
    QTest::newRow("folder ends with a slash") << "/a/b/"
                                              << "c"
                                              << "/a/b/c";
    QTest::newRow("name starts with a slash") << "/a"
                                              << "/c"
                                              << "/a/c";
    QTest::newRow("both slashes give one") << "/a/"
                                           << "/c"
                                           << "/a/c";
    QTest::newRow("empty name gives the folder") << "/a"
                                                 << ""
                                                 << "/a";
    QTest::newRow("two levels") << "/data"
                                << "Ashcombe Studios/Skellion"
                                << "/data/Ashcombe Studios/Skellion";
}

void tst_SupportLibrary::buildFileName() {
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(QString, joined);
    QCOMPARE(outside::qsBuildFileName(folder, name), joined);
}

void tst_SupportLibrary::fileNameAndExtension_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("extension");
    QTest::newRow("unix path") << "/home/u/photo.JpE"
                               << "photo.JpE"
                               << "JpE";
    QTest::newRow("windows path") << "C:\\pics\\scan.tif"
                                  << "scan.tif"
                                  << "tif";
    QTest::newRow("address") << "http://h/x/y.png?a=1"
                             << "y.png?a=1"
                             << "png?a=1";
    QTest::newRow("no extension") << "/tmp/README"
                                  << "README"
                                  << "";
    QTest::newRow("dot in folder only") << "/tmp/a.b/c"
                                        << "c"
                                        << "";
    QTest::newRow("trailing slash") << "/tmp/"
                                    << ""
                                    << "";
}

void tst_SupportLibrary::fileNameAndExtension() {
    QFETCH(QString, path);
    QFETCH(QString, name);
    QFETCH(QString, extension);
    QCOMPARE(outside::qsGetFileName(path), name);
    QCOMPARE(outside::qsGetFileExtension(path), extension);
}

void tst_SupportLibrary::trims_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("trimmed");
    QTest::addColumn<QString>("withoutBreaks");
    QTest::newRow("blanks, tabs and breaks") << " \t\r\nok \r\n"
                                             << "ok"
                                             << " \t\r\nok ";
    QTest::newRow("only breaks") << "\r\n\n"
                                 << ""
                                 << "";
    QTest::newRow("inner blanks stay") << "a b\r\nc"
                                       << "a b\r\nc"
                                       << "a b\r\nc";
    QTest::newRow("empty") << ""
                           << ""
                           << "";
}

void tst_SupportLibrary::trims() {
    QFETCH(QString, text);
    QFETCH(QString, trimmed);
    QFETCH(QString, withoutBreaks);
    QCOMPARE(outside::qsTrimEx(text), trimmed);
    QCOMPARE(outside::qsTrimCRLF(text), withoutBreaks);
}

void tst_SupportLibrary::wordPacking() {
    const qint32 packed = outside::qsMakeLong(0xFFFE, 0x8001);
    QCOMPARE(static_cast<quint32>(packed), 0x8001FFFEu);
    QCOMPARE(outside::qsLoWord(packed), quint16(0xFFFE));
    QCOMPARE(outside::qsCutLeft(QStringLiteral("abcdef"), 2), QStringLiteral("cdef"));
    QCOMPARE(outside::qsCutRight(QStringLiteral("abcdef"), 2), QStringLiteral("abcd"));
    QCOMPARE(outside::qsCutRight(QStringLiteral("ab"), 5), QString());
}

void tst_SupportLibrary::byteSizesReadInRussian_data() {
    QTest::addColumn<double>("size");
    QTest::addColumn<QString>("text");
    const QString space(QChar(0x00A0)); // Russian digit groups
    QTest::newRow("nothing") << 0.0 << QStringLiteral("0 Б");
    QTest::newRow("bytes, in groups of digits")
        << 1023.0 << QStringLiteral("1") + space + QStringLiteral("023 Б");
    QTest::newRow("one kilobyte") << 1024.0 << QStringLiteral("1,0 КБ");
    QTest::newRow("a picture of 5.31 KB") << 5437.0 << QStringLiteral("5,3 КБ");
    QTest::newRow("a picture of 819.2 KB") << 838861.0 << QStringLiteral("819,2 КБ");
    QTest::newRow("ten megabytes") << 10485760.0 << QStringLiteral("10,0 МБ");
    QTest::newRow("a gigabyte and a half") << 1610612736.0 << QStringLiteral("1,5 ГБ");
    QTest::newRow("beyond terabytes, still terabytes")
        << 1125899906842624.0 << QStringLiteral("1") + space + QStringLiteral("024,0 ТБ");
}

void tst_SupportLibrary::byteSizesReadInRussian() {
    QFETCH(double, size);
    QFETCH(QString, text);
    QCOMPARE(outside::qsFormatByteSize(size), text);
}

void tst_SupportLibrary::closedAnswer_data() {
    QTest::addColumn<int>("style");
    QTest::addColumn<outside::BoxAnswer>("answer");
    QTest::newRow("error OK") << 16 << outside::mb::Ok;
    QTest::newRow("error abort retry ignore") << 18 << outside::mb::Abort;
    QTest::newRow("error retry cancel") << 21 << outside::mb::Cancel;
    QTest::newRow("question yes no") << 36 << outside::mb::No;
    QTest::newRow("question OK cancel") << 33 << outside::mb::Cancel;
    QTest::newRow("information") << 64 << outside::mb::Ok;
}

void tst_SupportLibrary::closedAnswer() {
    QFETCH(int, style);
    QFETCH(outside::BoxAnswer, answer);
    // The port itself stands for nobody at the screen: every box is closed unanswered.
    outside::UiPort nobody;
    QCOMPARE(nobody.MessageBox(QStringLiteral("?"), outside::BoxStyle(style)), answer);
}

void tst_SupportLibrary::numericSettingReadsGarbageAsDefault_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("read");
    QTest::newRow("number") << "1500" << 1500;
    QTest::newRow("negative") << "-7" << -7;
    QTest::newRow("letters") << "fast" << 42;
    QTest::newRow("empty") << "" << 42;
    QTest::newRow("beyond 32 bits") << "99999999999" << 42;
}

void tst_SupportLibrary::numericSettingReadsGarbageAsDefault() {
    QFETCH(QString, stored);
    QFETCH(int, read);
    {
        QSettings raw;
        raw.setValue(QStringLiteral("HTTP/Timeout"), stored);
    }
    outside::SettingsStore store;
    QCOMPARE(store.ReadSetting(QStringLiteral("HTTP"), QStringLiteral("Timeout"), 1, 42).toInt(), read);
}

void tst_SupportLibrary::textSettingRoundTrip() {
    outside::SettingsStore store;
    const QString login = QStringLiteral("Пользователь & co");
    store.WriteSetting(QStringLiteral("Autorization"), QStringLiteral("Login"), 0, login);
    QCOMPARE(
        store.ReadSetting(QStringLiteral("Autorization"), QStringLiteral("Login"), 0, QString()).toString(),
        login);
    QVERIFY(store.Sync());
    QCOMPARE(store.ReadSetting(QStringLiteral("Nowhere"), QStringLiteral("Key"), 0, QStringLiteral("d"))
                 .toString(),
             QStringLiteral("d"));
}

namespace {
QStringList* debugLines = nullptr;
} // namespace

// The installed program prints no debug lines; --debug or Qt's logging rules turn them on.
void tst_SupportLibrary::debugLinesOnlyWhenTurnedOn() {
    QStringList lines;
    debugLines = &lines;
    const QtMessageHandler old = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { *debugLines << text; });
    outside::qsDebugPrint(QStringLiteral("не видна"));
    outside::ShowDebugLines();
    outside::qsDebugPrint(QStringLiteral("видна"));
    QLoggingCategory::setFilterRules(QString());
    outside::qsDebugPrint(QStringLiteral("снова не видна"));
    qInstallMessageHandler(old);
    debugLines = nullptr;
    QCOMPARE(lines, QStringList{QStringLiteral("видна")});
}

SKELLION_TEST_MAIN(tst_SupportLibrary)
#include "tst_SupportLibrary.moc"
