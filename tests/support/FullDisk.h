// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <csignal>

#include <sys/resource.h>

namespace skellion::test {

// One run of skellion_full_disk (FullDisk.cpp) and the messages that its save showed, in their order.
struct FullDiskRun {
    bool finished = false;
    int exitCode = -1;
    QStringList shown;
};

#ifdef SKELLION_FULL_DISK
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
#endif

// The same full disk inside the test's own process while it lives, for work that needs the test's
// event loop (a host stand-in of the test): every file written fails with EFBIG limit bytes in.
class FullDiskHere {
public:
    explicit FullDiskHere(rlim_t limit) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit size{limit, old_.rlim_max};
        set_ = ::setrlimit(RLIMIT_FSIZE, &size) == 0;
    }
    ~FullDiskHere() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    FullDiskHere(const FullDiskHere&) = delete;
    FullDiskHere& operator=(const FullDiskHere&) = delete;

    bool Set() const { return set_; }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
    bool set_ = false;
};

} // namespace skellion::test
