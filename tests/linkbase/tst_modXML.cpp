// SPDX-License-Identifier: GPL-3.0-or-later
#include "linkbase/modXML.h"

#include "commands/BaseMerge.h"
#include "files/FileServices.h"
#include "linkbase/CLinks.h"
#include "platform/Result.h"
#include "platform/SystemErrorText.h"
#include "state/ProgramState.h"
#include "state/modMain.h"
#include "tests/linkbase/SampleBases.h"
#include "tests/support/FullDisk.h"
#include "tests/support/KillTest.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <cerrno>

using skellion::test::ReadFile;
using skellion::test::ScriptedUi;
using skellion::test::WriteFile;

namespace {

// Expected start of each file that SaveLinks writes, compared byte for byte, so the utf-8 label
// and the CRLF at its end both count.
const QByteArray Declaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n";

// Returns the raw bytes of a data file, with no decoding or line-end conversion, because the tests
// compare whole files and feed in other encodings.
QByteArray Fixture(const char* name) {
    return ReadFile(QStringLiteral(SKELLION_TEST_DATA "/linkbase/") + QLatin1StringView(name));
}

// The whole expected text of the box for a failed load. The tests compare it in full with the path
// filled in, so a reworded message in modXML has to be changed here too.
QString LoadMessage(const QString& path) {
    return QStringLiteral("Не удаётся загрузить файл \"") + path +
           QStringLiteral("\". Скорее всего, в нём содержится ошибка, или это неверный документ XML. "
                          "Дальнейшая загрузка программы невозможна. Исправьте файл, восстановите "
                          "резервную копию или вообще удалите его.");
}

// The fixed part of the box for a failed save. The tests add a blank line and the system's error
// text themselves, as that part depends on why the save failed.
QString SaveMessage(const QString& path) {
    return QStringLiteral("Не удаётся сохранить файл \"") + path +
           QStringLiteral(
               "\". проверьте доступность каталога или устройства, а также наличие доступа к нему.");
}

// One entry of the file of one Link element, with the given element text.
QByteArray OneLink(const QByteArray& elements) {
    // The elements go in unescaped, so a caller must pass text that is already XML, such as
    // "&amp;" for an ampersand, or deliberately broken bytes.
    return Declaration + "<Links>\r\n  <Link>" + elements + "</Link>\r\n</Links>";
}

// The text passed in still declares utf-8 in its first line. The UTF-16 rows of load_data
// therefore pass only when the byte-order mark written here outweighs that declaration.
QByteArray Utf16(const QByteArray& utf8, QStringConverter::Encoding encoding) {
    QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
    return encoder.encode(QString::fromUtf8(utf8));
}

// Every field of every entry, in the order of the collection.
QList<QStringList> Entries(const CLinks& links) {
    static const QStringList names{
        QStringLiteral("Location"),   QStringLiteral("ad_link"),    QStringLiteral("image_bb"),
        QStringLiteral("image_bb2"),  QStringLiteral("image_html"), QStringLiteral("image_link"),
        QStringLiteral("image_name"), QStringLiteral("thumb_bb"),   QStringLiteral("thumb_bb2"),
        QStringLiteral("thumb_html"), QStringLiteral("thumb_link"), QStringLiteral("delete_link")};
    QList<QStringList> entries;
    for (qint32 i = 0; i < links.Count(); ++i) {
        QStringList fields;
        for (const QString& name : names)
            fields << links.Item(i)->Field(name);
        entries << fields;
    }
    return entries;
}

// What libxml2, which enforces XML 1.0, says of the file; empty when it is well-formed.
QString XmlLintErrors(const QString& path) {
    QProcess lint;
    lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path});
    // This also fails when the program could not be started, so a machine without xmllint gets a
    // failing test with the reason in it, not a silent pass.
    if (!lint.waitForFinished())
        return QStringLiteral("xmllint did not run: ") + lint.errorString();
    // The exit code means something only after a normal exit, so a crash of xmllint counts as an
    // error as well.
    if (lint.exitStatus() == QProcess::NormalExit && lint.exitCode() == 0)
        return QString();
    return QString::fromUtf8(lint.readAllStandardError());
}

} // namespace

class tst_modXML : public QObject {
    Q_OBJECT

    ProgramState state;
private Q_SLOTS:
    void init();
    void cleanup();

    void saveTwoEntries();
    void saveLargeBase();
    void saveEmptyBase();
    void saveWithoutBaseWritesNothing();
    void roundTrip_data();
    void roundTrip();
    void thumbLinkFallbackIsWrittenOut();
    void deletionAddressWrittenOnlyWhereGiven();
    void deletionAddressRead_data();
    void deletionAddressRead();

    void load_data();
    void load();
    void loadRefused_data();
    void loadRefused();
    void loadMissingFile();
    void loadHugeTextNode();
    void controlCharactersDropped_data();
    void controlCharactersDropped();
    void fieldTextDecoded_data();
    void fieldTextDecoded();
    void loadedTextsBehaveAsAnyText();
    void saveLoadIsFixedPoint_data();
    void saveLoadIsFixedPoint();
    void loadLargeFile();

    void saveRefusedAnswersWhy();
    void saveRefused_data();
    void saveRefused();
    void saveIntoMissingFolder();
    void saveThroughSymbolicLink();
    void saveSurvivesKill();
    void saveOntoFullDisk();

    void backupNumbering();
    void backupWithoutFile();
    void backupAllNamesTaken();

    void parseXmlText_data();
    void parseXmlText();

private:
    // Owns the folder that holds the base, its backups and any temporary files. Several tests list
    // the whole folder, so nothing else may be put there by init().
    std::unique_ptr<QTemporaryDir> dir_;
    // Stands in for the user: it records each box shown and hands out the prepared answers. Most
    // tests end by checking that it recorded nothing.
    std::unique_ptr<ScriptedUi> ui_;
};

void tst_modXML::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    state.LinksXmlPath = dir_->filePath(QStringLiteral("Links.XML"));
    state.BaseLinks = std::make_shared<CLinks>();
    ui_ = std::make_unique<ScriptedUi>(state);
}

