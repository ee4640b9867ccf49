// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcess>
#include <QTest>

// The helper program that holds the single-instance guard, started as a child of the test.
class GuardHolder {
public:
    GuardHolder() { process_.setProgram(QStringLiteral(SKELLION_GUARD_HOLDER)); }
    ~GuardHolder() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
    }

    // True once the child holds the guard.
    bool Start(const QStringList& arguments = {}) {
        process_.setArguments(arguments);
        process_.start();
        return process_.waitForStarted() && WaitForLine("ready");
    }

    bool WaitForLine(const char* line) {
        while (!process_.canReadLine())
            if (!process_.waitForReadyRead(10000))
                return false;
        return process_.readLine().trimmed() == line;
    }

    // Ends it as a user would: it lets go of the guard on its way out.
    bool Stop() {
        process_.closeWriteChannel();
        return process_.waitForFinished() && process_.exitCode() == 0;
    }

    // What it printed and nobody read yet.
    QByteArray Unread() { return process_.readAll(); }

    // Ends it as a crash would: the lock file stays behind.
    void Crash() {
        process_.kill();
        process_.waitForFinished();
    }

private:
    QProcess process_;
};
