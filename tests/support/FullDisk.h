// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace skellion::test {

// One run of skellion_full_disk (FullDisk.cpp) and the messages that its save showed, in their order.
struct FullDiskRun {
    bool finished = false;
    int exitCode = -1;
    QStringList shown;
};

// The program's path comes from SKELLION_FULL_DISK, which the tests that run it define.
inline FullDiskRun RunFullDisk(const QStringList& arguments) {
    FullDiskRun run;
    QProcess child;
    child.start(QStringLiteral(SKELLION_FULL_DISK), arguments);
    run.finished = child.waitForFinished();
    run.exitCode = child.exitCode();
    for (const QByteArray& line : child.readAllStandardOutput().split('\n'))
        if (!line.isEmpty())
            run.shown << QString::fromUtf8(QByteArray::fromPercentEncoding(line));
    return run;
}

} // namespace skellion::test