void tst_modXML::cleanup() {
    ui_.reset();
    state.BaseLinks.reset();
    // A test may leave a read-only file behind.
    QFile::setPermissions(state.LinksXmlPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    dir_.reset();
}

void tst_modXML::saveTwoEntries() {
    CLinks& base = *state.BaseLinks;
    base.AddEntry(QStringLiteral("history(0).Location"), QStringLiteral("Иван Петров"));
    base.AddEntry(QStringLiteral("history(0).ad_link"), QStringLiteral("http://www.tarnlow.example/view/a1"));
    base.AddEntry(
        QStringLiteral("history(0).image_bb"),
        QStringLiteral(
            "[url=http://www.tarnlow.example/view/a1][img]http://i.tarnlow.example/a1.jpg[/img][/url]"));
    base.AddEntry(QStringLiteral("history(0).image_html"),
                  QStringLiteral("<a href=\"http://www.tarnlow.example/view/a1\"><img "
                                 "src=\"http://i.tarnlow.example/a1.jpg\"></a>"));
    base.AddEntry(QStringLiteral("history(0).image_link"), QStringLiteral("http://i.tarnlow.example/a1.jpg"));
    base.AddEntry(QStringLiteral("history(0).image_name"), QStringLiteral("a1.jpg"));
    base.AddEntry(QStringLiteral("history(0).thumb_link"), QStringLiteral("http://t.tarnlow.example/a1.jpg"));
    base.AddEntry(QStringLiteral("history(1).image_link"),
                  QStringLiteral("http://i.tarnlow.example/b2.png?x=1&y=2"));
    base.AddEntry(QStringLiteral("history(1).image_name"), QStringLiteral("  b2 .png "));

    QVERIFY(modXML::SaveLinks(state));
    const QByteArray bytes = ReadFile(state.LinksXmlPath);
    QCOMPARE(bytes, Fixture("two-entries.xml"));
    QCOMPARE(bytes.count("\r\n"), 28); // the declaration line and 28 more
    QVERIFY(ui_->boxes.isEmpty());
}

void tst_modXML::saveLargeBase() {
    // Large enough to be written in parts side by side. The file is read back by pugixml on its own and
    // every field of every entry compared with what it must hold.
    const QString odd = QStringLiteral("\x01 ]]> 😀 ") + QChar(0xD800) + QStringLiteral(" > ' \t\r");
    const QString oddWritten = QStringLiteral(" ]]> 😀 ") + QChar(0xFFFD) + QStringLiteral(" > ' \t\r");
    CLinks& base = *state.BaseLinks;
    QList<QStringList> expected; // per entry, the eleven fields in the order of the file
    for (int i = 0; i < 9000; ++i) {
        const QString key = QStringLiteral("history(%1).").arg(i);
        const QString image = QStringLiteral("http://i.example/%1.jpg").arg(i);
        const QString html = QStringLiteral("<a href=\"x&y\">\r\n%1</a>").arg(i);
        const QString thumb = i % 3 == 0 ? QStringLiteral("http://t.example/%1.jpg").arg(i) : image;
        base.AddEntry(key + QStringLiteral("image_link"), image);
        base.AddEntry(key + QStringLiteral("image_html"), html);
        if (i % 3 == 0)
            base.AddEntry(key + QStringLiteral("thumb_link"), thumb);
        const bool withOdd = i % 7 == 0;
        if (withOdd) {
            base.AddEntry(key + QStringLiteral("Location"), odd);
            base.AddEntry(key + QStringLiteral("image_name"),
                          QStringLiteral("before") + QChar(0) + QStringLiteral("after"));
        }
        expected.append({withOdd ? oddWritten : QString(), QString(), QString(), QString(), html, image,
                         withOdd ? QStringLiteral("beforeafter") : QString(), QString(), QString(), QString(),
                         thumb});
    }
    QVERIFY(modXML::SaveLinks(state));

    const QStringList names{
        QStringLiteral("Location"),   QStringLiteral("ad_link"),    QStringLiteral("image_bb"),
        QStringLiteral("image_bb2"),  QStringLiteral("image_html"), QStringLiteral("image_link"),
        QStringLiteral("image_name"), QStringLiteral("thumb_bb"),   QStringLiteral("thumb_bb2"),
        QStringLiteral("thumb_html"), QStringLiteral("thumb_link")};
    pugi::xml_document document;
    const QByteArray path = QFile::encodeName(state.LinksXmlPath);
    QVERIFY(document.load_file(path.constData(), pugi::parse_default | pugi::parse_declaration));
    const pugi::xml_node declaration = document.first_child();
    QCOMPARE(declaration.type(), pugi::node_declaration);
    QCOMPARE(declaration.attribute("encoding").value(), "utf-8");
    qsizetype entry = 0;
    for (const pugi::xml_node link : document.child("Links").children("Link")) {
        QVERIFY(entry < expected.size());
        QStringList fieldNames;
        QStringList values;
        for (const pugi::xml_node field : link.children()) {
            fieldNames << QString::fromUtf8(field.name());
            values << QString::fromUtf8(field.text().get());
        }
        QCOMPARE(fieldNames, names);
        QCOMPARE(values, expected[entry]);
        ++entry;
    }
    QCOMPARE(entry, expected.size());
    QCOMPARE(ReadFile(state.LinksXmlPath).count("\r\n"), 13 * 9000 + 2);
}

void tst_modXML::saveEmptyBase() {
    QVERIFY(modXML::SaveLinks(state));
    QCOMPARE(ReadFile(state.LinksXmlPath), Declaration + "<Links>\r\n</Links>");
}

void tst_modXML::saveWithoutBaseWritesNothing() {
    QVERIFY(WriteFile(state.LinksXmlPath, "old"));
    state.BaseLinks.reset();
    QVERIFY(!modXML::SaveLinks(state));
    QCOMPARE(ReadFile(state.LinksXmlPath), QByteArray("old"));
}

void tst_modXML::roundTrip_data() {
    QTest::addColumn<QString>("value");
    QTest::newRow("leading and trailing spaces") << QStringLiteral("  a b  ");
    QTest::newRow("only spaces") << QStringLiteral("   ");
    QTest::newRow("ampersand and less-than") << QStringLiteral("a&b<c &amp; <d/>");
    QTest::newRow("greater-than and quotes") << QStringLiteral("x > \"y\" 'z' ]]>");
    QTest::newRow("line breaks of every kind") << QStringLiteral("a\r\nb\nc\rd\r\n");
    QTest::newRow("tab") << QStringLiteral("\ta\t");
    QTest::newRow("Cyrillic and beyond the BMP") << QStringLiteral("Снимок ё 😀 漢字");
    QTest::newRow("byte-order marks at the start") << QStringLiteral("\uFEFF\uFEFFa\uFEFF");
    // Long texts are taken sixteen characters at a time while nothing in them needs escaping.
    QTest::newRow("long HTML code, escapes inside and across sixteen characters") << QStringLiteral(
        "<a href=\"http://www.tarnlow.example/view/0123456789abcdef\" target=\"_blank\"><img "
        "src=\"http://i.tarnlow.example/0123456789abcdef.jpg?a=1&b=2\" border=\"0\"></a>");
    QTest::newRow("long text, letters and line breaks after sixteen characters")
        << QStringLiteral("0123456789abcdefЖ0123456789abcdef\r\n0123456789abcdef\t0123456789abcde&");
}

void tst_modXML::roundTrip() {
    QFETCH(QString, value);
    state.BaseLinks->AddEntry(QStringLiteral("history(0).image_link"), QStringLiteral("http://i.example/a"));
    state.BaseLinks->AddEntry(QStringLiteral("history(0).image_name"), value);
    state.BaseLinks->AddEntry(QStringLiteral("history(0).Location"), value);
    QVERIFY(modXML::SaveLinks(state));
    const std::shared_ptr<CLinks> loaded = skellion::test::LoadBase(state.LinksXmlPath);
    QVERIFY(loaded);
    QCOMPARE(loaded->Count(), 1);
    QCOMPARE(loaded->Item(0)->image_name, value);
    QCOMPARE(loaded->Item(0)->Location, value);
}

void tst_modXML::thumbLinkFallbackIsWrittenOut() {
    state.BaseLinks->AddEntry(QStringLiteral("history(0).image_link"),
                              QStringLiteral("http://i.example/a.jpg"));
    QVERIFY(modXML::SaveLinks(state));
    QVERIFY(ReadFile(state.LinksXmlPath).contains("<thumb_link>http://i.example/a.jpg</thumb_link>"));
    const std::shared_ptr<CLinks> loaded = skellion::test::LoadBase(state.LinksXmlPath);
    QVERIFY(loaded);
    // Stored now, no longer a fallback.
    loaded->Item(0)->image_link = QStringLiteral("http://i.example/b.jpg");
    QCOMPARE(loaded->Item(0)->thumb_link(), QStringLiteral("http://i.example/a.jpg"));
}

void tst_modXML::deletionAddressWrittenOnlyWhereGiven() {
    // The entries of two-entries.xml, the first of them with a deletion address: the twelfth element
    // follows the eleven of that entry alone, and the other entry keeps the eleven that every reader
    // of the file knows.
    QVERIFY(WriteFile(state.LinksXmlPath, Fixture("two-entries.xml")));
    state.BaseLinks = skellion::test::LoadBase(state.LinksXmlPath);
    QVERIFY(state.BaseLinks);
    state.BaseLinks->Item(0)->delete_link = QStringLiteral("http://i.tarnlow.example/delete/a1?key=x&y=1");
    QVERIFY(modXML::SaveLinks(state));
    QCOMPARE(ReadFile(state.LinksXmlPath), Fixture("deletion-address.xml"));

    state.BaseLinks->Item(0)->delete_link.clear();
    QVERIFY(modXML::SaveLinks(state));
    QCOMPARE(ReadFile(state.LinksXmlPath), Fixture("two-entries.xml"));
    QVERIFY(ui_->boxes.isEmpty());
}

void tst_modXML::deletionAddressRead_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("deleteLink");
    const QByteArray fields = "<image_link>http://i.example/a.jpg</image_link>";
    const QString address = QStringLiteral("https://host.example/d/ё?k=1&x");
    QTest::newRow("after the eleven fields")
        << Fixture("deletion-address.xml") << QStringLiteral("http://i.tarnlow.example/delete/a1?key=x&y=1");
    QTest::newRow("before the other fields")
        << OneLink("<delete_link>" + address.toUtf8().replace("&", "&amp;") + "</delete_link>" + fields)
        << address;
    QTest::newRow("read whole: declared windows-1251")
        << QByteArray("<?xml version=\"1.0\" encoding=\"windows-1251\"?><Links><Link>" + fields +
                      "<delete_link>http://h.example/\xb8</delete_link></Link></Links>")
        << QStringLiteral("http://h.example/ё");
    QTest::newRow("read whole: a comment inside")
        << OneLink("<!-- x -->" + fields + "<delete_link>http://h.example/d</delete_link>")
        << QStringLiteral("http://h.example/d");
    QTest::newRow("the first of two") << OneLink(fields + "<delete_link>http://h.example/1</delete_link>"
                                                          "<delete_link>http://h.example/2</delete_link>")
                                      << QStringLiteral("http://h.example/1");
    QTest::newRow("empty") << OneLink(fields + "<delete_link></delete_link>") << QString();
    QTest::newRow("another case is no field")
        << OneLink(fields + "<Delete_Link>http://h.example/d</Delete_Link>") << QString();
}

