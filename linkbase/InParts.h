// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <QtGlobal>

#include <algorithm>
#include <exception>
#include <vector>

// How many parts count items make, each of at least minimum items, one part per processor that the
// process may run on (at most eight).
inline qint64 PartsFor(qint64 count, qint64 minimum) {
    const qint64 processors = std::clamp(QThread::idealThreadCount(), 1, 8);
    return std::clamp<qint64>(count / std::max<qint64>(minimum, 1), 1, processors);
}

// Runs work(part, begin, end) for contiguous parts of 0 to count side by side on Qt's thread pool,
// part 0 on the calling thread. Returns when every part has ended; the first exception of a part is
// thrown again here.
template <typename Work> void InParts(qint64 count, qint64 parts, Work work) {
    std::vector<std::exception_ptr> failures(static_cast<size_t>(parts));
    const auto run = [&](qint64 part) {
        try {
            work(part, count * part / parts, count * (part + 1) / parts);
        } catch (...) {
            failures[static_cast<size_t>(part)] = std::current_exception();
        }
    };
    QSemaphore ended;
    for (qint64 part = 1; part < parts; ++part)
        QThreadPool::globalInstance()->start([&run, &ended, part] {
            run(part);
            ended.release();
        });
    run(0);
    ended.acquire(static_cast<int>(parts - 1));
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
}
