// SPDX-License-Identifier: GPL-3.0-or-later
#include "linkbase/CLink.h"
#include "linkbase/CLinks.h"
#include "tests/support/TestMain.h"
#include "upload/UploadClipboard.h"

Q_DECLARE_METATYPE(UploadCopy)

namespace {

// Entries numbered from 1: the odd ones have a thumbnail address of their own, the even ones none.
CLinks Entries(int count) {
    CLinks links;
    for (int n = 1; n <= count; ++n) {
        const QString key = QStringLiteral("e%1.").arg(n);
        links.AddEntry(key + QStringLiteral("image_name"), QStringLiteral("Кот %1.png").arg(n));
        links.AddEntry(key + QStringLiteral("image_link"),
                       QStringLiteral("http://i.tarnlow.example/%1.png").arg(n));
        if (n % 2 == 1)
            links.AddEntry(key + QStringLiteral("thumb_link"),
                           QStringLiteral("http://t.tarnlow.example/%1.png").arg(n));
    }
    return links;
}

} // namespace

class tst_UploadClipboard : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void text_data() {
        QTest::addColumn<UploadCopy>("what");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("from");
        QTest::addColumn<QString>("text");

        const QString bb1 = QStringLiteral(
            "[URL=http://i.tarnlow.example/1.png][IMG]http://t.tarnlow.example/1.png[/IMG][/URL]");
        const QString bb2 = QStringLiteral("[IMG]http://i.tarnlow.example/2.png[/IMG]");
        const QString bb3 = QStringLiteral(
            "[URL=http://i.tarnlow.example/3.png][IMG]http://t.tarnlow.example/3.png[/IMG][/URL]");
        const QString html1 = QStringLiteral("<A HREF=\"http://i.tarnlow.example/1.png\"><IMG "
                                             "SRC=\"http://t.tarnlow.example/1.png\" BORDER=\"0\"></A>");
        const QString html2 = QStringLiteral("<IMG SRC=\"http://i.tarnlow.example/2.png\" BORDER=\"0\">");
        const QString md1 =
            QStringLiteral("[![Кот 1.png](http://t.tarnlow.example/1.png)](http://i.tarnlow.example/1.png)");
        const QString md2 = QStringLiteral("![Кот 2.png](http://i.tarnlow.example/2.png)");
        const QString md3 =
            QStringLiteral("[![Кот 3.png](http://t.tarnlow.example/3.png)](http://i.tarnlow.example/3.png)");

        for (const UploadCopy what : {UploadCopy::Nothing, UploadCopy::DirectLink, UploadCopy::ForumCode,
                                      UploadCopy::HtmlCode, UploadCopy::Markdown})
            QTest::addRow("no entries, setting %d", static_cast<int>(what)) << what << 0 << 0 << QString();
        QTest::newRow("nothing: one picture") << UploadCopy::Nothing << 1 << 0 << QString();
        QTest::newRow("nothing: three pictures") << UploadCopy::Nothing << 3 << 0 << QString();

        QTest::newRow("direct link: one picture")
            << UploadCopy::DirectLink << 1 << 0 << QStringLiteral("http://i.tarnlow.example/1.png");
        QTest::newRow("direct link: three pictures in the list's order")
            << UploadCopy::DirectLink << 3 << 0
            << QStringLiteral("http://i.tarnlow.example/1.png\nhttp://i.tarnlow.example/2.png\n"
                              "http://i.tarnlow.example/3.png");

        QTest::newRow("forum code: one picture with a thumbnail") << UploadCopy::ForumCode << 1 << 0 << bb1;
        QTest::newRow("forum code: three pictures, the second without a thumbnail")
            << UploadCopy::ForumCode << 3 << 0 << bb1 + u'\n' + bb2 + u'\n' + bb3;

        QTest::newRow("HTML code: one picture with a thumbnail") << UploadCopy::HtmlCode << 1 << 0 << html1;
        QTest::newRow("HTML code: two pictures") << UploadCopy::HtmlCode << 2 << 0 << html1 + u'\n' + html2;

        QTest::newRow("Markdown: one picture with a thumbnail") << UploadCopy::Markdown << 1 << 0 << md1;
        QTest::newRow("Markdown: three pictures")
            << UploadCopy::Markdown << 3 << 0 << md1 + u'\n' + md2 + u'\n' + md3;

        QTest::newRow("only the entries of this run: from the second on")
            << UploadCopy::Markdown << 3 << 1 << md2 + u'\n' + md3;
        QTest::newRow("a run that added nothing") << UploadCopy::DirectLink << 3 << 3 << QString();
    }
    void text() {
        QFETCH(UploadCopy, what);
        QFETCH(int, count);
        QFETCH(int, from);
        QFETCH(QString, text);
        QCOMPARE(UploadClipboard::Text(Entries(count), from, what), text);
    }
};

SKELLION_TEST_MAIN(tst_UploadClipboard)
#include "tst_UploadClipboard.moc"