void tst_modXML::deletionAddressRead() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, deleteLink);
    QVERIFY(WriteFile(state.LinksXmlPath, bytes));
    const std::shared_ptr<CLinks> links = skellion::test::LoadBase(state.LinksXmlPath);
    QVERIFY(links);
    QVERIFY(links->Count() >= 1);
    QCOMPARE(links->Item(0)->delete_link, deleteLink);
    QCOMPARE(links->Item(0)->Field(u"DELETE_LINK"), deleteLink);
}

// The keys and addresses run in parallel, one of each per entry that survives the load. A row with
// empty lists expects an empty base, not a refusal.
void tst_modXML::load_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<QString>("location"); // of the first entry

    const QString c3 = QStringLiteral("http://i.tarnlow.example/c3.jpg");
    // The letter ё lies apart from the run of the other small letters in both windows-1251 and
    // KOI8-R, so a decoder that handles only that run is found out.
    const QString yo = QStringLiteral("http://i.tarnlow.example/ё.jpg");
    const QStringList one{QStringLiteral("history(0)")};
    const QByteArray cyrillic =
        OneLink("<Location>Иван Петров</Location><image_link>" + yo.toUtf8() + "</image_link>");

    QTest::newRow("written by SaveLinks")
        << Fixture("two-entries.xml")
        << QStringList{QStringLiteral("history(0)"), QStringLiteral("history(1)")}
        << QStringList{QStringLiteral("http://i.tarnlow.example/a1.jpg"),
                       QStringLiteral("http://i.tarnlow.example/b2.png?x=1&y=2")}
        << QStringLiteral("Иван Петров");
    QTest::newRow("fields in another order, some missing, extra elements and attributes")
        << Fixture("reordered-fields.xml") << one << QStringList{c3} << QStringLiteral("Мария");
    // Keys come from the position of the Link element in the file, not from the number of entries
    // kept. Of three elements the middle one is empty, which leaves history(0) and history(2).
    QTest::newRow("Link with eleven empty fields dropped, its position used up")
        << Fixture("empty-link-dropped.xml")
        << QStringList{QStringLiteral("history(0)"), QStringLiteral("history(2)")}
        << QStringList{QStringLiteral("http://i.tarnlow.example/0.jpg"),
                       QStringLiteral("http://i.tarnlow.example/2.jpg")}
        << QString();
    QTest::newRow("declared windows-1251")
        << Fixture("windows-1251.xml") << one << QStringList{yo} << QStringLiteral("Иван Петров");
    QTest::newRow("declared KOI8-R") << Fixture("koi8-r.xml") << one << QStringList{yo}
                                     << QStringLiteral("Иван Петров");
    // The byte E9 before the closing tag is no valid UTF-8, so the name is right only when the
    // declared encoding is followed.
    QTest::newRow("declared ISO-8859-1")
        << QByteArray(
               "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><Links><Link><Location>Ren\xe9</Location>"
               "<image_link>a</image_link></Link></Links>")
        << one << QStringList{QStringLiteral("a")} << QStringLiteral("René");
    // The mark stands before the declaration and must be skipped, although the same bytes inside a
    // field are kept as text.
    QTest::newRow("UTF-8 with a byte-order mark")
        << QByteArray("\xEF\xBB\xBF") + cyrillic << one << QStringList{yo} << QStringLiteral("Иван Петров");
    QTest::newRow("no declaration") << QByteArray("<Links><Link><image_link>a</image_link></Link></Links>")
                                    << one << QStringList{QStringLiteral("a")} << QString();
    QTest::newRow("UTF-16 LE") << Utf16(cyrillic, QStringConverter::Utf16LE) << one << QStringList{yo}
                               << QStringLiteral("Иван Петров");
    QTest::newRow("UTF-16 BE") << Utf16(cyrillic, QStringConverter::Utf16BE) << one << QStringList{yo}
                               << QStringLiteral("Иван Петров");
    // A well-formed document of another shape is no error: it gives an empty base without a box.
    // Only input that cannot be parsed or breaks the rules of loadRefused_data is refused.
    QTest::newRow("another root: empty") << QByteArray("<Base><Link><image_link>a</image_link></Link></Base>")
                                         << QStringList{} << QStringList{} << QString();
    QTest::newRow("Link not directly under Links: empty")
        << QByteArray("<Links><Group><Link><image_link>a</image_link></Link></Group></Links>")
        << QStringList{} << QStringList{} << QString();
    // The text sits in the second child of the element, after a comment, so looking at the first
    // child alone would give nothing. In CDATA the ampersand stands for itself.
    QTest::newRow("CDATA and comments") << OneLink("<image_link><!-- x --><![CDATA[a&b]]></image_link>")
                                        << one << QStringList{QStringLiteral("a&b")} << QString();
}

