// SPDX-License-Identifier: GPL-3.0-or-later
#include "upload/CustomUploaders.h"

#include "linkbase/CLinks.h"
#include "network/HttpRequest.h"
#include "platform/SecretStore.h"
#include "platform/StopRequest.h"
#include "state/ProgramState.h"
#include "tests/support/HostStandIn.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/SecretService.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestHome.h"
#include "tests/support/TestMain.h"
#include "upload/CustomDestination.h"
#include "upload/UploaderFile.h"
#include "upload/modTarnlowUpload.h"

#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

using skellion::test::HostStandIn;
using skellion::test::ReadFile;
using skellion::test::ScriptedUi;
using skellion::test::WriteFile;

namespace {

class Callback : public outside::IHTTPRequestCallback {
public:
    void BlockSent(const QByteArray&, qint64, qint64, bool&) override {}
    void BlockReceived(const QByteArray&, const QByteArray&, qint64, qint64, bool&) override {}
};

QByteArray Fixture(const QString& name) {
    return ReadFile(QStringLiteral(SKELLION_TEST_DATA "/upload/uploaders/") + name);
}

// A definition of the newer form that posts the file as "file" to /up and reads the answer with url.
QByteArray Definition(const QJsonObject& fields) {
    QJsonObject root{{QStringLiteral("Version"), QStringLiteral("14.0.0")},
                     {QStringLiteral("Name"), QStringLiteral("Test host")},
                     {QStringLiteral("RequestURL"), QStringLiteral("http://127.0.0.1:8080/up")},
                     {QStringLiteral("Body"), QStringLiteral("MultipartFormData")},
                     {QStringLiteral("FileFormName"), QStringLiteral("file")},
                     {QStringLiteral("URL"), QStringLiteral("{json:url}")}};
    for (auto i = fields.begin(); i != fields.end(); ++i) {
        if (i.value().isNull())
            root.remove(i.key());
        else
            root.insert(i.key(), i.value());
    }
    return QJsonDocument(root).toJson();
}

QJsonObject Fields(std::initializer_list<std::pair<const char*, QJsonValue>> fields) {
    QJsonObject object;
    for (const auto& [name, value] : fields)
        object.insert(QString::fromLatin1(name), value);
    return object;
}

} // namespace

class tst_CustomUploaders : public QObject {
    Q_OBJECT

    ProgramState state;
    QTemporaryDir temp;
    std::unique_ptr<HostStandIn> host;
    std::unique_ptr<ScriptedUi> ui;
    Callback callback;
    QString picture;
    QByteArray pictureBytes;

    QByteArray OnHost(QByteArray bytes) const {
        return bytes.replace("127.0.0.1:8080", host->HostName().toUtf8());
    }

    // A destination of the file's definition, as Open makes one, without the store.
    std::unique_ptr<CustomDestination> DestinationOf(const QByteArray& bytes) {
        outside::Result result;
        std::optional<UploaderDefinition> definition = UploaderFile::Read(OnHost(bytes), result);
        if (!definition) {
            qWarning().noquote() << result.Text();
            return nullptr;
        }
        std::optional<UploaderTemplates> templates = Compile(*definition, result);
        return std::make_unique<CustomDestination>(std::move(*definition), std::move(*templates));
    }

    bool SendPicture(Destination& destination, CLinks& links, const QString& file = QString()) {
        return destination.Send(state, callback, file.isEmpty() ? picture : file, QStringLiteral("image/png"),
                                0, links, nullptr);
    }

