// SPDX-License-Identifier: GPL-3.0-or-later
#include "linkbase/CLink.h"
#include "linkbase/LinkCodes.h"
#include "tests/support/TestMain.h"

class tst_LinkCodes : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void codes_data() {
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("thumb");
        QTest::addColumn<QStringList>("boxes"); // the seven boxes from top to bottom

        const QString p = QStringLiteral("http://i.tarnlow.example/p/1.jpg");
        const QString t = QStringLiteral("http://t.tarnlow.example/p/1.jpg");
        QTest::newRow("both addresses")
            << p << t
            << QStringList{
                   p,
                   t,
                   QStringLiteral("[IMG]http://i.tarnlow.example/p/1.jpg[/IMG]"),
                   QStringLiteral("[URL=http://i.tarnlow.example/p/1.jpg][IMG]http://t.tarnlow.example/p/"
                                  "1.jpg[/IMG][/URL]"),
                   QStringLiteral("<IMG SRC=\"http://i.tarnlow.example/p/1.jpg\" BORDER=\"0\">"),
                   QStringLiteral("<A HREF=\"http://i.tarnlow.example/p/1.jpg\"><IMG "
                                  "SRC=\"http://t.tarnlow.example/p/1.jpg\" BORDER=\"0\"></A>"),
                   QStringLiteral("Анна")};
        QTest::newRow("no thumbnail address: the picture's stands in")
            << p << QString()
            << QStringList{
                   p,
                   p,
                   QStringLiteral("[IMG]http://i.tarnlow.example/p/1.jpg[/IMG]"),
                   QStringLiteral("[URL=http://i.tarnlow.example/p/1.jpg][IMG]http://i.tarnlow.example/p/"
                                  "1.jpg[/IMG][/URL]"),
                   QStringLiteral("<IMG SRC=\"http://i.tarnlow.example/p/1.jpg\" BORDER=\"0\">"),
                   QStringLiteral("<A HREF=\"http://i.tarnlow.example/p/1.jpg\"><IMG "
                                  "SRC=\"http://i.tarnlow.example/p/1.jpg\" BORDER=\"0\"></A>"),
                   QStringLiteral("Анна")};
        QTest::newRow("quotes and ampersands unchanged")
            << QStringLiteral("http://h/a?b=\"1\"&c=<2>") << QStringLiteral(" t&amp; ")
            << QStringList{QStringLiteral("http://h/a?b=\"1\"&c=<2>"),
                           QStringLiteral(" t&amp; "),
                           QStringLiteral("[IMG]http://h/a?b=\"1\"&c=<2>[/IMG]"),
                           QStringLiteral("[URL=http://h/a?b=\"1\"&c=<2>][IMG] t&amp; [/IMG][/URL]"),
                           QStringLiteral("<IMG SRC=\"http://h/a?b=\"1\"&c=<2>\" BORDER=\"0\">"),
                           QStringLiteral("<A HREF=\"http://h/a?b=\"1\"&c=<2>\"><IMG SRC=\" t&amp; \" "
                                          "BORDER=\"0\"></A>"),
                           QStringLiteral("Анна")};
        QTest::newRow("no address at all")
            << QString() << QString()
            << QStringList{QString(),
                           QString(),
                           QStringLiteral("[IMG][/IMG]"),
                           QStringLiteral("[URL=][IMG][/IMG][/URL]"),
                           QStringLiteral("<IMG SRC=\"\" BORDER=\"0\">"),
                           QStringLiteral("<A HREF=\"\"><IMG SRC=\"\" BORDER=\"0\"></A>"),
                           QStringLiteral("Анна")};
    }

    void codes() {
        QFETCH(QString, image);
        QFETCH(QString, thumb);
        QFETCH(QStringList, boxes);

        CLink link;
        link.image_link = image;
        link.set_thumb_link(thumb);
        link.Location = QStringLiteral("Анна");
        // The service's own codes are never shown.
        link.set_image_bb(QStringLiteral("stored"));
        link.set_thumb_html(QStringLiteral("stored"));

        const LinkCodes codes = LinkCodes::Of(link);
        QCOMPARE((QStringList{codes.DirectLink, codes.ThumbLink, codes.BBPicture, codes.BBThumb,
                              codes.HTMLPicture, codes.HTMLThumb, codes.Location}),
                 boxes);
    }

    void markdown_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("thumb");
        QTest::addColumn<QString>("markdown");

        const QString p = QStringLiteral("http://i.tarnlow.example/p/1.jpg");
        const QString t = QStringLiteral("http://t.tarnlow.example/p/1.jpg");
        QTest::newRow("no thumbnail address: the picture alone")
            << QStringLiteral("a.jpg") << p << QString()
            << QStringLiteral("![a.jpg](http://i.tarnlow.example/p/1.jpg)");
        QTest::newRow("a thumbnail address: the thumbnail links to the picture")
            << QStringLiteral("a.jpg") << p << t
            << QStringLiteral(
                   "[![a.jpg](http://t.tarnlow.example/p/1.jpg)](http://i.tarnlow.example/p/1.jpg)");
        QTest::newRow("the thumbnail address is the picture's: the picture alone")
            << QStringLiteral("a.jpg") << p << p
            << QStringLiteral("![a.jpg](http://i.tarnlow.example/p/1.jpg)");
        QTest::newRow("brackets and backslashes in the name")
            << QStringLiteral("[кот] \\ ]а[.jpg") << p << QString()
            << QStringLiteral("![\\[кот\\] \\\\ \\]а\\[.jpg](http://i.tarnlow.example/p/1.jpg)");
        QTest::newRow("spaces and parentheses in both addresses")
            << QStringLiteral("a.jpg") << QStringLiteral("http://h.example/a (1).jpg")
            << QStringLiteral("http://h.example/t/a (1).jpg")
            << QStringLiteral(
                   "[![a.jpg](http://h.example/t/a%20%281%29.jpg)](http://h.example/a%20%281%29.jpg)");
        QTest::newRow("Cyrillic name and address unchanged")
            << QStringLiteral("Кот на окне.png") << QStringLiteral("http://кот.example/окно.png")
            << QStringLiteral("http://кот.example/т/окно.png")
            << QStringLiteral(
                   "[![Кот на окне.png](http://кот.example/т/окно.png)](http://кот.example/окно.png)");
        QTest::newRow("empty name") << QString() << p << QString()
                                    << QStringLiteral("![](http://i.tarnlow.example/p/1.jpg)");
    }

    void markdown() {
        QFETCH(QString, name);
        QFETCH(QString, image);
        QFETCH(QString, thumb);
        QFETCH(QString, markdown);

        CLink link;
        link.image_name = name;
        link.image_link = image;
        link.set_thumb_link(thumb);
        QCOMPARE(LinkCodes::Markdown(link), markdown);
    }

    void caption_data() {
        QTest::addColumn<qint32>("index");
        QTest::addColumn<qint32>("count");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("caption");
        QTest::newRow("third of ten")
            << 2 << 10 << QStringLiteral("a.jpg") << QStringLiteral("Skellion - [3/10: a.jpg]");
        QTest::newRow("no grouping of large numbers")
            << 99999 << 100000 << QStringLiteral("Кот.png")
            << QStringLiteral("Skellion - [100000/100000: Кот.png]");
        QTest::newRow("empty name") << 0 << 1 << QString() << QStringLiteral("Skellion - [1/1: ]");
    }

    void caption() {
        QFETCH(qint32, index);
        QFETCH(qint32, count);
        QFETCH(QString, item);
        QFETCH(QString, caption);
        QCOMPARE(LinkCodes::Caption(index, count, item), caption);
    }
};

SKELLION_TEST_MAIN(tst_LinkCodes)
#include "tst_LinkCodes.moc"