void tst_modXML::load() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, keys);
    QFETCH(QStringList, addresses);
    QFETCH(QString, location);

    QVERIFY(WriteFile(state.LinksXmlPath, bytes));
    const std::shared_ptr<CLinks> links = skellion::test::LoadBase(state.LinksXmlPath);
    QVERIFY(links);
    QStringList gotKeys;
    QStringList gotAddresses;
    for (qint32 i = 0; i < links->Count(); ++i) {
        gotKeys << links->Key(i);
        gotAddresses << links->Item(i)->image_link;
    }
    QCOMPARE(gotKeys, keys);
    QCOMPARE(gotAddresses, addresses);
    if (links->Count() > 0)
        QCOMPARE(links->Item(0)->Location, location);
    QVERIFY(ui_->boxes.isEmpty());
    QCOMPARE(ReadFile(state.LinksXmlPath), bytes);
}

void tst_modXML::loadRefused_data() {
    QTest::addColumn<QByteArray>("bytes");
    // A file of zero bytes is treated as damaged. That differs from a file that is absent, which
    // loadMissingFile expects to load as an empty base.
    QTest::newRow("zero bytes") << QByteArray();
    QTest::newRow("only whitespace") << QByteArray(" \r\n");
    QTest::newRow("malformed") << QByteArray("<Links><Link><image_link>a</Link></Links>");
    // Taking off the last twenty bytes removes the closing tag of the root, as a write broken off
    // near its end would. The entries read before that point must not be returned as a base.
    QTest::newRow("cut short") << Fixture("two-entries.xml").chopped(20);
    QTest::newRow("DOCTYPE with entity definitions") << Fixture("doctype-entities.xml");
    // The DOCTYPE alone is enough for a refusal, whether or not it defines or uses an entity.
    QTest::newRow("DOCTYPE without definitions") << QByteArray("<!DOCTYPE Links><Links/>");
    // pugixml by itself does not insist on a single top-level element, nor does it report text
    // outside it, so these rows and the next two need checks beyond a successful parse.
    QTest::newRow("two document elements") << QByteArray("<Links/><Links/>");
    QTest::newRow("text after the document element") << QByteArray("<Links/>x");
    QTest::newRow("text before the document element") << QByteArray("x<Links/>");
    QTest::newRow("unknown declared encoding")
        << QByteArray("<?xml version=\"1.0\" encoding=\"x-no-such-set\"?><Links/>");
    // FF cannot occur in EUC-JP. Here the whole file is refused, whereas a bad byte in a UTF-8
    // file is replaced by U+FFFD, as fieldTextDecoded_data shows.
    QTest::newRow("bytes not of the declared encoding")
        << QByteArray("<?xml version=\"1.0\" encoding=\"EUC-JP\"?><Links>\xff\xff</Links>");
}

