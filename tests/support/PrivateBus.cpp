// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/PrivateBus.h"

#include <QtGlobal>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace skellion::test {

namespace {
// A line of the daemon's output without its line feed; empty at the end.
std::string ReadLine(FILE* from) {
    char line[1024] = {};
    if (!std::fgets(line, sizeof line, from))
        return {};
    line[std::strcspn(line, "\n")] = '\0';
    return line;
}
} // namespace

PrivateBus::PrivateBus()
    : before_(qgetenv("DBUS_SESSION_BUS_ADDRESS")) {
    // The daemon forks into the background once it listens, and prints its address and its process id.
    FILE* daemon = ::popen("dbus-daemon --session --fork --print-address=1 --print-pid=1", "r");
    if (!daemon)
        return;
    const std::string address = ReadLine(daemon);
    const std::string pid = ReadLine(daemon);
    ::pclose(daemon);
    if (address.empty() || pid.empty())
        return;
    pid_ = static_cast<pid_t>(std::atol(pid.c_str()));
    qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray(address.c_str()));
}

PrivateBus::~PrivateBus() {
    if (pid_ > 0)
        ::kill(pid_, SIGTERM);
    if (before_.isNull())
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    else
        qputenv("DBUS_SESSION_BUS_ADDRESS", before_);
}

} // namespace skellion::test
