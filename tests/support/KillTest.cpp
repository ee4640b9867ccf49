// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/KillTest.h"

#include <QElapsedTimer>
#include <QProcess>

namespace skellion::test {

// Times a child process by the lines it prints, then kills it after a random fraction of that
// time. The round count falls back to 24 when the variable is unset, not a number, zero or
// negative. Each round starts a fresh child, and the caller's generator picks both the number of
// lines awaited and the delay.
int KillRounds() {
    bool ok = false;
    const int rounds = qEnvironmentVariableIntValue("SKELLION_KILL_ROUNDS", &ok);
    return ok && rounds > 0 ? rounds : 24;
}

bool KillDuringSave(const QString& program, const QStringList& args, QRandomGenerator& random, QString& why) {
    QProcess child;
    child.start(program, args);
    if (!child.waitForStarted()) {
        why = child.errorString();
        return false;
    }
    // Two to four lines are awaited: the first only starts the clock, so at least one interval
    // gets measured.
    const int saves = 2 + static_cast<int>(random.bounded(3));
    QElapsedTimer clock;
    qint64 lastSave = 0;
    qint64 saveTime = 0; // of the last save seen, in nanoseconds
    for (int seen = 0; seen < saves;) {
        if (!child.canReadLine() && !child.waitForReadyRead(30000)) {
            why = QStringLiteral("the save loop stopped saving: ") +
                  QString::fromLocal8Bit(child.readAllStandardError());
            child.kill();
            child.waitForFinished();
            return false;
        }
        while (child.canReadLine()) {
            child.readLine();
            if (seen++ == 0)
                clock.start();
            else
                saveTime = clock.nsecsElapsed() - lastSave;
            lastSave = clock.nsecsElapsed();
        }
    }
    // The loop saves back to back: a moment within the next two saves lands in one of them.
    const qint64 delay =
        static_cast<qint64>(random.bounded(2 * static_cast<double>(std::max<qint64>(saveTime, 1000))));
    // A last interval of 3,000,000 ns gives a delay below 6,000,000 ns. Spinning hits it more
    // closely than a sleep would.
    QElapsedTimer busy;
    busy.start();
    while (busy.nsecsElapsed() < delay) {
    }
    child.kill();
    child.waitForFinished();
    return true;
}

} // namespace skellion::test