void tst_modXML::loadRefused() {
    QFETCH(QByteArray, bytes);
    QVERIFY(WriteFile(state.LinksXmlPath, bytes));
    outside::Result failure;
    QVERIFY(!modXML::LoadLinks(state.LinksXmlPath, failure));
    QVERIFY(!failure.Ok());
    QCOMPARE(failure.Text(), LoadMessage(state.LinksXmlPath));
    QCOMPARE(failure.Detail(), QString());
    QVERIFY(ui_->boxes.isEmpty());
    QCOMPARE(ReadFile(state.LinksXmlPath), bytes);
}

void tst_modXML::loadMissingFile() {
    const std::shared_ptr<CLinks> links = skellion::test::LoadBase(state.LinksXmlPath);
    QVERIFY(links);
    QCOMPARE(links->Count(), 0);
    QVERIFY(ui_->boxes.isEmpty());
    QVERIFY(!QFile::exists(state.LinksXmlPath));

    // Something that is there but no file cannot be loaded either.
    QVERIFY(QDir().mkdir(state.LinksXmlPath));
    outside::Result failure;
    QVERIFY(!modXML::LoadLinks(state.LinksXmlPath, failure));
    QCOMPARE(failure.Text(), LoadMessage(state.LinksXmlPath));
}

void tst_modXML::loadHugeTextNode() {
    constexpr qsizetype size = 100 * 1024 * 1024;
    {
        QFile file(state.LinksXmlPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(Declaration + "<Links><Link><image_link>a</image_link><image_name>");
        const QByteArray block(1024 * 1024, 'x');
        for (qsizetype written = 0; written < size; written += block.size())
            file.write(block);
        file.write("</image_name></Link></Links>");
        QVERIFY(file.error() == QFileDevice::NoError);
    }
    const std::shared_ptr<CLinks> links = skellion::test::LoadBase(state.LinksXmlPath);
    QVERIFY(links);
    QCOMPARE(links->Count(), 1);
    const QString& name = links->Item(0)->image_name;
    QCOMPARE(name.size(), size);
    QCOMPARE(name.front(), QLatin1Char('x'));
    QCOMPARE(name.back(), QLatin1Char('x'));
}

// XML 1.0 forbids references to control characters other than tab, line feed and carriage return.
// Such a file is loaded all the same, and only the forbidden characters are lost.
void tst_modXML::controlCharactersDropped_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    // The text after the reference must survive: code that treats the value as a C string would
    // stop at the NUL and lose "rest".
    QTest::newRow("NUL references dropped, the text after them kept")
        << QStringLiteral("nul-reference.xml") << QStringLiteral("image_link")
        << QStringLiteral("http://i.tarnlow.example/a.jpgrest");
    QTest::newRow("NUL references with leading zeros")
        << QStringLiteral("nul-reference.xml") << QStringLiteral("image_name") << QStringLiteral("abc.jpg");
    QTest::newRow("SOH and US, decimal and hexadecimal")
        << QStringLiteral("control-references.xml") << QStringLiteral("Location")
        << QStringLiteral("Иван Петров");
    QTest::newRow("tab, line feed and carriage return kept, backspace dropped")
        << QStringLiteral("control-references.xml") << QStringLiteral("image_html")
        << QStringLiteral("\t<a>\r\n");
    // Inside CDATA nothing is decoded, so these are four ordinary characters and there is no
    // control character to drop.
    QTest::newRow("a reference in CDATA is text") << QStringLiteral("control-references.xml")
                                                  << QStringLiteral("image_name") << QStringLiteral("b&#1;");
}

void tst_modXML::controlCharactersDropped() {
    QFETCH(QString, fixture);
    QFETCH(QString, field);
    QFETCH(QString, value);
    QVERIFY(WriteFile(state.LinksXmlPath, Fixture(fixture.toLatin1().constData())));
    const std::shared_ptr<CLinks> links = skellion::test::LoadBase(state.LinksXmlPath);
    QVERIFY(links);
    QCOMPARE(links->Count(), 1);
    QCOMPARE(links->Item(0)->Field(field), value);
    QVERIFY(ui_->boxes.isEmpty());
}

void tst_modXML::fieldTextDecoded_data() {
    QTest::addColumn<QByteArray>("bytes"); // of the field, in UTF-8
    QTest::addColumn<QString>("value");
    QTest::newRow("ASCII") << QByteArray("http://i.tarnlow.example/a.jpg?x=1&amp;y=2")
                           << QStringLiteral("http://i.tarnlow.example/a.jpg?x=1&y=2");
    QTest::newRow("letters of two bytes")
        << QByteArray("Снимок экрана 7.jpg, café") << QStringLiteral("Снимок экрана 7.jpg, café");
    // The four-byte character becomes a surrogate pair, two units of the QString, so a length
    // counted in characters would be one too small.
    QTest::newRow("three and four bytes")
        << QByteArray("€ 5 \xF0\x9F\x98\x80 Ж") << QStringView(u"€ 5 \U0001F600 Ж").toString();
    // Only a mark at the very start of the file is a signature. At the start of a field it has to
    // reach the value as U+FEFF.
    QTest::newRow("byte-order mark at the start is text")
        << QByteArray("\xEF\xBB\xBFЖ") << QStringView(u"\uFEFFЖ").toString();
    QTest::newRow("byte-order mark in the middle is text")
        << QByteArray("a\xEF\xBB\xBF") << QStringView(u"a\uFEFF").toString();
    QTest::newRow("byte that is no UTF-8 replaced")
        << QByteArray("Ж\xFF!") << QStringView(u"Ж\uFFFD!").toString();
    // D0 announces a second byte, but the next byte in the file is the "<" of the closing tag. The
    // decoder must stop at the end of the field and put one U+FFFD there.
    QTest::newRow("letter cut short at the end replaced")
        << QByteArray("aЖ\xD0") << QStringView(u"aЖ\uFFFD").toString();
    // Only the lead byte is replaced. The "!" after it is a character of its own and must not be
    // swallowed as the missing second byte.
    QTest::newRow("lead byte of two without its second")
        << QByteArray("\xD0!") << QStringView(u"\uFFFD!").toString();
    // The control character appears once as a reference and once as a raw byte, and both must go,
    // while the tab between the letters stays.
    QTest::newRow("control character among letters dropped")
        << QByteArray("Ж&#1;\x01Ж\tЖ") << QStringView(u"ЖЖ\tЖ").toString();
}

