// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/TestHome.h"

#include <QDir>
#include <QFile>

namespace skellion::test {

namespace {
// Redirects the process's environment to folders in a temporary directory and keeps a pointer to
// the latest such home for code that has no reference to it.
TestHome* current = nullptr;
}

TestHome::TestHome() {
    Q_ASSERT(dir_.isValid());
    const struct {
        const char* name;
        QString path;
    } vars[] = {
        {"XDG_DATA_HOME", DataHome()},   {"XDG_CONFIG_HOME", ConfigHome()},
        {"XDG_CACHE_HOME", CacheHome()}, {"XDG_RUNTIME_DIR", RuntimeDir()},
        {"TMPDIR", TempDir()},
    };
    for (const auto& v : vars) {
        QDir().mkpath(v.path);
        qputenv(v.name, QFile::encodeName(v.path));
    }
    // The XDG rules want the runtime folder open to its owner alone, so the mode must not depend
    // on the umask.
    QFile::setPermissions(RuntimeDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("HOME", QFile::encodeName(Path()));
    current = this;
}

TestHome* TestHome::Current() {
    return current;
}

} // namespace skellion::test
