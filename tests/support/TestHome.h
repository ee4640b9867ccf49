// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QTemporaryDir>

namespace skellion::test {

// A temporary home for a whole test process: HOME, the XDG folders and TMPDIR point into it,
// so that nothing touches the real user's files. Create it before any QSettings or QStandardPaths use.
class TestHome {
public:
    TestHome();
    QString Path() const { return dir_.path(); }
    QString DataHome() const { return Path() + QStringLiteral("/data"); }
    QString ConfigHome() const { return Path() + QStringLiteral("/config"); }
    QString CacheHome() const { return Path() + QStringLiteral("/cache"); }
    QString RuntimeDir() const { return Path() + QStringLiteral("/runtime"); }
    QString TempDir() const { return Path() + QStringLiteral("/tmp"); }

    static TestHome* Current();

private:
    QTemporaryDir dir_;
};

} // namespace skellion::test