void tst_modXML::fieldTextDecoded() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, value);
    QVERIFY(WriteFile(state.LinksXmlPath, OneLink("<image_name>" + bytes + "</image_name>")));
    const std::shared_ptr<CLinks> links = skellion::test::LoadBase(state.LinksXmlPath);
    QVERIFY(links);
    QCOMPARE(links->Count(), 1);
    QCOMPARE(links->Item(0)->image_name, value);
}

void tst_modXML::loadedTextsBehaveAsAnyText() {
    // The reader keeps the texts of many entries in shared blocks of memory: each must behave as a text
    // of its own, and its neighbours must not see what is done to it.
    state.BaseLinks = skellion::test::SampleBase(0);
    QVERIFY(modXML::SaveLinks(state));
    std::shared_ptr<CLinks> links = skellion::test::LoadBase(state.LinksXmlPath);
    QVERIFY(links);
    QCOMPARE(links->Count(), 300);
    const auto address = [](int i) { return QStringLiteral("http://i.tarnlow.example/0/%1.jpg").arg(i); };

    CLink& first = *links->Item(0);
    first.image_link += QStringLiteral("?more");
    first.image_name[0] = QLatin1Char('s');
    QString html = first.Field(u"image_html");
    html.prepend(QLatin1Char('>'));
    first.set_image_html(html);
    QCOMPARE(first.image_link, address(0) + QStringLiteral("?more"));
    QCOMPARE(first.image_name, QStringLiteral("sнимок 0 & <0>.jpg"));
    QVERIFY(first.image_html().startsWith(QStringLiteral("><a href")));
    QVERIFY(links->Item(1)->image_html().startsWith(QStringLiteral("<a href")));
    QCOMPARE(links->Item(1)->image_link, address(1));
    QCOMPARE(links->Item(1)->image_name, QStringLiteral("Снимок 1 & <0>.jpg"));
    QCOMPARE(links->Key(1), QStringLiteral("history(1)"));

    const QString& second = links->Item(1)->image_link;
    QCOMPARE(second.utf16()[second.size()], u'\0');
    QCOMPARE(qHash(second), qHash(address(1)));
    QSet<QString> set{second, address(1)};
    QCOMPARE(set.size(), 1);
    QVERIFY(second < links->Item(2)->image_link);
    QCOMPARE(second.toUpper(), address(1).toUpper());

    // Copies outlive the base, and the last one of a block may grow in place.
    QString kept = links->Item(299)->image_link;
    QString location = links->Item(150)->Location;
    QStringList all;
    for (int i = 0; i < 300; ++i)
        all << links->Item(i)->image_link;
    links.reset();
    all.clear();
    QCOMPARE(kept, address(299));
    QCOMPARE(location, QStringLiteral("Иван Петров"));
    location.clear();
    for (int i = 0; i < 1000; ++i)
        kept += QLatin1Char('x');
    QCOMPARE(kept.size(), address(299).size() + 1000);
    QVERIFY(kept.startsWith(address(299)));
    kept.chop(1000);
    kept.squeeze();
    QCOMPARE(kept, address(299));
}

void tst_modXML::saveLoadIsFixedPoint_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QStringList>("keys"); // of the first load
    const QStringList one{QStringLiteral("history(0)")};
    QTest::newRow("written by SaveLinks")
        << QStringLiteral("two-entries.xml")
        << QStringList{QStringLiteral("history(0)"), QStringLiteral("history(1)")};
    QTest::newRow("three entries") << QStringLiteral("three-entries.xml")
                                   << QStringList{QStringLiteral("history(0)"), QStringLiteral("history(1)"),
                                                  QStringLiteral("history(2)")};
    QTest::newRow("a deletion address")
        << QStringLiteral("deletion-address.xml")
        << QStringList{QStringLiteral("history(0)"), QStringLiteral("history(1)")};
    QTest::newRow("fields reordered") << QStringLiteral("reordered-fields.xml") << one;
    QTest::newRow("eleven empty fields")
        << QStringLiteral("empty-link-dropped.xml")
        << QStringList{QStringLiteral("history(0)"), QStringLiteral("history(2)")};
    QTest::newRow("windows-1251") << QStringLiteral("windows-1251.xml") << one;
    QTest::newRow("KOI8-R") << QStringLiteral("koi8-r.xml") << one;
    QTest::newRow("NUL references") << QStringLiteral("nul-reference.xml") << one;
    QTest::newRow("control character references") << QStringLiteral("control-references.xml") << one;
    // An entry of empty CDATA sections only is no entry: it would be one that the next load drops.
    QTest::newRow("empty CDATA sections")
        << QStringLiteral("empty-cdata-entry.xml") << QStringList{QStringLiteral("history(1)")};
}

void tst_modXML::saveLoadIsFixedPoint() {
    QFETCH(QString, fixture);
    QFETCH(QStringList, keys);
    QVERIFY(WriteFile(state.LinksXmlPath, Fixture(fixture.toLatin1().constData())));
    state.BaseLinks = skellion::test::LoadBase(state.LinksXmlPath);
    QVERIFY(state.BaseLinks);
    QStringList loadedKeys;
    for (qint32 i = 0; i < state.BaseLinks->Count(); ++i)
        loadedKeys << state.BaseLinks->Key(i);
    QCOMPARE(loadedKeys, keys);
    const QList<QStringList> loaded = Entries(*state.BaseLinks);

    QVERIFY(modXML::SaveLinks(state));
    const QByteArray saved = ReadFile(state.LinksXmlPath);
    QCOMPARE(XmlLintErrors(state.LinksXmlPath), QString());
    state.BaseLinks = skellion::test::LoadBase(state.LinksXmlPath);
    QVERIFY(state.BaseLinks);
    QCOMPARE(Entries(*state.BaseLinks), loaded);
    QVERIFY(modXML::SaveLinks(state));
    QCOMPARE(ReadFile(state.LinksXmlPath), saved);
    QVERIFY(ui_->boxes.isEmpty());
}

