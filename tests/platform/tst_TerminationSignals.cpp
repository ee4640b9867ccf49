// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/TerminationSignals.h"
#include "tests/support/TestMain.h"

#include <QSignalSpy>

#include <csignal>

using outside::TerminationSignals;

namespace {

volatile sig_atomic_t customHandlerRuns = 0;
extern "C" void CustomHandler(int) {
    customHandlerRuns = customHandlerRuns + 1;
}

void Disposition(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    QVERIFY(::sigaction(signal, &action, nullptr) == 0);
}

void (*CurrentHandler(int signal))(int) {
    struct sigaction action {};
    ::sigaction(signal, nullptr, &action);
    return action.sa_handler;
}

} // namespace

class tst_TerminationSignals : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void arriveInTheEventLoop_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM, as at logout") << SIGTERM;
        QTest::newRow("SIGHUP, as from a closed terminal") << SIGHUP;
        QTest::newRow("SIGINT, as from Ctrl+C") << SIGINT;
    }

    void arriveInTheEventLoop() {
        QFETCH(int, signal);
        TerminationSignals handled;
        QSignalSpy arrived(&handled, &TerminationSignals::Arrived);
        QVERIFY(!handled.Received());
        QCOMPARE(::raise(signal), 0);
        // The handler only wrote into the pipe: nothing is told before the loop runs.
        QCOMPARE(arrived.count(), 0);
        QVERIFY(arrived.wait());
        QCOMPARE(arrived.count(), 1);
        QCOMPARE(arrived.at(0).at(0).toInt(), signal);
        QVERIFY(handled.Received());
    }

    void previousHandlerComesBack() {
        Disposition(SIGTERM, CustomHandler);
        customHandlerRuns = 0;
        {
            TerminationSignals handled;
            QVERIFY(CurrentHandler(SIGTERM) != CustomHandler);
        }
        QVERIFY(CurrentHandler(SIGTERM) == CustomHandler);
        QCOMPARE(::raise(SIGTERM), 0);
        QCOMPARE(int(customHandlerRuns), 1);
        Disposition(SIGTERM, SIG_DFL);
    }

    void ignoredAtStartStaysIgnored() {
        Disposition(SIGHUP, SIG_IGN);
        {
            TerminationSignals handled;
            QSignalSpy arrived(&handled, &TerminationSignals::Arrived);
            QVERIFY(CurrentHandler(SIGHUP) == SIG_IGN);
            QCOMPARE(::raise(SIGHUP), 0);
            // SIGTERM is still handled; it shows that the loop has looked at the pipe.
            QCOMPARE(::raise(SIGTERM), 0);
            QVERIFY(arrived.wait());
            QCOMPARE(arrived.count(), 1);
            QCOMPARE(arrived.at(0).at(0).toInt(), int(SIGTERM));
        }
        Disposition(SIGHUP, SIG_DFL);
    }

    void blockedAtStartArrivesOnceHandled() {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGINT);
        QCOMPARE(::pthread_sigmask(SIG_BLOCK, &set, nullptr), 0);
        // Pending until the object unblocks it.
        QCOMPARE(::raise(SIGINT), 0);
        TerminationSignals handled;
        QSignalSpy arrived(&handled, &TerminationSignals::Arrived);
        QVERIFY(arrived.wait());
        QCOMPARE(arrived.at(0).at(0).toInt(), int(SIGINT));
        sigset_t now;
        QCOMPARE(::pthread_sigmask(SIG_BLOCK, nullptr, &now), 0);
        QVERIFY(!sigismember(&now, SIGINT));
    }

    void fullPipeNeverHoldsTheHandler() {
        TerminationSignals handled;
        QSignalSpy arrived(&handled, &TerminationSignals::Arrived);
        // More than a pipe holds: a handler that waited for room would never return.
        for (int i = 0; i < 70000; ++i)
            QCOMPARE(::raise(SIGTERM), 0);
        QVERIFY(arrived.wait());
        QVERIFY(handled.Received());
    }
};

SKELLION_TEST_MAIN(tst_TerminationSignals)
#include "tst_TerminationSignals.moc"
