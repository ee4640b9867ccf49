// SPDX-License-Identifier: GPL-3.0-or-later
#include "linkbase/CLinks.h"
#include "linkbase/modXML.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestMain.h"

#include <QFile>
#include <QTemporaryDir>

using skellion::test::WriteFile;

namespace {

using Fields = QMap<QString, QString>;

// Expected for an answer that cannot be read as XML at all: plain text, an empty body, an HTML
// page with an unclosed tag, or a body that declares an external entity.
const QString NotXml =
    QStringLiteral("Не удалось загрузить картинку на сервер Tarnlow. Скорее всего файл слишком "
                   "большой или не является картинкой.");
// Expected for an answer that is well-formed XML but whose root element is not exactly "links".
const QString NotParsed =
    QStringLiteral("Не удалось загрузить картинку на сервер Tarnlow. Ошибка парсинга XML файла.");

// The image_name here differs from the local file's name on purpose, so the same body gives
// different results for an upload and a transload.
const QByteArray ThreeFields = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<links>\n"
                               "  <image_link>http://i.tarnlow.example/a.jpg</image_link>\n"
                               "  <thumb_link>http://t.tarnlow.example/a.jpg</thumb_link>\n"
                               "  <ad_link>http://www.tarnlow.example/a.html</ad_link>\n"
                               "  <image_name>renamed.jpg</image_name>\n"
                               "  <other>ignored</other>\n</links>\n";

} // namespace

class tst_ParseUploadResponse : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Its name holds a blank and letters outside ASCII, and upload rows expect exactly this name,
    // without the folder, as image_name.
    QString localFile;