void tst_modXML::loadLargeFile() {
    // Large enough (about a kilobyte an entry) to be read in parts side by side: keys, order and the key
    // index are as if read in one go.
    const QByteArray code = "<image_bb>" + QByteArray(1000, 'b') + "</image_bb>";
    QByteArray bytes = Declaration + "<Links>";
    for (int i = 0; i < 9000; ++i) {
        if (i == 4500)
            bytes += "<Link><image_link></image_link></Link>";
        else
            bytes += "<Link>" + code + "<image_link>http://i.example/" + QByteArray::number(i) +
                     ".jpg</image_link></Link>";
    }
    bytes += "</Links>";
    QVERIFY(WriteFile(state.LinksXmlPath, bytes));
    const std::shared_ptr<CLinks> links = skellion::test::LoadBase(state.LinksXmlPath);
    QVERIFY(links);
    QCOMPARE(links->Count(), 8999);
    QCOMPARE(links->Key(4499), QStringLiteral("history(4499)"));
    QCOMPARE(links->Key(4500), QStringLiteral("history(4501)"));
    QCOMPARE(links->Item(8998)->image_link, QStringLiteral("http://i.example/8999.jpg"));

    links->AddEntry(QStringLiteral("HISTORY(8999).image_name"), QStringLiteral("last"));
    links->AddEntry(QStringLiteral("history(0).image_name"), QStringLiteral("first"));
    links->AddEntry(QStringLiteral("history(4500).image_name"), QStringLiteral("new"));
    QCOMPARE(links->Count(), 9000);
    QCOMPARE(links->Item(8998)->image_name, QStringLiteral("last"));
    QCOMPARE(links->Item(0)->image_name, QStringLiteral("first"));
    QCOMPARE(links->Key(8999), QStringLiteral("history(4500)"));
}

void tst_modXML::saveRefusedAnswersWhy() {
    const QString& path = state.LinksXmlPath;
    QVERIFY(WriteFile(path, "old base"));
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    state.BaseLinks->AddEntry(QStringLiteral("history(0).image_link"), QStringLiteral("a"));

    const outside::Result saved = modXML::SaveLinks(state);
    QVERIFY(!saved.Ok());
    QCOMPARE(saved.Text(), SaveMessage(path));
    QCOMPARE(saved.Detail(), outside::SystemErrorText(EACCES));
    QVERIFY(ui_->boxes.isEmpty());
    QCOMPARE(ReadFile(path), QByteArray("old base"));
}

// In the answers 4 stands for Retry and 2 for Cancel. There is one answer per box, so the length
// of the list is also the number of boxes expected.
void tst_modXML::saveRefused_data() {
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<bool>("writableAtFirstBox");
    QTest::addColumn<bool>("saved");

    QTest::newRow("Retry after making it writable") << QList<int>{4} << true << true;
    QTest::newRow("Cancel leaves the old file") << QList<int>{2} << false << false;
    // The first answer leads to a second attempt, which fails in the same way and must ask again.
    // Only the Cancel after that ends the save.
    QTest::newRow("Retry while still read-only, then Cancel") << QList<int>{4, 2} << false << false;
}

void tst_modXML::saveRefused() {
    QFETCH(QList<int>, answers);
    QFETCH(bool, writableAtFirstBox);
    QFETCH(bool, saved);

    const QString& path = state.LinksXmlPath;
    QVERIFY(WriteFile(path, "old base"));
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    state.BaseLinks->AddEntry(QStringLiteral("history(0).image_link"), QStringLiteral("a"));
    for (const int answer : answers)
        ui_->answers << outside::BoxAnswer(answer);
    ui_->onBox = [&](const ScriptedUi::Box&) {
        if (writableAtFirstBox)
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    };

    QCOMPARE(BaseMerge::SaveBase(state), saved);
    QCOMPARE(ui_->boxes.size(), answers.size());
    for (const ScriptedUi::Box& box : std::as_const(ui_->boxes)) {
        QCOMPARE(box.style, outside::BoxStyle(21));
        QCOMPARE(box.text, SaveMessage(path) + QStringLiteral("\r\n\r\n") + outside::SystemErrorText(EACCES));
    }
    const QByteArray bytes = ReadFile(path);
    QCOMPARE(bytes.startsWith(Declaration), saved);
    QCOMPARE(bytes == "old base", !saved);
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("Links.XML")});
}

void tst_modXML::saveIntoMissingFolder() {
    state.LinksXmlPath = dir_->filePath(QStringLiteral("gone/Links.XML"));
    ui_->answers = {outside::mb::Cancel};
    QVERIFY(!BaseMerge::SaveBase(state));
    QCOMPARE(ui_->Texts(), QStringList{SaveMessage(state.LinksXmlPath) + QStringLiteral("\r\n\r\n") +
                                       outside::SystemErrorText(ENOENT)});
    QVERIFY(!QFileInfo::exists(dir_->filePath(QStringLiteral("gone"))));
}

void tst_modXML::saveThroughSymbolicLink() {
    const QString real = dir_->filePath(QStringLiteral("real.xml"));
    QVERIFY(WriteFile(real, "old"));
    QVERIFY(QFile::link(real, state.LinksXmlPath));
    QVERIFY(modXML::SaveLinks(state));
    QVERIFY(QFileInfo(state.LinksXmlPath).isSymLink());
    QVERIFY(ReadFile(real).startsWith(Declaration));
}

