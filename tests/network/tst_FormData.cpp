// SPDX-License-Identifier: GPL-3.0-or-later
#include "network/FormData.h"
#include "network/HttpRequest.h"
#include "tests/support/HostStandIn.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestMain.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

using outside::FormData;
using skellion::test::HostStandIn;
using skellion::test::WriteFile;

namespace {

QByteArray Awkward() {
    // Every byte value, and what looks like form syntax.
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    return bytes + "\r\n--\r\n\r\n--boundary\r\n" + QByteArray(1, '\0');
}

// The form as the stand-in's reader sees it, from FormHeaders and FormBody alone.
QList<HostStandIn::Part> Read(const FormData& form) {
    HostStandIn::Request request;
    for (const QString& line : form.FormHeaders().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        request.headers.append({line.left(colon).toUtf8(), line.mid(colon + 1).trimmed().toUtf8()});
    }
    request.body = form.FormBody();
    return HostStandIn::ParseMultipart(request);
}

// What BlockSent reported, joined.
class SentRecorder : public outside::IHTTPRequestCallback {
public:
    QByteArray bytes;
    void BlockSent(const QByteArray& Block, qint64 SentBytes, qint64, bool&) override {
        bytes += Block;
        QCOMPARE(SentBytes, bytes.size());
    }
    void BlockReceived(const QByteArray&, const QByteArray&, qint64, qint64, bool&) override {}
};

} // namespace

class tst_FormData : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fieldsInInsertionOrderAndFileBytesUnchanged() {
        FormData form;
        form.AddFile(QStringLiteral("fileupload"), QStringLiteral("Фото 1.jpg"), QStringLiteral("image/jpeg"),
                     Awkward());
        form.AddField(QStringLiteral("xml"), QStringLiteral("yes"));
        form.AddField(QStringLiteral("class"), QStringLiteral("r"));
        form.AddField(QStringLiteral("note"), QStringLiteral("Привет & = + %"));
        form.AddField(QStringLiteral("empty"), QString());

