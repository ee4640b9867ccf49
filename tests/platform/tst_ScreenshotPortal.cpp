// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ScreenshotPortal.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/ScreenshotPortalServer.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QSignalSpy>
#include <QUrl>

using outside::ScreenshotPortal;
using skellion::test::ScreenshotPortalServer;

namespace {

struct Answer {
    ScreenshotPortal::Outcome outcome;
    QString path;
};

Answer TakeAndWait(ScreenshotPortal& portal, const QString& parentWindow = QString()) {
    QSignalSpy finished(&portal, &ScreenshotPortal::finished);
    if (!portal.Take(parentWindow) || (finished.isEmpty() && !finished.wait(10000)))
        return {ScreenshotPortal::Outcome::Unavailable, QStringLiteral("no answer")};
    return {finished.first().at(0).value<ScreenshotPortal::Outcome>(), finished.first().at(1).toString()};
}

} // namespace

class tst_ScreenshotPortal : public QObject {
    Q_OBJECT

    QString picture;

private Q_SLOTS:
    void initTestCase() {
        picture = QDir::temp().filePath(QStringLiteral("Снимок портала.png"));
        skellion::test::WriteFile(picture, "\x89PNG\r\n\x1a\n-picture-");
    }

    void takenPictureIsThePortalsFile() {
        ScreenshotPortalServer server;
        server.uri = QUrl::fromLocalFile(picture).toString();
        QVERIFY(server.Start());
        ScreenshotPortal portal;
        const Answer answer = TakeAndWait(portal, QStringLiteral("x11:2a"));
        QCOMPARE(answer.outcome, ScreenshotPortal::Outcome::Taken);
        QCOMPARE(answer.path, picture);
        QCOMPARE(server.requests.size(), 1);
        const ScreenshotPortalServer::Request& request = server.requests.first();
        QCOMPARE(request.parentWindow, QStringLiteral("x11:2a"));
        QCOMPARE(request.options.value(QStringLiteral("interactive")), QVariant(true));
        QCOMPARE(request.options.value(QStringLiteral("modal")), QVariant(true));
        QVERIFY(!request.options.value(QStringLiteral("handle_token")).toString().isEmpty());
    }

    void eachRequestHasATokenOfItsOwn() {
        ScreenshotPortalServer server;
        server.uri = QUrl::fromLocalFile(picture).toString();
        QVERIFY(server.Start());
        ScreenshotPortal portal;
        QCOMPARE(TakeAndWait(portal).outcome, ScreenshotPortal::Outcome::Taken);
        QCOMPARE(TakeAndWait(portal).outcome, ScreenshotPortal::Outcome::Taken);
        QCOMPARE(server.requests.size(), 2);
        QVERIFY(server.requests.at(0).handle != server.requests.at(1).handle);
    }

    void answersThatGiveNoPicture_data() {
        QTest::addColumn<quint32>("response");
        QTest::addColumn<QString>("uri");
        QTest::addColumn<ScreenshotPortal::Outcome>("outcome");
        QTest::newRow("the person cancelled") << 1u << QString() << ScreenshotPortal::Outcome::Cancelled;
        QTest::newRow("the portal failed") << 2u << QString() << ScreenshotPortal::Outcome::Unavailable;
        QTest::newRow("taken without an address")
            << 0u << QString() << ScreenshotPortal::Outcome::Unavailable;
        QTest::newRow("an address of no local file")
            << 0u << QStringLiteral("http://example.org/shot.png") << ScreenshotPortal::Outcome::Unavailable;
        QTest::newRow("a file that is not there")
            << 0u << QUrl::fromLocalFile(QDir::temp().filePath(QStringLiteral("нет.png"))).toString()
            << ScreenshotPortal::Outcome::Unavailable;
        QTest::newRow("a folder") << 0u << QUrl::fromLocalFile(QDir::tempPath()).toString()
                                  << ScreenshotPortal::Outcome::Unavailable;
    }
    void answersThatGiveNoPicture() {
        QFETCH(quint32, response);
        QFETCH(QString, uri);
        QFETCH(ScreenshotPortal::Outcome, outcome);
        ScreenshotPortalServer server;
        server.response = response;
        server.uri = uri;
        QVERIFY(server.Start());
        ScreenshotPortal portal;
        const Answer answer = TakeAndWait(portal);
        QCOMPARE(answer.outcome, outcome);
        QCOMPARE(answer.path, QString());
    }

    void oneRequestAtATime() {
        ScreenshotPortalServer server;
        server.uri = QUrl::fromLocalFile(picture).toString();
        QVERIFY(server.Start());
        ScreenshotPortal portal;
        QSignalSpy finished(&portal, &ScreenshotPortal::finished);
        QVERIFY(portal.Take(QString()));
        QVERIFY(!portal.Take(QString()));
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(server.requests.size(), 1);
    }

    void withoutAPortalNoneIsTaken() {
        ScreenshotPortal portal;
        const Answer answer = TakeAndWait(portal);
        QCOMPARE(answer.outcome, ScreenshotPortal::Outcome::Unavailable);
        QCOMPARE(answer.path, QString());
        // The portal may come later.
        ScreenshotPortalServer server;
        server.uri = QUrl::fromLocalFile(picture).toString();
        QVERIFY(server.Start());
        QCOMPARE(TakeAndWait(portal).outcome, ScreenshotPortal::Outcome::Taken);
    }
};

SKELLION_TEST_MAIN_OWN_BUS(tst_ScreenshotPortal)
#include "tst_ScreenshotPortal.moc"