private Q_SLOTS:
    // Runs once before the rows. The file is really written, so upload rows pass a path that
    // exists.
    void initTestCase() {
        QVERIFY(dir.isValid());
        localFile = dir.filePath(QStringLiteral("Снимок 1.png"));
        QVERIFY(WriteFile(localFile, "png"));
    }

    void answers_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("upload"); // FullName is the local file, else an address
        QTest::addColumn<int>("before");  // entries already in the collection
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("message"); // the failure's text
        QTest::addColumn<Fields>("fields");   // of the new entry; empty: no entry added

        const Fields three{{QStringLiteral("image_link"), QStringLiteral("http://i.tarnlow.example/a.jpg")},
                           {QStringLiteral("thumb_link"), QStringLiteral("http://t.tarnlow.example/a.jpg")},
                           {QStringLiteral("ad_link"), QStringLiteral("http://www.tarnlow.example/a.html")}};
        Fields uploaded = three;
        uploaded.insert(QStringLiteral("image_name"), QStringLiteral("Снимок 1.png"));
        Fields transloaded = three;
        transloaded.insert(QStringLiteral("image_name"), QStringLiteral("renamed.jpg"));

        QTest::newRow("upload: three fields into an empty collection")
            << ThreeFields << true << 0 << true << QString() << uploaded;
        QTest::newRow("upload: three fields into three entries")
            << ThreeFields << true << 3 << true << QString() << uploaded;
        QTest::newRow("transload: image_name from the answer")
            << ThreeFields << false << 0 << true << QString() << transloaded;
        Fields noName = three;
        noName.insert(QStringLiteral("image_name"), QString());
        QTest::newRow("transload without image_name")
            << QByteArray("<links><image_link>http://i.tarnlow.example/a.jpg</image_link>"
                          "<thumb_link>http://t.tarnlow.example/a.jpg</thumb_link>"
                          "<ad_link>http://www.tarnlow.example/a.html</ad_link></links>")
            << false << 0 << true << QString() << noName;
        QTest::newRow("transload: name in the document's encoding")
            << QByteArray("<?xml version=\"1.0\" encoding=\"windows-1251\"?><links><image_link>http://i/a.jpg"
                          "</image_link><image_name>\xCA\xEE\xF2.jpg</image_name></links>")
            << false << 0 << true << QString()
            << Fields{{QStringLiteral("image_link"), QStringLiteral("http://i/a.jpg")},
                      {QStringLiteral("image_name"), QStringLiteral("Кот.jpg")}};
        QTest::newRow("error element, with fields")
            << QByteArray(
                   "<links><error>Файл <b>слишком</b> велик</error><image_link>http://i/a.jpg</image_link>"
                   "</links>")
            << true << 0 << false
            << QStringLiteral("Не удалось загрузить картинку на сервер Tarnlow. Сервер вернул сообщение: "
                              "\"Файл слишком велик\".")
            << Fields();
        // About 1.2 MB: well below the cap on an answer's size, and one level per element.
        QTest::newRow("error text 175,000 elements deep")
            << QByteArray("<links><error>") + QByteArray("<b>").repeated(175000) + "велик" +
                   QByteArray("</b>").repeated(175000) + "</error></links>"
            << true << 0 << false
            << QStringLiteral("Не удалось загрузить картинку на сервер Tarnlow. Сервер вернул сообщение: "
                              "\"велик\".")
            << Fields();
        QTest::newRow("not XML") << QByteArray("image_link=http://i/a.jpg") << true << 0 << false << NotXml
                                 << Fields();
        QTest::newRow("empty body") << QByteArray() << true << 0 << false << NotXml << Fields();
        QTest::newRow("HTML error page")
            << QByteArray(
                   "<html><head><title>413 Request Entity Too Large</title></head><body><h1>Too large</h1>"
                   "<hr><center>nginx</center></body></html>")
            << true << 0 << false << NotXml << Fields();
        QTest::newRow("well-formed page, root not links")
            << QByteArray("<html><body>Error</body></html>") << true << 0 << false << NotParsed << Fields();
        QTest::newRow("root not links")
            << QByteArray("<answer><image_link>http://i/a.jpg</image_link></answer>") << true << 0 << false
            << NotParsed << Fields();
        QTest::newRow("root Links in another case")
            << QByteArray("<Links><image_link>http://i/a.jpg</image_link></Links>") << false << 0 << false
            << NotParsed << Fields();
        QTest::newRow("external entity refused")
            << QByteArray(
                   "<?xml version=\"1.0\"?><!DOCTYPE links [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                   "<links><image_link>&x;</image_link></links>")
            << false << 0 << false << NotXml << Fields();
        QTest::newRow("empty element skipped")
            << QByteArray(
                   "<links><image_link/><thumb_link>http://t/a.jpg</thumb_link><ad_link></ad_link></links>")
            << false << 0 << true << QString()
            << Fields{{QStringLiteral("thumb_link"), QStringLiteral("http://t/a.jpg")},
                      {QStringLiteral("image_link"), QString()},
                      {QStringLiteral("ad_link"), QString()}};
        QTest::newRow("whitespace-only element kept")
            << QByteArray("<links><image_link>  \t </image_link></links>") << false << 0 << true << QString()
            << Fields{{QStringLiteral("image_link"), QStringLiteral("  \t ")}};
        QTest::newRow("upload: links without fields")
            << QByteArray("<links/>") << true << 0 << true << QString()
            << Fields{{QStringLiteral("image_name"), QStringLiteral("Снимок 1.png")},
                      {QStringLiteral("image_link"), QString()}};
        QTest::newRow("transload: links without fields")
            << QByteArray("<links>\n</links>") << false << 0 << true << QString() << Fields();
        QTest::newRow("control characters dropped, the text after a NUL kept")
            << QByteArray("<links><image_link>http://i/a&#1;b.jpg</image_link><thumb_link>http://t/a&#0;b.jpg"
                          "</thumb_link><ad_link>http://www/a&#x1F;b</ad_link>"
                          "<image_name>a\x01"
                          "b\x1f.jpg</image_name></links>")
            << false << 0 << true << QString()
            << Fields{{QStringLiteral("image_link"), QStringLiteral("http://i/ab.jpg")},
                      {QStringLiteral("thumb_link"), QStringLiteral("http://t/ab.jpg")},
                      {QStringLiteral("ad_link"), QStringLiteral("http://www/ab")},
                      {QStringLiteral("image_name"), QStringLiteral("ab.jpg")}};
        QTest::newRow("transload: fields of control characters only add nothing")
            << QByteArray("<links><image_link>&#1;&#0;</image_link><thumb_link>\x1f</thumb_link></links>")
            << false << 0 << true << QString() << Fields();
    }
    void answers() {
        QFETCH(QByteArray, body);
        QFETCH(bool, upload);
        QFETCH(int, before);
        QFETCH(bool, result);
        QFETCH(QString, message);
        QFETCH(Fields, fields);
        CLinks links;
        for (int i = 0; i < before; ++i)
            links.AddEntry(QStringLiteral("history(%1).image_link").arg(i),
                           QStringLiteral("http://i/%1.jpg").arg(i));
        const QString fullName = upload ? localFile : QStringLiteral("http://elsewhere.example/pic.jpg");

        const outside::Result answer = modXML::ParseUploadResponse(body, links, fullName);

        QCOMPARE(answer.Ok(), result);
        QCOMPARE(answer.Text(), message);
        QCOMPARE(answer.Detail(), QString());
        if (fields.isEmpty()) {
            QCOMPARE(links.Count(), before);
            return;
        }
        QCOMPARE(links.Count(), before + 1);
        QCOMPARE(links.Key(before), QStringLiteral("history(%1)").arg(before));
        const std::shared_ptr<CLink> entry = links.Item(before);
        for (auto field = fields.cbegin(); field != fields.cend(); ++field)
            QCOMPARE(entry->Field(field.key()), field.value());
    }
};

// The class has Q_OBJECT inside a .cpp file, so the moc output is included after the class
// definition, which it needs to see.
SKELLION_TEST_MAIN(tst_ParseUploadResponse)
#include "tst_ParseUploadResponse.moc"
