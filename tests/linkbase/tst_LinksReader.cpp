// SPDX-License-Identifier: GPL-3.0-or-later
#include "linkbase/LinksReader.h"

#include "linkbase/CLinks.h"
#include "linkbase/LinkElements.h"
#include "linkbase/modXML.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestMain.h"

#include <QBuffer>
#include <QTest>

#include <cstring>

using skellion::test::ReadFile;

namespace {

const QByteArray Declaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n";

QByteArray Fixture(const char* name) {
    return ReadFile(QStringLiteral(SKELLION_TEST_DATA "/linkbase/") + QLatin1StringView(name));
}

QByteArray InLinks(const QByteArray& children) {
    return Declaration + "<Links>\r\n" + children + "\r\n</Links>\r\n";
}

QByteArray Link(const QByteArray& address, const QByteArray& location = "Иван") {
    return "  <Link><image_link>" + address + "</image_link><Location>" + location + "</Location></Link>\r\n";
}

// Every key and field of every entry, in the order of the collection.
QStringList Contents(const CLinks& links) {
    QStringList contents;
    for (qint32 i = 0; i < links.Count(); ++i) {
        contents << links.Key(i);
        for (const QLatin1StringView name : modXML::FieldNames)
            contents << name + QLatin1Char('=') + links.Item(i)->Field(QString(name));
    }
    return contents;
}

// The entries of the bytes parsed as one document, as a load of the whole file reads them; nullptr
// when they are no document.
std::shared_ptr<CLinks> ReadWhole(const QByteArray& bytes) {
    const auto document = modXML::ParseXmlText(bytes);
    if (!document)
        return nullptr;
    const pugi::xml_node root = document->document_element();
    return std::strcmp(root.name(), "Links") == 0 ? LinksReader::Read(root, bytes.size())
                                                  : std::make_shared<CLinks>();
}

std::shared_ptr<CLinks> ReadInPortions(const QByteArray& bytes, qsizetype portionBytes) {
    QByteArray copy = bytes;
    QBuffer file(&copy);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    return LinksReader::ReadInPortions(file, bytes.size(), LinksReader::Entries::EachOwn, portionBytes);
}

} // namespace

class tst_LinksReader : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void portionsGiveWhatTheWholeGives_data();
    void portionsGiveWhatTheWholeGives();
    void unreadableFileLeftToTheWholeParse();
};