        QVERIFY(
            form.FormHeaders().startsWith(QStringLiteral("Content-Type: multipart/form-data; boundary=")));
        QVERIFY(form.FormHeaders().endsWith(QStringLiteral("\r\n")));
        const auto parts = Read(form);
        QCOMPARE(parts.size(), 5);
        QCOMPARE(parts[0].name, QByteArray("fileupload"));
        QVERIFY(parts[0].hasFileName);
        QCOMPARE(parts[0].fileName, QStringLiteral("Фото 1.jpg").toUtf8());
        QCOMPARE(parts[0].contentType, QByteArray("image/jpeg"));
        QCOMPARE(parts[0].data, Awkward());
        QCOMPARE(parts[1].name, QByteArray("xml"));
        QVERIFY(!parts[1].hasFileName);
        QCOMPARE(parts[1].data, QByteArray("yes"));
        QCOMPARE(parts[2].data, QByteArray("r"));
        QCOMPARE(parts[3].data, QStringLiteral("Привет & = + %").toUtf8());
        QCOMPARE(parts[4].name, QByteArray("empty"));
        QCOMPARE(parts[4].data, QByteArray());
    }

    void quotesAndLineBreaksInNamesCannotBreakTheHeader() {
        FormData form;
        form.AddFile(QStringLiteral("f"), QStringLiteral("a\"b\r\nX-Evil: 1.png"),
                     QStringLiteral("image/png\r\nX: y"), "data");
        const auto parts = Read(form);
        QCOMPARE(parts.size(), 1);
        QCOMPARE(parts[0].fileName, QByteArray("a%22b%0D%0AX-Evil: 1.png"));
        QCOMPARE(parts[0].contentType, QByteArray("image/pngX: y"));
        QCOMPARE(parts[0].headers.size(), 2);
        QCOMPARE(parts[0].data, QByteArray("data"));
    }

    void emptyFormIsStillAForm() {
        FormData form;
        QVERIFY(Read(form).isEmpty());
        QVERIFY(form.FormBody().endsWith("--\r\n"));
    }

    void eachFormHasItsOwnBoundary() {
        FormData first;
        FormData second;
        QVERIFY(first.FormHeaders() != second.FormHeaders());
    }

    void fileBytesAreNotCopied() {
        const QByteArray data = Awkward().repeated(100);
        FormData form;
        form.AddField(QStringLiteral("before"), QStringLiteral("1"));
        form.AddFile(QStringLiteral("fileupload"), QStringLiteral("p.png"), QStringLiteral("image/png"),
                     data);
        form.AddField(QStringLiteral("after"), QStringLiteral("2"));
        const QByteArrayList parts = form.FormBodyParts();
        QVERIFY(std::any_of(parts.cbegin(), parts.cend(),
                            [&](const QByteArray& part) { return part.constData() == data.constData(); }));
        QCOMPARE(parts.join(), form.FormBody());
    }

    void hostReceivesTheFormAsBuilt() {
        HostStandIn host;
        QVERIFY(host.Listen());
        host.SetFallback(HostStandIn::Ok("ok"));
        FormData form;
        form.AddField(QStringLiteral("first"), QStringLiteral("x"));
        form.AddFile(QStringLiteral("fileupload"), QStringLiteral("p.png"), QStringLiteral("image/png"),
                     Awkward().repeated(20000));
        form.AddField(QStringLiteral("xml"), QStringLiteral("yes"));
        SentRecorder progress;
        outside::HttpRequest request;
        QCOMPARE(request.Send({.Host = QStringLiteral("127.0.0.1"),
                               .Port = host.Port(),
                               .Verb = QStringLiteral("POST"),
                               .Path = QStringLiteral("/index.php"),
                               .Headers = form.FormHeaders(),
                               .Body = form.FormBodyParts(),
                               .Timeout = 5000},
                              &progress),
                 0);
        const HostStandIn::Request got = host.Requests().first();
        QCOMPARE(got.body, form.FormBody());
        QCOMPARE(progress.bytes, form.FormBody());
        const auto parts = HostStandIn::ParseMultipart(got);
        QCOMPARE(parts.size(), 3);
        QCOMPARE(parts[1].data, Awkward().repeated(20000));
        QCOMPARE(parts[2].data, QByteArray("yes"));
    }

    void fileFromDiskIsReadAsTheRequestGoesOut() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Фото.jpg"));
        const QByteArray data = Awkward().repeated(30000); // several pieces of the reader
        QVERIFY(WriteFile(path, data));
        FormData form;
        form.AddField(QStringLiteral("first"), QStringLiteral("x"));
        form.AddFileFromDisk(QStringLiteral("fileupload"), QStringLiteral("Фото.jpg"),
                             QStringLiteral("image/jpeg"), path);
        form.AddField(QStringLiteral("xml"), QStringLiteral("yes"));
        // Until the request goes out the form holds no byte of the file.
        qint64 inMemory = 0;
        const outside::RequestBody body = form.FormRequestBody();
        for (const auto& piece : body.Pieces())
            inMemory += piece.bytes.size();
        QVERIFY(inMemory < 1000);

        HostStandIn host;
        QVERIFY(host.Listen());
        host.SetFallback(HostStandIn::Ok("ok"));
        SentRecorder progress;
        outside::HttpRequest request;
        QCOMPARE(request.Send({.Host = QStringLiteral("127.0.0.1"),
                               .Port = host.Port(),
                               .Verb = QStringLiteral("POST"),
                               .Path = QStringLiteral("/index.php"),
                               .Headers = form.FormHeaders(),
                               .Body = form.FormRequestBody(),
                               .Timeout = 5000},
                              &progress),
                 0);
        const HostStandIn::Request got = host.Requests().first();
        QCOMPARE(got.body, form.FormBody());
        QCOMPARE(progress.bytes, form.FormBody());
        const auto parts = HostStandIn::ParseMultipart(got);
        QCOMPARE(parts.size(), 3);
        QCOMPARE(parts[1].fileName, QStringLiteral("Фото.jpg").toUtf8());
        QCOMPARE(parts[1].data, data);
    }

    void missingFileSendsNothing() {
        FormData form;
        form.AddFileFromDisk(QStringLiteral("fileupload"), QStringLiteral("gone.jpg"),
                             QStringLiteral("image/jpeg"), QStringLiteral("/nonexistent/gone.jpg"));
        HostStandIn host;
        QVERIFY(host.Listen());
        outside::HttpRequest request;
        QCOMPARE(request.Send({.Host = QStringLiteral("127.0.0.1"),
                               .Port = host.Port(),
                               .Verb = QStringLiteral("POST"),
                               .Path = QStringLiteral("/index.php"),
                               .Headers = form.FormHeaders(),
                               .Body = form.FormRequestBody(),
                               .Timeout = 5000},
                              nullptr),
                 qint32(outside::HttpRequest::OtherFailure));
        QVERIFY(request.Failed());
        QVERIFY(request.ErrorText().contains(QStringLiteral("/nonexistent/gone.jpg")));
        QCOMPARE(host.RequestCount(), 0);
    }
};

SKELLION_TEST_MAIN(tst_FormData)
#include "tst_FormData.moc"
