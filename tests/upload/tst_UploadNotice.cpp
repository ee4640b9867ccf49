// SPDX-License-Identifier: GPL-3.0-or-later
#include "upload/UploadNotice.h"

#include "linkbase/CLinks.h"
#include "program/Startup.h"
#include "state/ProgramState.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFile>

using skellion::test::ScriptedUi;
using skellion::test::WriteFile;

namespace {

using Buttons = QList<std::pair<QString, QString>>;

// An entry of an earlier run, then count entries of this one.
CLinks Entries(int count, const QString& scheme = QStringLiteral("http")) {
    CLinks links;
    links.AddEntry(QStringLiteral("old.image_link"), QStringLiteral("http://i.tarnlow.example/0.png"));
    for (int n = 1; n <= count; ++n) {
        const QString key = QStringLiteral("e%1.").arg(n);
        links.AddEntry(key + QStringLiteral("image_name"), QStringLiteral("%1.png").arg(n));
        links.AddEntry(key + QStringLiteral("image_link"),
                       scheme + QStringLiteral("://i.tarnlow.example/%1.png").arg(n));
        links.AddEntry(key + QStringLiteral("thumb_link"),
                       QStringLiteral("http://t.tarnlow.example/%1.png").arg(n));
    }
    return links;
}

} // namespace

class tst_UploadNotice : public QObject {
    Q_OBJECT

    ProgramState state;

private Q_SLOTS:
    void initTestCase() { QVERIFY(modMain::InitDataLocations(state)); }

    void countText_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("1") << 1 << QStringLiteral("Закачана 1 картинка");
        QTest::newRow("2") << 2 << QStringLiteral("Закачано 2 картинки");
        QTest::newRow("4") << 4 << QStringLiteral("Закачано 4 картинки");
        QTest::newRow("5") << 5 << QStringLiteral("Закачано 5 картинок");
        QTest::newRow("11") << 11 << QStringLiteral("Закачано 11 картинок");
        QTest::newRow("12") << 12 << QStringLiteral("Закачано 12 картинок");
        QTest::newRow("21") << 21 << QStringLiteral("Закачана 21 картинка");
        QTest::newRow("22") << 22 << QStringLiteral("Закачано 22 картинки");
        QTest::newRow("111") << 111 << QStringLiteral("Закачано 111 картинок");
    }
    void countText() {
        QFETCH(int, count);
        QFETCH(QString, text);
        QCOMPARE(UploadNotice::CountText(count), text);
    }

    void noticeOfARun_data() {
        QTest::addColumn<int>("added");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("buttons");
        const QString first = QStringLiteral("\nhttp://i.tarnlow.example/1.png");
        QTest::newRow("one picture") << 1 << false << QString() << QStringLiteral("Закачка завершена")
                                     << QStringLiteral("Закачана 1 картинка.") + first << true;
        QTest::newRow("three pictures: the first one's link")
            << 3 << false << QString() << QStringLiteral("Закачка завершена")
            << QStringLiteral("Закачано 3 картинки.") + first << true;
        QTest::newRow("failed at once: the error")
            << 0 << true << QStringLiteral("Сервер не ответил.") << QStringLiteral("Картинки не закачаны")
            << QStringLiteral("Сервер не ответил.") << false;
        QTest::newRow("failed after two")
            << 2 << true << QStringLiteral("Сервер не ответил.")
            << QStringLiteral("Закачка завершена с ошибками")
            << QStringLiteral("Закачано 2 картинки, затем ошибка:\nСервер не ответил.") + first << true;
        QTest::newRow("stopped") << 0 << true << QString() << QStringLiteral("Картинки не закачаны")
                                 << QStringLiteral("Закачка остановлена.") << false;
    }
    void noticeOfARun() {
        QFETCH(int, added);
        QFETCH(bool, failed);
        QFETCH(QString, message);
        QFETCH(QString, summary);
        QFETCH(QString, body);
        QFETCH(bool, buttons);
        const CLinks links = Entries(added);
        const auto notice = UploadNotice::Of(state, links, {1, added, failed, message}, {});
        QCOMPARE(notice.Summary, summary);
        QCOMPARE(notice.Body, body);
        const Buttons both{{QStringLiteral("open"), QStringLiteral("Открыть")},
                           {QStringLiteral("copy"), QStringLiteral("Копировать")}};
        QCOMPARE(notice.Actions, buttons ? both : Buttons());
        QCOMPARE(static_cast<bool>(notice.OnAction), buttons);
    }

    // The thumbnail beside the text is the first picture's as the caches hold it.
    void thumbnailFromTheCaches() {
        const CLinks links = Entries(2);
        const QString picture = state.PictureCachePath(QStringLiteral("http://i.tarnlow.example/1.png"));
        const QString thumb = state.ThumbCachePath(QStringLiteral("http://t.tarnlow.example/1.png"));
        QVERIFY(QDir().mkpath(state.PicturesFolder) && QDir().mkpath(state.ThumbsFolder));
        QCOMPARE(UploadNotice::Of(state, links, {1, 2, false, {}}, {}).ImagePath, QString());
        WriteFile(picture, "picture");
        QCOMPARE(UploadNotice::Of(state, links, {1, 2, false, {}}, {}).ImagePath, picture);
        WriteFile(thumb, "thumb");
        QCOMPARE(UploadNotice::Of(state, links, {1, 2, false, {}}, {}).ImagePath, thumb);
        QFile::remove(picture);
        QFile::remove(thumb);
    }

    void buttons_data() {
        QTest::addColumn<int>("copy");
        QTest::addColumn<QString>("clipboard");
        QTest::newRow("nothing chosen: the direct links")
            << 0 << QStringLiteral("http://i.tarnlow.example/1.png\nhttp://i.tarnlow.example/2.png");
        QTest::newRow("the chosen form")
            << 2
            << QStringLiteral(
                   "[URL=http://i.tarnlow.example/1.png][IMG]http://t.tarnlow.example/1.png[/IMG][/URL]\n"
                   "[URL=http://i.tarnlow.example/2.png][IMG]http://t.tarnlow.example/2.png[/IMG][/URL]");
    }
    void buttons() {
        QFETCH(int, copy);
        QFETCH(QString, clipboard);
        ScriptedUi ui(state);
        state.CopyAfterUpload = static_cast<UploadCopy>(copy);
        QStringList opened;
        const auto notice = UploadNotice::Of(state, Entries(2), {1, 2, false, {}},
                                             [&opened](const QString& address) { opened << address; });
        state.CopyAfterUpload = UploadCopy::Nothing;
        notice.OnAction(QStringLiteral("open"));
        QCOMPARE(opened, QStringList{QStringLiteral("http://i.tarnlow.example/1.png")});
        QVERIFY(ui.clipboard.isEmpty());
        notice.OnAction(QStringLiteral("copy"));
        QCOMPARE(ui.clipboard, clipboard);
        notice.OnAction(QStringLiteral("delete"));
        QCOMPARE(opened.size(), 1);
    }

    // An address of another kind than a web page's is never handed to the browser.
    void onlyAWebAddressOpens() {
        ScriptedUi ui(state);
        QStringList opened;
        const auto notice = UploadNotice::Of(state, Entries(1, QStringLiteral("file")), {1, 1, false, {}},
                                             [&opened](const QString& address) { opened << address; });
        QCOMPARE(notice.Actions, (Buttons{{QStringLiteral("copy"), QStringLiteral("Копировать")}}));
        notice.OnAction(QStringLiteral("open"));
        QVERIFY(opened.isEmpty());
    }
};

SKELLION_TEST_MAIN(tst_UploadNotice)
#include "tst_UploadNotice.moc"