    QStringList FilesHolding(const QByteArray& secret) const {
        QStringList found;
        QDirIterator files(skellion::test::TestHome::Current()->Path(), QDir::Files | QDir::Hidden,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            QFile file(path);
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains(secret))
                found << path;
        }
        return found;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(temp.isValid());
        for (int i = 0; i < 256; ++i)
            pictureBytes += static_cast<char>(i);
        pictureBytes = "\x89PNG\r\n\x1a\n" + pictureBytes.repeated(16);
        picture = temp.filePath(QStringLiteral("cat.png"));
        QVERIFY(WriteFile(picture, pictureBytes));
    }

    void init() {
        state.DataFolder = temp.filePath(QStringLiteral("data"));
        QDir(state.DataFolder).removeRecursively();
        QVERIFY(QDir().mkpath(state.DataFolder));
        state.RequestTimeout = 5000;
        host = std::make_unique<HostStandIn>();
        QVERIFY(host->Listen());
        ui = std::make_unique<ScriptedUi>(state);
    }

    void cleanup() {
        ui.reset();
        host.reset();
    }

    void importRefusals_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("named");
        QTest::newRow("malformed JSON") << QByteArray("{\"RequestURL\": ") << QStringLiteral("JSON");
        QTest::newRow("no object") << QByteArray("[1, 2]") << QStringLiteral("объекта JSON");
        QTest::newRow("over 1 MB") << Definition(Fields({{"Data", QString(1024 * 1024, u'x')}}))
                                   << QStringLiteral("1 МБ");
        QTest::newRow("unknown body")
            << Definition(Fields({{"Body", QStringLiteral("Multipart")}})) << QStringLiteral("«Body»");
        QTest::newRow("ftp address") << Definition(Fields({{"RequestURL", QStringLiteral("ftp://h/up")}}))
                                     << QStringLiteral("«RequestURL»");
        QTest::newRow("local file address")
            << Definition(Fields({{"RequestURL", QStringLiteral("file:///etc/passwd")}}))
            << QStringLiteral("«RequestURL»");
        QTest::newRow("header name with a line break")
            << Definition(Fields({{"Headers", Fields({{"X-A\r\nX-B", QStringLiteral("v")}})}}))
            << QStringLiteral("«Headers»");
        QTest::newRow("header value with a line feed")
            << Definition(Fields({{"Headers", Fields({{"X-A", QStringLiteral("v\nX-B: w")}})}}))
            << QStringLiteral("«Headers»");
        QTest::newRow("header name with a space")
            << Definition(Fields({{"Headers", Fields({{"X A", QStringLiteral("v")}})}}))
            << QStringLiteral("«Headers»");
        QTest::newRow("JSON path with an empty step")
            << Definition(Fields({{"URL", QStringLiteral("{json:a..b}")}})) << QStringLiteral("«URL»");
        QTest::newRow("JSON path with a broken index")
            << Definition(Fields({{"ThumbnailURL", QStringLiteral("{json:a[x]}")}}))
            << QStringLiteral("«ThumbnailURL»");
        QTest::newRow("call not closed")
            << Definition(Fields({{"URL", QStringLiteral("{json:url")}})) << QStringLiteral("«URL»");
        QTest::newRow("regular expression that does not compile")
            << Definition(Fields({{"DeletionURL", QStringLiteral("{regex:(unclosed|1}")}}))
            << QStringLiteral("«DeletionURL»");
        QTest::newRow("regular expression without that group")
            << Definition(Fields({{"URL", QStringLiteral("{regex:a(b)|2}")}})) << QStringLiteral("«URL»");
        QTest::newRow("XPath that does not parse")
            << Definition(Fields({{"URL", QStringLiteral("{xml://[}")}})) << QStringLiteral("«URL»");
        QTest::newRow("header call without a name")
            << Definition(Fields({{"URL", QStringLiteral("{header:}")}})) << QStringLiteral("«URL»");
        QTest::newRow("call with arguments it does not take")
            << Definition(Fields({{"URL", QStringLiteral("{response:x}")}})) << QStringLiteral("«URL»");
        QTest::newRow("RegexList expression that does not compile")
            << Definition(Fields({{"Version", QJsonValue()},
                                  {"RegexList", QJsonArray{QStringLiteral("(")}},
                                  {"URL", QStringLiteral("$regex:1|1$")}}))
            << QStringLiteral("«RegexList»");
        QTest::newRow("older regex beyond RegexList")
            << Definition(Fields({{"Version", QStringLiteral("12.4.1")},
                                  {"RegexList", QJsonArray{QStringLiteral("(a)")}},
                                  {"URL", QStringLiteral("$regex:2|1$")}}))
            << QStringLiteral("«URL»");
        QTest::newRow("oldest regex beyond RegexList")
            << Definition(Fields({{"Version", QJsonValue()},
                                  {"RegexList", QJsonArray{QStringLiteral("(a)")}},
                                  {"URL", QStringLiteral("$1,1$")},
                                  {"ThumbnailURL", QStringLiteral("$3,1$")}}))
            << QStringLiteral("«ThumbnailURL»");
        QTest::newRow("URL shortener")
            << Definition(Fields({{"DestinationType", QStringLiteral("URLShortener")}}))
            << QStringLiteral("«DestinationType»");
        QTest::newRow("text uploader")
            << Definition(Fields({{"DestinationType", QStringLiteral("TextUploader")}}))
            << QStringLiteral("«DestinationType»");
        QTest::newRow("unknown method") << Definition(Fields({{"RequestMethod", QStringLiteral("TRACE")}}))
                                        << QStringLiteral("«RequestMethod»");
        QTest::newRow("multipart without a file field")
            << Definition(Fields({{"FileFormName", QString()}})) << QStringLiteral("«FileFormName»");
        QTest::newRow("the built-in host's name")
            << Definition(Fields({{"Name", QStringLiteral("tarnlow")}})) << QStringLiteral("«Name»");
        QTest::newRow("arguments not an object")
            << Definition(Fields({{"Arguments", QJsonArray{1}}})) << QStringLiteral("«Arguments»");
        QTest::newRow("unknown answer type")
            << Definition(Fields({{"ResponseType", QStringLiteral("Cookie")}}))
            << QStringLiteral("«ResponseType»");
    }

    void importRefusals() {
        QFETCH(QByteArray, file);
        QFETCH(QString, named);
        outside::Result result;
        QVERIFY(!CustomUploaders::Read(file, result));
        QVERIFY2(result.Text().contains(named), qPrintable(result.Text()));
    }

    void xpathRefusalSaysWhereInRussian() {
        outside::Result result;
        QVERIFY(
            !CustomUploaders::Read(Definition(Fields({{"URL", QStringLiteral("{xml:/ответ/[}")}})), result));
        QVERIFY2(result.Text().contains(QStringLiteral("путь XPath «/ответ/[» не читается: ошибка в знаке ")),
                 qPrintable(result.Text()));
        const QString where = result.Text().section(QStringLiteral("ошибка в знаке "), 1);
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d+\\.$")).match(where).hasMatch(), qPrintable(where));
    }

    void fileOverCapIsNotReadWhole() {
        const QString path = temp.filePath(QStringLiteral("large.sxcu"));
        QVERIFY(WriteFile(path, Definition(Fields({{"Data", QString(2 * 1024 * 1024, u'x')}}))));
        outside::Result result;
        QVERIFY(!CustomUploaders::ReadFile(path, result));
        QVERIFY2(result.Text().contains(QStringLiteral("1 МБ")), qPrintable(result.Text()));
        QVERIFY(!CustomUploaders::ReadFile(temp.filePath(QStringLiteral("missing.sxcu")), result));
        QVERIFY(result.Text().contains(QStringLiteral("missing.sxcu")));
    }

    void fixturesImport_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("secret");
        QTest::newRow("multipart with an API key header")
            << QStringLiteral("multipart-api-key.sxcu") << QStringLiteral("Picture drop test host")
            << QStringLiteral("k3y-s3cr3t-multipart");
        QTest::newRow("older form, key in the address")
            << QStringLiteral("older-dollars.sxcu") << QStringLiteral("Old style host")
            << QStringLiteral("0ld-k3y-dollars");
        QTest::newRow("older form, client id header")
            << QStringLiteral("client-id-header.sxcu") << QStringLiteral("Client id host")
            << QStringLiteral("c1i3nt-1d");
        QTest::newRow("older RegexList")
            << QStringLiteral("older-regexlist.sxcu") << QStringLiteral("Regex list host") << QString();
        QTest::newRow("text answer") << QStringLiteral("regex-answer.sxcu")
                                     << QStringLiteral("Plain text host") << QString();
        QTest::newRow("binary body, XML answer")
            << QStringLiteral("xml-answer.sxcu") << QStringLiteral("XML host") << QStringLiteral("t0k3n-xml");
    }

    void fixturesImport() {
        QFETCH(QString, file);
        QFETCH(QString, name);
        QFETCH(QString, secret);
        outside::Result result;
        const std::optional<CustomUploaders::Imported> imported =
            CustomUploaders::ReadFile(QStringLiteral(SKELLION_TEST_DATA "/upload/uploaders/") + file, result);
        QVERIFY2(imported, qPrintable(result.Text()));
        QCOMPARE(imported->Name, name);
        const QString summary = CustomUploaders::Summary(*imported);
        QVERIFY(summary.contains(name));
        QVERIFY(summary.contains(imported->RequestURL));
        if (!secret.isEmpty()) {
            QVERIFY2(!summary.contains(secret), qPrintable(summary));
            QVERIFY(summary.contains(QStringLiteral("секретное значение")));
        }
    }

    void fileInUtf16Reads() {
        const QByteArray utf8 = Definition(Fields({{"Name", QStringLiteral("Хост")}}));
        const QString text = QString::fromUtf8(utf8);
        QByteArray utf16("\xFF\xFE");
        utf16 += QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        outside::Result result;
        const auto imported = CustomUploaders::Read(utf16, result);
        QVERIFY2(imported, qPrintable(result.Text()));
        QCOMPARE(imported->Name, QStringLiteral("Хост"));
    }

    void nameDefaultsToTheHost() {
        outside::Result result;
        const auto imported = CustomUploaders::Read(
            Definition(Fields(
                {{"Name", QJsonValue()}, {"RequestURL", QStringLiteral("https://img.example.org/a")}})),
            result);
        QVERIFY2(imported, qPrintable(result.Text()));
        QCOMPARE(imported->Name, QStringLiteral("img.example.org"));
    }

    void syntax_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QStringList>("inputs");
        QTest::addColumn<QString>("link");
        const auto url = [](const QString& text) { return Definition(Fields({{"URL", text}})); };
        const QStringList none;
        QTest::newRow("response") << url(QStringLiteral("{response}"))
                                  << QByteArray("http://i.example/a.png\n") << QByteArray() << none
                                  << QStringLiteral("http://i.example/a.png");
        QTest::newRow("empty URL takes the whole answer")
            << url(QString()) << QByteArray(" http://i.example/w.png ") << QByteArray() << none
            << QStringLiteral("http://i.example/w.png");
        QTest::newRow("responseurl") << url(QStringLiteral("{responseurl}")) << QByteArray("ok")
                                     << QByteArray() << none << QStringLiteral("http://@HOST@/up");
        QTest::newRow("header") << url(QStringLiteral("{header:x-link}")) << QByteArray("ok")
                                << QByteArray("X-Link: http://i.example/h.png") << none
                                << QStringLiteral("http://i.example/h.png");
        QTest::newRow("json dotted with an index")
            << url(QStringLiteral("{json:data.files[1].url}"))
            << QByteArray("{\"data\":{\"files\":[{\"url\":\"x\"},{\"url\":\"http://i.example/j.png\"}]}}")
            << QByteArray() << none << QStringLiteral("http://i.example/j.png");
        QTest::newRow("json with a number for a step")
            << url(QStringLiteral("{json:files.0.url}"))
            << QByteArray("{\"files\":[{\"url\":\"http://i.example/0.png\"}]}") << QByteArray() << none
            << QStringLiteral("http://i.example/0.png");
        QTest::newRow("json with a leading $.")
            << url(QStringLiteral("{json:$.link}")) << QByteArray("{\"link\":\"http://i.example/d.png\"}")
            << QByteArray() << none << QStringLiteral("http://i.example/d.png");
        QTest::newRow("json of an array answer")
            << url(QStringLiteral("{json:[0].src}")) << QByteArray("[{\"src\":\"http://i.example/arr.png\"}]")
            << QByteArray() << none << QStringLiteral("http://i.example/arr.png");
        QTest::newRow("json number in the address")
            << url(QStringLiteral("http://i.example/{json:id}.png")) << QByteArray("{\"id\":1234}")
            << QByteArray() << none << QStringLiteral("http://i.example/1234.png");
        QTest::newRow("json number beyond a double's digits")
            << url(QStringLiteral("http://i.example/{json:id}.png"))
            << QByteArray("{\"id\":1109876543210987654}") << QByteArray() << none
            << QStringLiteral("http://i.example/1109876543210987654.png");
        QTest::newRow("xml") << url(QStringLiteral("{xml:/r/link}"))
                             << QByteArray(
                                    "<?xml version=\"1.0\"?><r><link>http://i.example/x.png</link></r>")
                             << QByteArray() << none << QStringLiteral("http://i.example/x.png");
        QTest::newRow("xml attribute") << url(QStringLiteral("{xml:string(/r/img/@src)}"))
                                       << QByteArray("<r><img src=\"http://i.example/at.png\"/></r>")
                                       << QByteArray() << none << QStringLiteral("http://i.example/at.png");
        QTest::newRow("regex with a numbered group")
            << url(QStringLiteral("{regex:href=\"([^\"]+)\"|1}"))
            << QByteArray("<a href=\"http://i.example/r.png\">") << QByteArray() << none
            << QStringLiteral("http://i.example/r.png");
        QTest::newRow("regex with a named group and an alternation")
            << url(QStringLiteral("{regex:(?:src|href)=(?<u>\\S+)|u}"))
            << QByteArray("img src=http://i.example/n.png") << QByteArray() << none
            << QStringLiteral("http://i.example/n.png");
        QTest::newRow("regex with a quantifier in braces")
            << url(QStringLiteral("http://i.example/{regex:id=(\\d{3})|1}.png")) << QByteArray("id=1234")
            << QByteArray() << none << QStringLiteral("http://i.example/123.png");
        QTest::newRow("older json") << Definition(Fields({{"Version", QJsonValue()},
                                                          {"URL", QStringLiteral("$json:a.b$")}}))
                                    << QByteArray("{\"a\":{\"b\":\"http://i.example/o.png\"}}")
                                    << QByteArray() << none << QStringLiteral("http://i.example/o.png");
        QTest::newRow("older json in a file of version 13")
            << Definition(Fields({{"Version", QStringLiteral("13.2.1")},
                                  {"URL", QStringLiteral("$json:data.link$")},
                                  {"ThumbnailURL", QStringLiteral("http://i.example/t/$filename$")}}))
            << QByteArray("{\"data\":{\"link\":\"http://i.example/v13.png\"}}") << QByteArray() << none
            << QStringLiteral("http://i.example/v13.png");
        QTest::newRow("older regex over RegexList")
            << Definition(
                   Fields({{"Version", QStringLiteral("12.0")},
                           {"RegexList", QJsonArray{QStringLiteral("x"), QStringLiteral("url=(\\S+)")}},
                           {"URL", QStringLiteral("$regex:2|1$")}}))
            << QByteArray("url=http://i.example/l.png") << QByteArray() << none
            << QStringLiteral("http://i.example/l.png");
        QTest::newRow("oldest regex form over RegexList")
            << Definition(Fields({{"Version", QJsonValue()},
                                  {"RegexList", QJsonArray{QStringLiteral("\"url\":\"(.+?)\"")}},
                                  {"URL", QStringLiteral("$1,1$")}}))
            << QByteArray("{\"url\":\"http://i.example/e.png\"}") << QByteArray() << none
            << QStringLiteral("http://i.example/e.png");
        QTest::newRow("older form keeps a lone dollar")
            << Definition(Fields(
                   {{"Version", QJsonValue()}, {"URL", QStringLiteral("http://i.example/$5/$filename$")}}))
            << QByteArray() << QByteArray() << none << QStringLiteral("http://i.example/$5/cat.png");
        QTest::newRow("filename") << url(QStringLiteral("http://i.example/{filename}")) << QByteArray()
                                  << QByteArray() << none << QStringLiteral("http://i.example/cat.png");
        QTest::newRow("random") << url(QStringLiteral("http://{random:i|i}.example/r.png")) << QByteArray()
                                << QByteArray() << none << QStringLiteral("http://i.example/r.png");
        QTest::newRow("base64 of a call")
            << url(QStringLiteral("http://i.example/{base64:{filename}}")) << QByteArray() << QByteArray()
            << none << QStringLiteral("http://i.example/Y2F0LnBuZw==");
        QTest::newRow("escaped braces stay text")
            << url(QStringLiteral("http://i.example/\\{filename\\}")) << QByteArray() << QByteArray() << none
            << QStringLiteral("http://i.example/{filename}");
        QTest::newRow("a JSON brace is text")
            << url(QStringLiteral("http://i.example/{\"a\"}")) << QByteArray() << QByteArray() << none
            << QStringLiteral("http://i.example/{\"a\"}");
        QTest::newRow("prompt") << url(QStringLiteral("http://i.example/{prompt:Альбом|main}.png"))
                                << QByteArray() << QByteArray() << QStringList{QStringLiteral("holiday")}
                                << QStringLiteral("http://i.example/holiday.png");
        QTest::newRow("inputbox") << url(QStringLiteral("http://i.example/{inputbox:Папка}.png"))
                                  << QByteArray() << QByteArray() << QStringList{QStringLiteral("box")}
                                  << QStringLiteral("http://i.example/box.png");
        QTest::newRow("select") << url(QStringLiteral("http://{select:a|b}.example/s.png")) << QByteArray()
                                << QByteArray() << QStringList{QStringLiteral("c"), QStringLiteral("b")}
                                << QStringLiteral("http://b.example/s.png");
    }

    void syntax() {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, header);
        QFETCH(QStringList, inputs);
        QFETCH(QString, link);
        HostStandIn::Answer ok = HostStandIn::Ok(answer, "text/plain");
        if (!header.isEmpty())
            ok.With(header.left(header.indexOf(':')), header.mid(header.indexOf(':') + 2));
        host->SetDefault("/up", ok);
        const auto destination = DestinationOf(file);
        QVERIFY(destination);
        ui->inputs = inputs;
        QVERIFY(destination->BeginRun(state));
        CLinks links;
        QVERIFY2(SendPicture(*destination, links), qPrintable(ui->Texts().join(u'\n')));
        QCOMPARE(links.Count(), 1);
        QCOMPARE(links.Item(0)->image_link,
                 QString(link).replace(QStringLiteral("@HOST@"), host->HostName()));
        QCOMPARE(links.Item(0)->image_name, QStringLiteral("cat.png"));
    }

    void redirectionAddressIsTheAnswer() {
        HostStandIn::Answer moved = HostStandIn::Status(303);
        moved.With("Location", "/pictures/p1");
        host->SetDefault("/up", moved);
        host->SetDefault("/pictures/p1", HostStandIn::Ok("<html>page</html>", "text/html"));
        const auto destination =
            DestinationOf(Definition(Fields({{"Version", QJsonValue()},
                                             {"URL", QJsonValue()},
                                             {"ResponseType", QStringLiteral("RedirectionURL")}})));
        QVERIFY(destination);
        CLinks links;
        QVERIFY2(SendPicture(*destination, links), qPrintable(ui->Texts().join(u'\n')));
        QCOMPARE(links.Item(0)->image_link,
                 QStringLiteral("http://") + host->HostName() + QStringLiteral("/pictures/p1"));
    }

    void questionsAreAskedOnceARun() {
        host->SetDefault("/up", HostStandIn::Ok("{\"url\":\"http://i.example/q.png\"}", "application/json"));
        const auto destination = DestinationOf(
            Definition(Fields({{"Arguments", Fields({{"a", QStringLiteral("{prompt:Альбом}")},
                                                     {"b", QStringLiteral("{prompt:Альбом}")}})}})));
        QVERIFY(destination);
        ui->inputs = {QStringLiteral("first")};
        QVERIFY(destination->BeginRun(state));
        QCOMPARE(ui->prompts.size(), 1);
        CLinks links;
        QVERIFY(SendPicture(*destination, links));
        QVERIFY(SendPicture(*destination, links));
        const QList<HostStandIn::Request> requests = host->RequestsFor("/up");
        QCOMPARE(requests.size(), 2);
        for (const HostStandIn::Request& request : requests) {
            const auto parts = HostStandIn::ParseMultipart(request);
            QCOMPARE(parts.size(), 3);
            QCOMPARE(parts[0].data, QByteArray("first"));
            QCOMPARE(parts[1].data, QByteArray("first"));
        }
        // A cancelled question ends the run before it starts.
        ui->inputs.clear();
        QVERIFY(!destination->BeginRun(state));
        const auto choice =
            DestinationOf(Definition(Fields({{"URL", QStringLiteral("http://{select:a|b}.example/")}})));
        QVERIFY(choice);
        QVERIFY(!choice->BeginRun(state));
    }

    void bodies_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body"); // empty for a multipart body, checked by its parts
        const QJsonObject fields =
            Fields({{"name", QStringLiteral("{filename}")}, {"note", QStringLiteral("a b&c")}});
        QTest::newRow("MultipartFormData")
            << Definition(Fields({{"Arguments", fields}})) << QByteArray("POST") << QByteArray("/up")
            << QByteArray("multipart/form-data") << QByteArray();
        QTest::newRow("FormURLEncoded")
            << Definition(Fields({{"Body", QStringLiteral("FormURLEncoded")},
                                  {"RequestMethod", QStringLiteral("PATCH")},
                                  {"Arguments", fields}}))
            << QByteArray("PATCH") << QByteArray("/up") << QByteArray("application/x-www-form-urlencoded")
            << QByteArray("name=cat.png&note=a+b%26c");
        QTest::newRow("JSON escapes what the calls give")
            << Definition(Fields({{"Body", QStringLiteral("JSON")},
                                  {"Data", QStringLiteral("{\"name\":\"{prompt:Имя}\",\"n\":1}")}}))
            << QByteArray("POST") << QByteArray("/up") << QByteArray("application/json")
            << QByteArray("{\"name\":\"say \\\"hi\\\"\",\"n\":1}");
        QTest::newRow("XML escapes what the calls give")
            << Definition(Fields({{"Body", QStringLiteral("XML")},
                                  {"RequestMethod", QStringLiteral("PUT")},
                                  {"Data", QStringLiteral("<f><n>{prompt:Имя}</n></f>")}}))
            << QByteArray("PUT") << QByteArray("/up") << QByteArray("application/xml")
            << QByteArray("<f><n>say &quot;hi&quot;</n></f>");
        QTest::newRow("Binary") << Definition(Fields({{"Body", QStringLiteral("Binary")}}))
                                << QByteArray("POST") << QByteArray("/up") << QByteArray("image/png")
                                << QByteArray("@PICTURE@");
        QTest::newRow("None with parameters")
            << Definition(Fields({{"Body", QStringLiteral("None")},
                                  {"RequestMethod", QStringLiteral("GET")},
                                  {"RequestURL", QStringLiteral("http://127.0.0.1:8080/up?fixed=1")},
                                  {"Parameters", Fields({{"name", QStringLiteral("{filename}")},
                                                         {"q", QStringLiteral("a b/ä")}})}}))
            << QByteArray("GET") << QByteArray("/up?fixed=1&name=cat.png&q=a%20b%2F%C3%A4") << QByteArray()
            << QByteArray();
        QTest::newRow("DELETE") << Definition(Fields({{"Body", QStringLiteral("None")},
                                                      {"RequestMethod", QStringLiteral("DELETE")}}))
                                << QByteArray("DELETE") << QByteArray("/up") << QByteArray() << QByteArray();
    }

    void bodies() {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        host->SetDefault("/up", HostStandIn::Ok("{\"url\":\"http://i.example/b.png\"}", "application/json"));
        const auto destination = DestinationOf(file);
        QVERIFY(destination);
        ui->inputs = {QStringLiteral("say \"hi\"")};
        QVERIFY(destination->BeginRun(state));
        CLinks links;
        QVERIFY2(SendPicture(*destination, links), qPrintable(ui->Texts().join(u'\n')));
        const QList<HostStandIn::Request> requests = host->RequestsFor("/up");
        QCOMPARE(requests.size(), 1);
        const HostStandIn::Request& request = requests[0];
        QCOMPARE(request.method, method);
        QCOMPARE(request.target, target);
        QVERIFY2(request.Header("Content-Type").startsWith(contentType),
                 request.Header("Content-Type").constData());
        if (contentType == "multipart/form-data") {
            const auto parts = HostStandIn::ParseMultipart(request);
            QCOMPARE(parts.size(), 3);
            QCOMPARE(parts[0].name, QByteArray("name"));
            QCOMPARE(parts[0].data, QByteArray("cat.png"));
            QCOMPARE(parts[1].data, QByteArray("a b&c"));
            QCOMPARE(parts[2].name, QByteArray("file"));
            QCOMPARE(parts[2].fileName, QByteArray("cat.png"));
            QCOMPARE(parts[2].contentType, QByteArray("image/png"));
            QCOMPARE(parts[2].data, pictureBytes);
        } else {
            QCOMPARE(request.body, body == "@PICTURE@" ? pictureBytes : body);
        }
    }

    void valuesGoOutInTheFilesOrder() {
        host->SetDefault("/up", HostStandIn::Ok("{\"url\":\"http://i.example/o.png\"}", "application/json"));
        // Neither list is sorted by its names, as hosts' files seldom are.
        const QByteArray file = "{\"Version\": \"15.0.0\", \"RequestURL\": \"http://127.0.0.1:8080/up\",\n"
                                " \"Parameters\": {\"zone\": \"eu\", \"album\": \"a1\"},\n"
                                " \"Body\": \"MultipartFormData\", \"FileFormName\": \"file\",\n"
                                " \"Arguments\": {\"type\": \"file\", \"\\u0061ction\": \"upload\",\n"
                                "   \"expiry\": \"{\\\"x\\\"}\"},\n"
                                " \"URL\": \"{json:url}\"}";
        const auto destination = DestinationOf(file);
        QVERIFY(destination);
        CLinks links;
        QVERIFY2(SendPicture(*destination, links), qPrintable(ui->Texts().join(u'\n')));
        const QList<HostStandIn::Request> requests = host->RequestsFor("/up");
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].target, QByteArray("/up?zone=eu&album=a1"));
        const auto parts = HostStandIn::ParseMultipart(requests[0]);
        QCOMPARE(parts.size(), 4);
        QCOMPARE(parts[0].name, QByteArray("type"));
        QCOMPARE(parts[1].name, QByteArray("action"));
        QCOMPARE(parts[2].name, QByteArray("expiry"));
        QCOMPARE(parts[2].data, QByteArray("{\"x\"}"));
        QCOMPARE(parts[3].name, QByteArray("file"));
    }

    void lineBreakFromAnAnswerIsRefused() {
        host->SetDefault("/up", HostStandIn::Ok("{\"url\":\"http://i.example/b.png\"}", "application/json"));
        const auto destination = DestinationOf(
            Definition(Fields({{"Headers", Fields({{"X-Album", QStringLiteral("{prompt:Альбом}")}})}})));
        QVERIFY(destination);
        ui->inputs = {QStringLiteral("a\r\nX-Admin: yes")};
        QVERIFY(destination->BeginRun(state));
        CLinks links;
        QVERIFY(!SendPicture(*destination, links));
        QVERIFY(host->RequestsFor("/up").isEmpty());
        QCOMPARE(ui->boxes.size(), 1);
        QVERIFY2(ui->boxes[0].text.contains(QStringLiteral("«X-Album»")), qPrintable(ui->boxes[0].text));
    }

    void refusedAddressShowsNoSecret_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("shown"); // what the refusal quotes of it; empty for nothing
        QTest::newRow("a key among the parameters")
            << QStringLiteral("http://{prompt:Хост}/up?key=SECRET-123")
            << QStringLiteral("«http://bad host/up»");
        QTest::newRow("an address with a token")
            << QStringLiteral("http://{prompt:Хост}/hooks/SECRET-123") << QString();
    }

    void refusedAddressShowsNoSecret() {
        QFETCH(QString, address);
        QFETCH(QString, shown);
        const auto destination = DestinationOf(Definition(Fields({{"RequestURL", address}})));
        QVERIFY(destination);
        ui->inputs = {QStringLiteral("bad host")};
        QVERIFY(destination->BeginRun(state));
        CLinks links;
        QVERIFY(!SendPicture(*destination, links));
        QCOMPARE(ui->boxes.size(), 1);
        const QString text = ui->boxes[0].text;
        QVERIFY2(text.contains(QStringLiteral("не является адресом http или https")), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("SECRET")), qPrintable(text));
        if (!shown.isEmpty())
            QVERIFY2(text.contains(shown), qPrintable(text));
    }

    void headersGoOut() {
        host->SetDefault(
            "/api/v1/upload",
            HostStandIn::Ok(
                "{\"data\":{\"files\":[{\"url\":\"http://i.example/f.png\","
                "\"thumbnail\":\"http://t.example/f.png\",\"delete\":\"http://i.example/del/f\"}]}}",
                "application/json"));
        const auto destination = DestinationOf(Fixture(QStringLiteral("multipart-api-key.sxcu")));
        QVERIFY(destination);
        ui->inputs = {QStringLiteral("screens")};
        QVERIFY(destination->BeginRun(state));
        CLinks links;
        QVERIFY(SendPicture(*destination, links));
        const HostStandIn::Request request = host->RequestsFor("/api/v1/upload").value(0);
        QCOMPARE(request.Header("X-API-Key"), QByteArray("k3y-s3cr3t-multipart"));
        QCOMPARE(links.Count(), 1);
        const CLink& link = *links.Item(0);
        QCOMPARE(link.image_link, QStringLiteral("http://i.example/f.png"));
        QCOMPARE(link.thumb_link(), QStringLiteral("http://t.example/f.png"));
        QCOMPARE(link.delete_link, QStringLiteral("http://i.example/del/f"));
        QCOMPARE(link.image_name, QStringLiteral("cat.png"));
        QVERIFY(!link.Location.isEmpty());
    }

    void thumbnailFallsBackToThePicture() {
        host->SetDefault(
            "/up", HostStandIn::Ok("<a class=\"direct\" href=\"http://i.example/p.png\">", "text/html"));
        const auto destination = DestinationOf(Fixture(QStringLiteral("older-regexlist.sxcu")));
        QVERIFY(destination);
        CLinks links;
        QVERIFY(SendPicture(*destination, links));
        QCOMPARE(links.Item(0)->image_link, QStringLiteral("http://i.example/p.png"));
        QCOMPARE(links.Item(0)->thumb_link(), QStringLiteral("http://i.example/p.png"));
        QVERIFY(links.Item(0)->delete_link.isEmpty());
    }

    void failures_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("detail");
        const QByteArray withError =
            Definition(Fields({{"ErrorMessage", QStringLiteral("{json:error.message}")}}));
        const QString failed = QStringLiteral("Не удалось загрузить картинку на сервер Test host.");
        QTest::newRow("4xx with the host's message")
            << withError << 413 << QByteArray("{\"error\":{\"message\":\"Файл слишком велик\"}}")
            << failed + QStringLiteral(" Сервер вернул сообщение: \"Файл слишком велик\".")
            << QStringLiteral("HTTP 413");
        QTest::newRow("4xx without a message") << withError << 403 << QByteArray("<html>forbidden</html>")
                                               << failed << QStringLiteral("HTTP 403 Forbidden");
        QTest::newRow("5xx") << withError << 503 << QByteArray() << failed << QStringLiteral("HTTP 503");
        QTest::newRow("unreadable answer")
            << withError << 200 << QByteArray("<html>oops</html>")
            << failed + QStringLiteral(" Ответ сервера не читается.") << QString();
        QTest::newRow("unreadable XML answer")
            << Definition(Fields({{"URL", QStringLiteral("{xml:/r/link}")}})) << 200
            << QByteArray("{\"a\":1}") << failed + QStringLiteral(" Ответ сервера не читается.") << QString();
        QTest::newRow("empty URL") << withError << 200 << QByteArray("{\"url\":\"\"}")
                                   << failed + QStringLiteral(" Сервер не вернул адрес картинки.")
                                   << QString();
        QTest::newRow("empty URL with the host's message")
            << withError << 200 << QByteArray("{\"error\":{\"message\":\"no quota\"}}")
            << failed + QStringLiteral(" Сервер вернул сообщение: \"no quota\".") << QString();
        QTest::newRow("no address in the URL")
            << withError << 200 << QByteArray("{\"url\":\"javascript:alert(1)\"}")
            << failed + QStringLiteral(" Сервер вернул вместо адреса картинки: "
                                       "\"javascript:alert(1)\".")
            << QString();
        QTest::newRow("answer too large")
            << withError << 200 << QByteArray("{\"url\":\"") + QByteArray(5 * 1024 * 1024, 'x') + "\"}"
            << failed << QString();
    }

    void failures() {
        QFETCH(QByteArray, file);
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QString, message);
        QFETCH(QString, detail);
        HostStandIn::Answer reply = HostStandIn::Ok(answer, "application/json");
        reply.status = status;
        host->SetDefault("/up", reply);
        const auto destination = DestinationOf(file);
        QVERIFY(destination);
        QVERIFY(destination->BeginRun(state));
        CLinks links;
        QVERIFY(!SendPicture(*destination, links));
        QCOMPARE(links.Count(), 0);
        QCOMPARE(ui->boxes.size(), 1);
        const QString shown = ui->boxes[0].text;
        QVERIFY2(shown.startsWith(message), qPrintable(shown));
        QVERIFY2(shown.contains(detail), qPrintable(shown));
        QCOMPARE(ui->boxes[0].style, outside::mb::Critical);
    }

    void addressIsDownloadedThenSent() {
        host->SetDefault("/pictures/dog.png", HostStandIn::Ok(pictureBytes, "image/png"));
        host->SetDefault("/up",
                         HostStandIn::Ok("{\"url\":\"http://i.example/dog.png\"}", "application/json"));
        const auto destination = DestinationOf(Definition({}));
        QVERIFY(destination);
        QVERIFY(destination->BeginRun(state));
        CLinks links;
        const QString address =
            QStringLiteral("http://") + host->HostName() + QStringLiteral("/pictures/dog.png");
        QVERIFY(
            destination->Send(state, callback, address, modTarnlowUpload::TransloadMark, 0, links, nullptr));
        const auto parts = HostStandIn::ParseMultipart(host->RequestsFor("/up").value(0));
        QCOMPARE(parts.size(), 1);
        QCOMPARE(parts[0].fileName, QByteArray("dog.png"));
        QCOMPARE(parts[0].contentType, QByteArray("image/png"));
        QCOMPARE(parts[0].data, pictureBytes);
        QCOMPARE(links.Item(0)->image_name, QStringLiteral("dog.png"));

        // An address that does not answer is told with the download's message, and nothing is sent.
        host->ClearRecords();
        const QString missing =
            QStringLiteral("http://") + host->HostName() + QStringLiteral("/pictures/none.png");
        QVERIFY(
            !destination->Send(state, callback, missing, modTarnlowUpload::TransloadMark, 0, links, nullptr));
        QVERIFY(host->RequestsFor("/up").isEmpty());
        QCOMPARE(ui->boxes.size(), 1);
        QVERIFY2(
            ui->boxes[0].text.startsWith(QStringLiteral("Не удалось скачать файл по адресу \"") + missing),
            qPrintable(ui->boxes[0].text));
    }

    void stoppedTaskFailsSilently() {
        host->SetDefault("/up", HostStandIn::Ok("{\"url\":\"http://i.example/s.png\"}", "application/json"));
        const auto destination = DestinationOf(Definition({}));
        QVERIFY(destination);
        outside::StopRequest stop;
        stop.Request();
        CLinks links;
        QVERIFY(!destination->Send(state, callback, picture, QStringLiteral("image/png"), 0, links, &stop));
        QVERIFY(ui->boxes.isEmpty());
        QVERIFY(host->RequestsFor("/up").isEmpty());
    }

    void storeKeepsSecretsOutOfFiles() {
        SKELLION_NEED_SECRET_SERVICE();
        outside::Result result;
        std::optional<CustomUploaders::Imported> imported =
            CustomUploaders::Read(OnHost(Fixture(QStringLiteral("older-dollars.sxcu"))), result);
        QVERIFY2(imported, qPrintable(result.Text()));
        // The person marks one more value as secret.
        for (CustomUploaders::SentValue& value : imported->Values)
            if (value.Name == u"format")
                value.Secret = true;
        QVERIFY2(CustomUploaders::Add(state, *imported), qPrintable(result.Text()));
        QCOMPARE(CustomUploaders::Names(state), QStringList{QStringLiteral("Old style host")});
        QCOMPARE(FilesHolding("0ld-k3y-dollars"), QStringList());

        host->SetDefault("/upload.php", HostStandIn::Ok("{\"image\":{\"url\":\"http://i.example/o.png\"}}",
                                                        "application/json"));
        std::unique_ptr<Destination> destination =
            CustomUploaders::Open(state, QStringLiteral("Old style host"), result);
        QVERIFY2(destination, qPrintable(result.Text()));
        QCOMPARE(destination->Name(), QStringLiteral("Old style host"));
        QVERIFY(destination->BeginRun(state));
        CLinks links;
        QVERIFY(SendPicture(*destination, links));
        QCOMPARE(host->RequestsFor("/upload.php").value(0).target,
                 QByteArray("/upload.php?api_key=0ld-k3y-dollars&format=json"));
        QCOMPARE(HostStandIn::ParseMultipart(host->RequestsFor("/upload.php").value(0)).value(0).data,
                 QByteArray("cat.png"));

        // Imported again under the same name, with another key and without the marked value: the old
        // secrets go.
        QByteArray changed = OnHost(Fixture(QStringLiteral("older-dollars.sxcu")));
        changed.replace("0ld-k3y-dollars&format=json", "n3w-k3y");
        imported = CustomUploaders::Read(changed, result);
        QVERIFY(imported);
        QVERIFY(CustomUploaders::Add(state, *imported));
        QCOMPARE(CustomUploaders::Names(state), QStringList{QStringLiteral("Old style host")});
        QString secret;
        QCOMPARE(outside::SecretStore::Read(QStringLiteral("uploader/Old style host/Parameters/1"), secret),
                 outside::SecretStore::Result::NotFound);
        destination = CustomUploaders::Open(state, QStringLiteral("Old style host"), result);
        QVERIFY(destination);
        QVERIFY(destination->BeginRun(state));
        host->ClearRecords();
        QVERIFY(SendPicture(*destination, links));
        QCOMPARE(host->RequestsFor("/upload.php").value(0).target, QByteArray("/upload.php?api_key=n3w-k3y"));

        QVERIFY(CustomUploaders::Remove(state, QStringLiteral("Old style host")));
        QVERIFY(CustomUploaders::Names(state).isEmpty());
        QCOMPARE(outside::SecretStore::Read(QStringLiteral("uploader/Old style host/Parameters/0"), secret),
                 outside::SecretStore::Result::NotFound);
        QVERIFY(!CustomUploaders::Remove(state, QStringLiteral("Old style host")));
        QVERIFY(!CustomUploaders::Open(state, QStringLiteral("Old style host"), result));
        QVERIFY(result.Text().contains(QStringLiteral("Old style host")));
    }

    void bodyWithAKeyIsASecret() {
        SKELLION_NEED_SECRET_SERVICE();
        const QByteArray file = OnHost(Definition(
            Fields({{"Name", QStringLiteral("JSON key host")},
                    {"Body", QStringLiteral("JSON")},
                    {"Data", QStringLiteral("{\"api_key\":\"d4t4-s3cr3t\",\"name\":\"{filename}\"}")}})));
        outside::Result result;
        const auto imported = CustomUploaders::Read(file, result);
        QVERIFY2(imported, qPrintable(result.Text()));
        QVERIFY(!CustomUploaders::Summary(*imported).contains(QStringLiteral("d4t4-s3cr3t")));
        QVERIFY(CustomUploaders::Add(state, *imported));
        QCOMPARE(FilesHolding("d4t4-s3cr3t"), QStringList());
        host->SetDefault("/up", HostStandIn::Ok("{\"url\":\"http://i.example/k.png\"}", "application/json"));
        const auto destination = CustomUploaders::Open(state, QStringLiteral("JSON key host"), result);
        QVERIFY2(destination, qPrintable(result.Text()));
        QVERIFY(destination->BeginRun(state));
        CLinks links;
        QVERIFY(SendPicture(*destination, links));
        QCOMPARE(host->RequestsFor("/up").value(0).body,
                 QByteArray("{\"api_key\":\"d4t4-s3cr3t\",\"name\":\"cat.png\"}"));
        QVERIFY(CustomUploaders::Remove(state, QStringLiteral("JSON key host")));
        QString secret;
        QCOMPARE(outside::SecretStore::Read(QStringLiteral("uploader/JSON key host/Data"), secret),
                 outside::SecretStore::Result::NotFound);
    }

    void bodyThePersonMarksIsASecret() {
        SKELLION_NEED_SECRET_SERVICE();
        // "sig" names nothing secret: only the person knows that it is.
        const QByteArray file = OnHost(Definition(
            Fields({{"Name", QStringLiteral("Signed host")},
                    {"Body", QStringLiteral("XML")},
                    {"Data", QStringLiteral("<up><sig>s1gn-m4rk3d</sig><n>{filename}</n></up>")}})));
        outside::Result result;
        std::optional<CustomUploaders::Imported> imported = CustomUploaders::Read(file, result);
        QVERIFY2(imported, qPrintable(result.Text()));
        QVERIFY(!imported->DataSecret);
        imported->DataSecret = true;
        QVERIFY(!CustomUploaders::Summary(*imported).contains(QStringLiteral("s1gn-m4rk3d")));
        QVERIFY(CustomUploaders::Add(state, *imported));
        QCOMPARE(FilesHolding("s1gn-m4rk3d"), QStringList());
        host->SetDefault("/up", HostStandIn::Ok("{\"url\":\"http://i.example/s.png\"}", "application/json"));
        const auto destination = CustomUploaders::Open(state, QStringLiteral("Signed host"), result);
        QVERIFY2(destination, qPrintable(result.Text()));
        QVERIFY(destination->BeginRun(state));
        CLinks links;
        QVERIFY(SendPicture(*destination, links));
        QCOMPARE(host->RequestsFor("/up").value(0).body,
                 QByteArray("<up><sig>s1gn-m4rk3d</sig><n>cat.png</n></up>"));
    }

    void dataLooksSecret_data() {
        QTest::addColumn<QString>("data");
        QTest::addColumn<bool>("secret");
        QTest::newRow("JSON member named key") << QStringLiteral("{\"key\": \"x\"}") << true;
        QTest::newRow("JSON member access_token") << QStringLiteral("{\"a\":{\"access_token\":1}}") << true;
        QTest::newRow("XML element password") << QStringLiteral("<r><password>x</password></r>") << true;
        QTest::newRow("XML attribute token") << QStringLiteral("<r token=\"x\"/>") << true;
        QTest::newRow("JSON without secrets") << QStringLiteral("{\"name\":\"{filename}\",\"n\":1}") << false;
        QTest::newRow("a value that says key") << QStringLiteral("{\"name\":\"key\"}") << false;
        QTest::newRow("JSON member pass") << QStringLiteral("{\"user\":\"anna\",\"pass\":\"x\"}") << true;
        QTest::newRow("XML element user_pw") << QStringLiteral("<r><user_pw>x</user_pw></r>") << true;
        QTest::newRow("JSON member sessionid") << QStringLiteral("{\"sessionid\":\"x\"}") << true;
        QTest::newRow("XML attribute sid") << QStringLiteral("<r sid=\"x\"/>") << true;
        QTest::newRow("a word that holds pass") << QStringLiteral("{\"bypass\":1,\"compass\":2}") << false;
    }

    void dataLooksSecret() {
        QFETCH(QString, data);
        QFETCH(bool, secret);
        QCOMPARE(UploaderFile::DataLooksSecret(data), secret);
    }

    void missingSecretIsAClearFailure() {
        SKELLION_NEED_SECRET_SERVICE();
        outside::Result result;
        const auto imported =
            CustomUploaders::Read(OnHost(Fixture(QStringLiteral("xml-answer.sxcu"))), result);
        QVERIFY(imported);
        QVERIFY(CustomUploaders::Add(state, *imported));
        // Whichever of the two headers holds it.
        QVERIFY(outside::SecretStore::Remove(QStringLiteral("uploader/XML host/Headers/0")));
        QVERIFY(outside::SecretStore::Remove(QStringLiteral("uploader/XML host/Headers/1")));
        QVERIFY(!CustomUploaders::Open(state, QStringLiteral("XML host"), result));
        QVERIFY2(result.Text().contains(QStringLiteral("«Authorization»")), qPrintable(result.Text()));
        QVERIFY(CustomUploaders::Remove(state, QStringLiteral("XML host")));
    }

    void addressLooksSecret_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("secret");
        QTest::newRow("token-like segment")
            << QStringLiteral("https://hooks.example/api/v2/AbCdEfGh1234IjKlMn5678") << true;
        QTest::newRow("token-like segment with _ and -")
            << QStringLiteral("https://hooks.example/x/Ab_Cd-Ef_12-34_gh-IJ") << true;
        QTest::newRow("segment after hooks")
            << QStringLiteral("https://hooks.example/api/hooks/123456/short") << true;
        QTest::newRow("segment after webhooks, in capitals")
            << QStringLiteral("https://hooks.example/WebHooks/abc") << true;
        QTest::newRow("segment after token") << QStringLiteral("https://img.example/token/x1/upload") << true;
        QTest::newRow("percent-encoded token")
            << QStringLiteral("https://img.example/u/Ab%43d1234567890efghIJ") << true;
        QTest::newRow("a login with a password")
            << QStringLiteral("https://name:Passw0rd@img.example/upload") << true;
        QTest::newRow("a login without a path")
            << QStringLiteral("https://name:Passw0rd@img.example") << true;
        QTest::newRow("an @ in the path alone") << QStringLiteral("https://img.example/u/@name") << false;
        QTest::newRow("ordinary versioned path")
            << QStringLiteral("https://img.example/api/1/upload") << false;
        QTest::newRow("a script") << QStringLiteral("https://img.example/upload.php") << false;
        QTest::newRow("long words without digits")
            << QStringLiteral("https://img.example/image-upload-endpoint") << false;
        QTest::newRow("long file name with digits and a dot")
            << QStringLiteral("https://img.example/upload_2024_final_v2.php") << false;
        QTest::newRow("key as the last segment") << QStringLiteral("https://img.example/api/key") << false;
        QTest::newRow("token in the query alone")
            << QStringLiteral("https://img.example/up?token=AbCdEfGh1234IjKlMn5678") << false;
        QTest::newRow("no path") << QStringLiteral("https://img.example") << false;
    }

    void addressLooksSecret() {
        QFETCH(QString, address);
        QFETCH(bool, secret);
        outside::Result result;
        const auto imported = CustomUploaders::Read(Definition(Fields({{"RequestURL", address}})), result);
        QVERIFY2(imported, qPrintable(result.Text()));
        QCOMPARE(imported->AddressSecret, secret);
        const QString summary = CustomUploaders::Summary(*imported);
        QCOMPARE(summary.contains(imported->RequestURL), !secret);
        if (secret)
            QVERIFY2(summary.contains(QStringLiteral("https://") + QUrl(address).host() +
                                      QStringLiteral("/•••••• (секретное значение)")),
                     qPrintable(summary));
    }

    void addressWithATokenStaysOutOfFiles_data() {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<bool>("marked"); // by the person, not guessed
        QTest::newRow("token-like segment") << QByteArray("/api/v2/T0k3nInTh3Path0fTh3Addr") << false;
        QTest::newRow("segment after hooks") << QByteArray("/api/hooks/123456/T0k3n-h00k") << false;
        QTest::newRow("an ordinary path the person marks") << QByteArray("/up/T0k3n") << true;
    }

    void addressWithATokenStaysOutOfFiles() {
        SKELLION_NEED_SECRET_SERVICE();
        QFETCH(QByteArray, path);
        QFETCH(bool, marked);
        const QString address = QStringLiteral("http://") + host->HostName() + QString::fromLatin1(path);
        const QByteArray file =
            Definition(Fields({{"Name", QStringLiteral("Hook host")},
                               {"RequestURL", QString(address + QStringLiteral("?wait=1"))},
                               {"Headers", Fields({{"X-Album", QStringLiteral("cats")}})}}));
        outside::Result result;
        std::optional<CustomUploaders::Imported> imported = CustomUploaders::Read(file, result);
        QVERIFY2(imported, qPrintable(result.Text()));
        QCOMPARE(imported->AddressSecret, !marked);
        imported->AddressSecret = true;
        const QString summary = CustomUploaders::Summary(*imported);
        QVERIFY2(summary.contains(QStringLiteral("POST http://") + host->HostName() +
                                  QStringLiteral("/•••••• (секретное значение)\n")),
                 qPrintable(summary));
        QVERIFY2(!summary.contains(QStringLiteral("T0k3n")), qPrintable(summary));
        QVERIFY(CustomUploaders::Add(state, *imported));
        QCOMPARE(FilesHolding("T0k3n"), QStringList());
        QCOMPARE(FilesHolding(path), QStringList());

        host->SetDefault(path, HostStandIn::Ok("{\"url\":\"http://i.example/h.png\"}", "application/json"));
        std::unique_ptr<Destination> destination =
            CustomUploaders::Open(state, QStringLiteral("Hook host"), result);
        QVERIFY2(destination, qPrintable(result.Text()));
        QVERIFY(destination->BeginRun(state));
        CLinks links;
        QVERIFY(SendPicture(*destination, links));
        const HostStandIn::Request request = host->RequestsFor(path).value(0);
        QCOMPARE(request.target, path + "?wait=1");
        QCOMPARE(request.Header("X-Album"), QByteArray("cats"));
        QCOMPARE(links.Item(0)->image_link, QStringLiteral("http://i.example/h.png"));

        QVERIFY(CustomUploaders::Remove(state, QStringLiteral("Hook host")));
        QString secret;
        QCOMPARE(outside::SecretStore::Read(QStringLiteral("uploader/Hook host/RequestURL"), secret),
                 outside::SecretStore::Result::NotFound);
    }

    void missingAddressSecretIsAClearFailure() {
        SKELLION_NEED_SECRET_SERVICE();
        outside::Result result;
        const auto imported = CustomUploaders::Read(
            Definition(Fields({{"Name", QStringLiteral("Hook host")},
                               {"RequestURL", QStringLiteral("https://hooks.example/api/hooks/1/abc")}})),
            result);
        QVERIFY(imported);
        QVERIFY(imported->AddressSecret);
        QVERIFY(CustomUploaders::Add(state, *imported));
        QVERIFY(outside::SecretStore::Remove(QStringLiteral("uploader/Hook host/RequestURL")));
        QVERIFY(!CustomUploaders::Open(state, QStringLiteral("Hook host"), result));
        QCOMPARE(result.Text(),
                 QStringLiteral("Секретное значение (адрес запроса) сервера «Hook host» не "
                                "найдено в хранилище паролей. Добавьте файл загрузчика заново."));
        QVERIFY(CustomUploaders::Remove(state, QStringLiteral("Hook host")));
    }

    void definitionStoredWithoutAddressSecretOpens() {
        // As the program stored a definition before a request address could be secret.
        const QByteArray stored = OnHost(
            "{\"Name\": \"Earlier host\", \"Syntax\": \"Braces\", \"RequestMethod\": \"POST\",\n"
            " \"RequestURL\": \"http://127.0.0.1:8080/api/hooks/1/plain\", \"Body\": \"MultipartFormData\",\n"
            " \"FileFormName\": \"file\", \"Data\": \"\", \"URL\": \"{json:url}\", \"ThumbnailURL\": \"\",\n"
            " \"DeletionURL\": \"\", \"ErrorMessage\": \"\", \"RegexList\": [],\n"
            " \"Headers\": [], \"Parameters\": [], \"Arguments\": [{\"Name\": \"album\", \"Value\": "
            "\"cats\"}]}\n");
        QVERIFY(QDir().mkpath(state.DataFolder + QStringLiteral("/Uploaders")));
        QVERIFY(WriteFile(state.DataFolder + QStringLiteral("/Uploaders/Earlier host.json"), stored));
        host->SetDefault("/api/hooks/1/plain",
                         HostStandIn::Ok("{\"url\":\"http://i.example/e.png\"}", "application/json"));
        outside::Result result;
        const std::unique_ptr<Destination> destination =
            CustomUploaders::Open(state, QStringLiteral("Earlier host"), result);
        QVERIFY2(destination, qPrintable(result.Text()));
        QVERIFY(destination->BeginRun(state));
        CLinks links;
        QVERIFY(SendPicture(*destination, links));
        QCOMPARE(HostStandIn::ParseMultipart(host->RequestsFor("/api/hooks/1/plain").value(0)).value(0).data,
                 QByteArray("cats"));
    }

    void namesMakeSafeFileNames() {
        const QStringList names = {QStringLiteral("../../outside"), QStringLiteral(".hidden"),
                                   QStringLiteral("Хостинг 100%: a\\b")};
        for (const QString& name : names) {
            outside::Result result;
            const auto imported = CustomUploaders::Read(
                Definition(Fields({{"Name", name}, {"URL", QStringLiteral("{response}")}})), result);
            QVERIFY2(imported, qPrintable(result.Text()));
            QVERIFY(CustomUploaders::Add(state, *imported));
        }
        QCOMPARE(QDir(state.DataFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("Uploaders")});
        const QStringList files =
            QDir(state.DataFolder + QStringLiteral("/Uploaders")).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(files.size(), 3);
        for (const QString& file : files)
            QVERIFY2(!file.startsWith(u'.') && !file.contains(u'/'), qPrintable(file));
        QStringList sorted = names;
        sorted.sort(Qt::CaseInsensitive);
        QCOMPARE(CustomUploaders::Names(state), sorted);
        for (const QString& name : names)
            QVERIFY(CustomUploaders::Remove(state, name));
    }
};

SKELLION_TEST_MAIN(tst_CustomUploaders)
#include "tst_CustomUploaders.moc"
