// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DesktopNotifications.h"
#include "tests/support/NotificationServer.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/TestMain.h"

#include <QSignalSpy>
#include <QUrl>

using outside::DesktopNotifications;
using skellion::test::NotificationServer;

namespace {

DesktopNotifications::Notice Sample(QStringList* chosen) {
    DesktopNotifications::Notice notice;
    notice.Summary = QStringLiteral("Закачка завершена");
    notice.Body = QStringLiteral("Закачана 1 картинка.\nhttp://i.example/a.png?x=1&y=<2>");
    notice.ImagePath = QStringLiteral("/tmp/Снимок 1.png");
    notice.Actions = {{QStringLiteral("open"), QStringLiteral("Открыть")},
                      {QStringLiteral("copy"), QStringLiteral("Копировать")}};
    notice.OnAction = [chosen](const QString& key) { *chosen << key; };
    return notice;
}

// Shows the notice and waits for the service's answer: the id, or 0 when dropped.
quint32 ShowAndWait(DesktopNotifications& notifications, DesktopNotifications::Notice notice) {
    QSignalSpy shown(&notifications, &DesktopNotifications::shown);
    QSignalSpy dropped(&notifications, &DesktopNotifications::dropped);
    notifications.Show(std::move(notice));
    if (!QTest::qWaitFor([&] { return !shown.isEmpty() || !dropped.isEmpty(); }, 10000))
        return 0;
    return shown.isEmpty() ? 0 : shown.first().first().value<quint32>();
}

} // namespace

class tst_DesktopNotifications : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void noticeReachesTheServiceWithEveryPart() {
        NotificationServer server;
        QVERIFY(server.Start());
        DesktopNotifications notifications;
        QStringList chosen;
        const quint32 id = ShowAndWait(notifications, Sample(&chosen));
        QCOMPARE(id, 41u);
        QCOMPARE(server.notices.size(), 1);
        const NotificationServer::Notice& notice = server.notices.first();
        QCOMPARE(notice.appName, QStringLiteral("Skellion"));
        QCOMPARE(notice.replacesId, 0u);
        QCOMPARE(notice.appIcon, QStringLiteral("skellion"));
        QCOMPARE(notice.summary, QStringLiteral("Закачка завершена"));
        // This service reads no markup: the body goes as it is.
        QCOMPARE(notice.body, QStringLiteral("Закачана 1 картинка.\nhttp://i.example/a.png?x=1&y=<2>"));
        QCOMPARE(notice.actions, (QStringList{QStringLiteral("open"), QStringLiteral("Открыть"),
                                              QStringLiteral("copy"), QStringLiteral("Копировать")}));
        QCOMPARE(notice.hints.value(QStringLiteral("image-path")).toString(),
                 QUrl::fromLocalFile(QStringLiteral("/tmp/Снимок 1.png")).toString());
        QCOMPARE(notice.hints.value(QStringLiteral("desktop-entry")).toString(),
                 QStringLiteral("example.skellion.Skellion"));
        QCOMPARE(notice.expireTimeout, -1);
        QVERIFY(chosen.isEmpty());
    }

    void buttonsCallBackUntilTheNoticeCloses() {
        NotificationServer server;
        QVERIFY(server.Start());
        DesktopNotifications notifications;
        QStringList chosen;
        const quint32 id = ShowAndWait(notifications, Sample(&chosen));
        QVERIFY(id != 0);
        server.Click(id, QStringLiteral("copy"));
        QTRY_COMPARE(chosen, QStringList{QStringLiteral("copy")});
        // A click on a notice of another program is not ours.
        server.Click(id + 100, QStringLiteral("open"));
        server.Click(id, QStringLiteral("open"));
        QTRY_COMPARE(chosen, (QStringList{QStringLiteral("copy"), QStringLiteral("open")}));
        server.Close(id);
        server.Click(id, QStringLiteral("copy"));
        // A second notice's answer comes after the close and the click: by then both have been taken.
        QStringList second;
        QVERIFY(ShowAndWait(notifications, Sample(&second)) != 0);
        QCOMPARE(chosen, (QStringList{QStringLiteral("copy"), QStringLiteral("open")}));
    }

    void whatTheServiceCanShow_data() {
        QTest::addColumn<QStringList>("capabilities");
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<QString>("body");
        const QStringList buttons{QStringLiteral("open"), QStringLiteral("Открыть"), QStringLiteral("copy"),
                                  QStringLiteral("Копировать")};
        const QString plain = QStringLiteral("Закачана 1 картинка.\nhttp://i.example/a.png?x=1&y=<2>");
        QTest::newRow("no buttons: none are sent")
            << QStringList{QStringLiteral("body")} << QStringList() << plain;
        QTest::newRow("markup: the body's characters are escaped")
            << QStringList{QStringLiteral("actions"), QStringLiteral("body"), QStringLiteral("body-markup")}
            << buttons << QStringLiteral("Закачана 1 картинка.\nhttp://i.example/a.png?x=1&amp;y=&lt;2&gt;");
    }
    void whatTheServiceCanShow() {
        QFETCH(QStringList, capabilities);
        QFETCH(QStringList, actions);
        QFETCH(QString, body);
        NotificationServer server;
        server.capabilities = capabilities;
        QVERIFY(server.Start());
        DesktopNotifications notifications;
        QStringList chosen;
        QVERIFY(ShowAndWait(notifications, Sample(&chosen)) != 0);
        QCOMPARE(server.notices.size(), 1);
        QCOMPARE(server.notices.first().actions, actions);
        QCOMPARE(server.notices.first().body, body);
    }

    void withoutAServiceTheNoticeIsDropped() {
        DesktopNotifications notifications;
        QSignalSpy dropped(&notifications, &DesktopNotifications::dropped);
        QStringList chosen;
        QCOMPARE(ShowAndWait(notifications, Sample(&chosen)), 0u);
        QCOMPARE(dropped.size(), 1);
        QVERIFY(chosen.isEmpty());
    }
};

SKELLION_TEST_MAIN_OWN_BUS(tst_DesktopNotifications)
#include "tst_DesktopNotifications.moc"