void tst_LinksReader::portionsGiveWhatTheWholeGives_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("inPortions"); // false: left to the parse of the whole file

    QByteArray many;
    QByteArray twoUsers;
    for (int i = 0; i < 300; ++i) {
        many += Link("http://i.tarnlow.example/" + QByteArray::number(i) + ".jpg");
        twoUsers += Link(QByteArray::number(i), i % 3 ? "Иван" : "Мария");
    }
    const QByteArray longName(200 * 1024, 'x');

    QTest::newRow("written by SaveLinks") << Fixture("two-entries.xml") << true;
    QTest::newRow("three entries") << Fixture("three-entries.xml") << true;
    QTest::newRow("a deletion address in one entry") << Fixture("deletion-address.xml") << true;
    QTest::newRow("fields reordered, extra elements and attributes")
        << Fixture("reordered-fields.xml") << true;
    QTest::newRow("an empty Link's position used up") << Fixture("empty-link-dropped.xml") << true;
    QTest::newRow("control references dropped")
        << InLinks("<Link><Location>&#1;Иван&#x1F;</Location><image_link>&#9;a&#8;</image_link></Link>")
        << true;
    QTest::newRow("300 entries") << InLinks(many) << true;
    QTest::newRow("300 entries of two users in turn") << InLinks(twoUsers) << true;
    QTest::newRow("no declaration, no line breaks")
        << QByteArray("<Links><Link><image_link>a</image_link></Link><Link><image_link>b</image_link></Link>"
                      "</Links>")
        << true;
    QTest::newRow("byte-order mark") << "\xEF\xBB\xBF" + InLinks(Link("a")) << true;
    QTest::newRow("comment and instruction before the document element")
        << Declaration + "<!-- <Links><Link> -->\r\n<?note a ?>\r\n<Links>" + Link("a") + "</Links>" << true;
    QTest::newRow("attribute values holding markup")
        << InLinks("<Link a=\"x>y</Link>\" b='<Link>'><image_link>a</image_link></Link>" + Link("b")) << true;
    QTest::newRow("self-closing and empty Link elements take positions")
        << InLinks("<Link/><Link />" + Link("a") + "<Link></Link>" + Link("b")) << true;
    QTest::newRow("Link inside another element is no entry")
        << InLinks("<Group><Link><image_link>g</image_link></Link></Group>" + Link("a")) << true;
    QTest::newRow("names that begin as Link")
        << InLinks("<Links2/><Linkx><image_link>a</image_link></Linkx>" + Link("b")) << true;
    QTest::newRow("text between the elements")
        << InLinks("text" + Link("a") + "more &amp; text" + Link("b")) << true;
    QTest::newRow("a field larger than a portion") << InLinks("<Link><image_link>a</image_link><image_name>" +
                                                              longName + "</image_name></Link>" + Link("b"))
                                                   << true;
    QTest::newRow("empty document element") << QByteArray("<Links></Links>") << true;
    QTest::newRow("comment between entries") << InLinks(Link("a") + "<!-- x -->" + Link("b")) << true;
    QTest::newRow("comment first and last inside Links")
        << Declaration + "<Links><!-- first -->" + Link("a") + "<!-- last --></Links>" << true;
    QTest::newRow("comment inside a Link")
        << InLinks("<Link><!-- c --><image_link>a</image_link><!-- d --></Link>" + Link("b")) << true;
    QTest::newRow("comment inside a field")
        << InLinks("<Link><image_link>a<!-- c -->b</image_link><Location><!-- x -->y</Location></Link>")
        << true;
    QTest::newRow("comment that holds </Link>")
        << InLinks(Link("a") + "<!-- </Link></Links> <Link> -->" + Link("b")) << true;
    QTest::newRow("comment that holds <Link> inside a Link")
        << InLinks("<Link><!-- <Link><image_link>x</image_link> --><image_link>a</image_link></Link>" +
                   Link("b"))
        << true;
    QTest::newRow("comments of dashes")
        << InLinks("<!---->" + Link("a") + "<!---> -- -->" + Link("b")) << true;
    QTest::newRow("comment larger than a portion")
        << InLinks(Link("a") + "<!--" + longName + "</Link>-->" + Link("b")) << true;
    QTest::newRow("comment after the document element") << InLinks(Link("a")) + "<!-- </Links> -->\r\n"
                                                        << true;
    QTest::newRow("instruction between entries")
        << InLinks("<?x y?>" + Link("a") + "<?x?>" + Link("b")) << true;
    QTest::newRow("instruction inside a field")
        << InLinks("<Link><image_link>a<?x </Link> ?>b</image_link></Link>" + Link("c")) << true;
    QTest::newRow("instruction that holds </Link>")
        << InLinks(Link("a") + "<?note </Link><Link> ?>" + Link("b")) << true;
    QTest::newRow("declaration inside Links") << InLinks("<?xml version=\"1.0\"?>" + Link("a")) << true;
    QTest::newRow("CDATA inside a field") << Fixture("control-references.xml") << true;
    QTest::newRow("CDATA that holds </Link> and <Link>")
        << InLinks("<Link><image_link><![CDATA[a</Link><Link>b]]></image_link></Link>" + Link("c")) << true;
    QTest::newRow("CDATA between entries")
        << InLinks(Link("a") + "<![CDATA[<Link><image_link>x</image_link></Link>]]>" + Link("b")) << true;
    QTest::newRow("CDATA that ends in brackets")
        << InLinks("<Link><image_link><![CDATA[a]]]]><![CDATA[]]></image_link></Link>") << true;
    QTest::newRow("comment, instruction and CDATA in one entry")
        << InLinks("<Link><!--c--><?p q?><image_name><![CDATA[<b>]]></image_name>"
                   "<image_link>a</image_link></Link>")
        << true;
    QTest::newRow("self-closing document element") << QByteArray("<Links/>") << false;
    QTest::newRow("another document element")
        << QByteArray("<Base><Link><image_link>a</image_link></Link></Base>") << false;
    QTest::newRow("declared windows-1251") << Fixture("windows-1251.xml") << false;
    QTest::newRow("DOCTYPE") << Fixture("doctype-entities.xml") << false;
    QTest::newRow("mismatched end tag") << InLinks("<Link><image_link>a</Link>") << false;
    QTest::newRow("document element ended by another name")
        << Declaration + "<Links>" + Link("a") + "</Link>" << false;
    QTest::newRow("cut short") << Fixture("two-entries.xml").chopped(20) << false;
    QTest::newRow("cut inside a tag") << InLinks(Link("a")).left(60) << false;
    QTest::newRow("text after the document element") << InLinks(Link("a")) + "x" << false;
    QTest::newRow("second document element") << InLinks(Link("a")) + "<Links/>" << false;
    QTest::newRow("NUL in a text") << InLinks(Link(QByteArray("a\0b", 3))) << false;
    QTest::newRow("NUL before the document element") << QByteArray("\0<Links></Links>", 16) << false;
    QTest::newRow("unquoted attribute") << InLinks("<Link a=b>" + Link("a")) << false;
    QTest::newRow("DOCTYPE inside Links") << InLinks("<!DOCTYPE x>" + Link("a")) << false;
    QTest::newRow("comment that never ends") << InLinks(Link("a") + "<!-- never ends") << false;
    QTest::newRow("comment with one dash") << InLinks(Link("a") + "<!-x-->" + Link("b")) << false;
    QTest::newRow("CDATA misspelt") << InLinks("<Link><image_link><![CDAT[a]]></image_link></Link>") << false;
    QTest::newRow("CDATA that never ends")
        << InLinks("<Link><image_link><![CDATA[a</image_link></Link>") << false;
    QTest::newRow("instruction without a name") << InLinks("<? x?>" + Link("a")) << false;
    QTest::newRow("instruction that never ends") << InLinks(Link("a") + "<?x </Link>") << false;
}

void tst_LinksReader::portionsGiveWhatTheWholeGives() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, inPortions);

    const std::shared_ptr<CLinks> whole = ReadWhole(bytes);
    // From a portion as small as the markup allows to one that takes the whole file.
    for (const qsizetype portionBytes : {1, 7, 100, 1024 * 1024}) {
        const std::shared_ptr<CLinks> portions = ReadInPortions(bytes, portionBytes);
        QCOMPARE(bool(portions), inPortions);
        if (portions) {
            QVERIFY(whole);
            QCOMPARE(Contents(*portions), Contents(*whole));
        }
    }
}

void tst_LinksReader::unreadableFileLeftToTheWholeParse() {
    QBuffer closed;
    QVERIFY(!LinksReader::ReadInPortions(closed, 0));
}

SKELLION_TEST_MAIN(tst_LinksReader)
#include "tst_LinksReader.moc"