void tst_modXML::saveSurvivesKill() {
    // What the two bases look like on disk.
    QByteArray expected[2];
    for (int variant = 0; variant < 2; ++variant) {
        state.BaseLinks = skellion::test::SampleBase(variant);
        QVERIFY(modXML::SaveLinks(state));
        expected[variant] = ReadFile(state.LinksXmlPath);
    }
    QVERIFY(expected[0] != expected[1]);

    QRandomGenerator random(20240611);
    int leftovers = 0;
    for (int round = 0; round < skellion::test::KillRounds(); ++round) {
        QString why;
        QVERIFY2(skellion::test::KillDuringSave(QStringLiteral(SKELLION_SAVE_LOOP), {state.LinksXmlPath},
                                                random, why),
                 qPrintable(why));
        const QByteArray bytes = ReadFile(state.LinksXmlPath);
        QVERIFY2(bytes == expected[0] || bytes == expected[1],
                 qPrintable(QStringLiteral("round %1").arg(round)));
        const std::shared_ptr<CLinks> loaded = skellion::test::LoadBase(state.LinksXmlPath);
        QVERIFY(loaded);
        QCOMPARE(loaded->Count(), bytes == expected[0] ? 300 : 200);
        leftovers += int(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden).size()) - 1;
        // What the next start does in every data folder.
        outside::FileServices::RemoveLeftovers(dir_->path());
        QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("Links.XML")});
    }
    qInfo("%d kills, %d temporary files left behind", skellion::test::KillRounds(), leftovers);
    QVERIFY(ui_->boxes.isEmpty());
}

void tst_modXML::saveOntoFullDisk() {
    state.BaseLinks = skellion::test::SampleBase(0);
    QVERIFY(modXML::SaveLinks(state));
    const QByteArray old = ReadFile(state.LinksXmlPath);
    const QString source = dir_->filePath(QStringLiteral("source/Links.XML"));
    QVERIFY(QDir().mkpath(dir_->filePath(QStringLiteral("source"))));
    QVERIFY(WriteFile(source, ReadFile(state.LinksXmlPath).replace("Иван Петров", "Пётр Иванов")));

    // The disk fills up 4 KB into the new file.
    const skellion::test::FullDiskRun run = skellion::test::RunFullDisk(
        {QStringLiteral("4096"), QStringLiteral("links"), source, state.LinksXmlPath});
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.shown, QStringList{SaveMessage(state.LinksXmlPath) + QStringLiteral("\r\n\r\n") +
                                    outside::SystemErrorText(EFBIG)});
    QCOMPARE(ReadFile(state.LinksXmlPath), old);
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("Links.XML")});
}

void tst_modXML::backupNumbering() {
    const QString& path = state.LinksXmlPath;
    QVERIFY(WriteFile(path, "base"));
    for (int n = 0; n < 5; ++n)
        QVERIFY(WriteFile(path + QStringLiteral(".BAK0%1").arg(n), "older"));

    modXML::BackupLinksFile(state);
    QCOMPARE(ReadFile(path + QStringLiteral(".BAK05")), QByteArray("base"));

    QVERIFY(QFile::remove(path + QStringLiteral(".BAK00")));
    QVERIFY(WriteFile(path, "newer base"));
    modXML::BackupLinksFile(state);
    QCOMPARE(ReadFile(path + QStringLiteral(".BAK00")), QByteArray("newer base"));
    QVERIFY(!QFile::exists(path + QStringLiteral(".BAK06")));
    QCOMPARE(ReadFile(path + QStringLiteral(".BAK05")), QByteArray("base"));
    QVERIFY(ui_->boxes.isEmpty());
}

void tst_modXML::backupWithoutFile() {
    modXML::BackupLinksFile(state);
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden), QStringList{});
    QVERIFY(ui_->boxes.isEmpty());
}

void tst_modXML::backupAllNamesTaken() {
    const QString& path = state.LinksXmlPath;
    QVERIFY(WriteFile(path, "base"));
    for (int n = 0; n < 100; ++n)
        QVERIFY(WriteFile(path + QStringLiteral(".BAK%1").arg(n, 2, 10, QLatin1Char('0')), "older"));
    modXML::BackupLinksFile(state);
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden).size(), 101);
    QCOMPARE(ReadFile(path + QStringLiteral(".BAK99")), QByteArray("older"));
    QVERIFY(ui_->boxes.isEmpty());
}

void tst_modXML::parseXmlText_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("root"); // empty: nothing is returned

    QTest::newRow("well-formed") << QByteArray("<?xml version=\"1.0\"?><upload><ok>1</ok></upload>")
                                 << QStringLiteral("upload");
    QTest::newRow("UTF-8 with a byte-order mark")
        << QByteArray("\xEF\xBB\xBF<answer/>") << QStringLiteral("answer");
    // The name of the element itself is in windows-1251, so the expected root appears only if
    // names are converted along with texts.
    QTest::newRow("declared windows-1251")
        << QByteArray("<?xml version=\"1.0\" encoding=\"windows-1251\"?><\xee\xf2\xe2\xe5\xf2/>")
        << QStringLiteral("ответ");
    QTest::newRow("empty") << QByteArray() << QString();
    // The p element is still open when body is closed, as is usual in HTML. Such a page must give
    // null and not a partly read tree.
    QTest::newRow("an HTML error page")
        << QByteArray("<html><body><p>502 Bad Gateway</body></html>") << QString();
    // Refused for its DOCTYPE, just as LoadLinks refuses one, so the caller gets no document and
    // the entity is not expanded.
    QTest::newRow("DOCTYPE with entity definitions")
        << QByteArray("<!DOCTYPE a [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><a>&x;</a>") << QString();
}

void tst_modXML::parseXmlText() {
    QFETCH(QByteArray, text);
    QFETCH(QString, root);
    const std::shared_ptr<pugi::xml_document> document = modXML::ParseXmlText(text);
    // Checks both directions: null where no root is expected, and a document where one is.
    QCOMPARE(bool(document), !root.isEmpty());
    if (document)
        QCOMPARE(QString::fromUtf8(document->document_element().name()), root);
    // Unlike LoadLinks, this function reports a failure only by its null result and shows no box,
    // so telling the user is left to the caller.
    QVERIFY(ui_->boxes.isEmpty());
}

// The class with Q_OBJECT is defined in this source file and not in a header, so the code that moc
// generates for it has to be included after the definition.
SKELLION_TEST_MAIN(tst_modXML)
#include "tst_modXML.moc"
