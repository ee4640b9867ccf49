// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SingleInstanceGuard.h"
#include "tests/platform/GuardHolder.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QSignalSpy>

using outside::SingleInstanceGuard;

class tst_SingleInstanceGuard : public QObject {
    Q_OBJECT

    const QString id = QLatin1String(outside::ApplicationIdentifier);

private Q_SLOTS:
    void secondGuardIsRefusedAndAsksTheFirstToShowItself() {
        SingleInstanceGuard first;
        QVERIFY(first.CheckInstance(id));
        QSignalSpy activation(&first, &SingleInstanceGuard::ActivationRequested);

        SingleInstanceGuard second;
        QVERIFY(!second.CheckInstance(id));
        QVERIFY(!second.HolderHasNoWindow());
        QVERIFY(activation.wait());
    }

    void knockOnACopyWithoutAWindowIsAnsweredSo() {
        SingleInstanceGuard windowless;
        QVERIFY(windowless.Hold(id));
        QSignalSpy activation(&windowless, &SingleInstanceGuard::ActivationRequested);

        SingleInstanceGuard second;
        QVERIFY(!second.CheckInstance(id));
        QVERIFY(second.HolderHasNoWindow());
        QCoreApplication::processEvents();
        QVERIFY(activation.isEmpty());
    }

    void secondStartHandsOverItsArguments_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("none") << QStringList();
        QTest::newRow("two pictures")
            << QStringList{QStringLiteral("/home/u/Кот.png"), QStringLiteral("/tmp/a b.jpg")};
    }
    void secondStartHandsOverItsArguments() {
        QFETCH(QStringList, arguments);
        SingleInstanceGuard first;
        QVERIFY(first.CheckInstance(id));
        QSignalSpy activation(&first, &SingleInstanceGuard::ActivationRequested);

        SingleInstanceGuard second;
        second.Arguments = arguments;
        QVERIFY(!second.CheckInstance(id));
        QVERIFY(activation.wait());
        QCOMPARE(activation.at(0).at(0).toStringList(), arguments);
    }

    void guardIsFreeAgainOnceTheHolderEnds() {
        GuardHolder holder;
        QVERIFY(holder.Start());
        {
            SingleInstanceGuard refused;
            QVERIFY(!refused.CheckInstance(id));
            QVERIFY(holder.WaitForLine("activated"));
        }
        QVERIFY(holder.Stop());

        SingleInstanceGuard next;
        QVERIFY(next.CheckInstance(id));
    }

    void entriesAreHandedWithoutAKnock() {
        GuardHolder holder;
        QVERIFY(holder.Start());
        SingleInstanceGuard beside;
        QVERIFY(!beside.Hold(id));
        QVERIFY(SingleInstanceGuard::HandEntries(id, QByteArray(100000, 'x')));
        // The first line after the hold: the hold knocked on nothing.
        QVERIFY(holder.WaitForLine("entries 100000"));
        QVERIFY(!SingleInstanceGuard::HandEntries(id, "refuse"));
        QVERIFY(holder.WaitForLine("entries 6"));
        QVERIFY(holder.Stop());

        QVERIFY(!SingleInstanceGuard::HandEntries(id, "nobody runs"));
        QVERIFY(beside.Hold(id));
    }

    void lockOfACrashedCopyIsTakenOver() {
        GuardHolder holder;
        QVERIFY(holder.Start());
        holder.Crash();
        QVERIFY(QDir(skellion::test::TestHome::Current()->RuntimeDir()).exists(id + QStringLiteral(".lock")));

        SingleInstanceGuard next;
        QVERIFY(next.CheckInstance(id));
        QSignalSpy activation(&next, &SingleInstanceGuard::ActivationRequested);
        SingleInstanceGuard knocking;
        QVERIFY(!knocking.CheckInstance(id));
        QVERIFY(activation.wait());
    }
};

SKELLION_TEST_MAIN(tst_SingleInstanceGuard)
#include "tst_SingleInstanceGuard.moc"
