// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The memory of the benchmark's own process, as /proc/self tells it.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstring>

namespace skellion::bench {

// Kilobytes of a line of /proc/self/status, such as "VmRSS:" (resident now) or "VmHWM:" (the peak since
// the last ResetPeak); -1 when it cannot be read.
inline long StatusKilobytes(const char* key) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(static_cast<qsizetype>(std::strlen(key))).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// Resets VmHWM to the present RSS; false when the system does not let it.
inline bool ResetPeak() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

} // namespace skellion::bench
