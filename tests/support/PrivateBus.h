// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

#include <sys/types.h>

namespace skellion::test {

// A session bus of the test process's own: a dbus-daemon started for it, named in
// DBUS_SESSION_BUS_ADDRESS, and ended with it. The desktop services that a test starts there (a
// notification service, a screenshot portal) are seen by no other test that runs alongside, and a
// test that wants none finds none. Create it before anything connects to the session bus.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool Started() const { return pid_ > 0; }

private:
    pid_t pid_ = 0;
    QByteArray before_;
};

} // namespace skellion::test

// main() for a widget test whose session bus is its own.
#define SKELLION_GUI_TEST_MAIN_OWN_BUS(TestObject)                                                           \
    int main(int argc, char** argv) {                                                                        \
        skellion::test::TestHome home;                                                                       \
        skellion::test::PrivateBus bus;                                                                      \
        if (!bus.Started())                                                                                  \
            qFatal("no dbus-daemon could be started for the test");                                          \
        QApplication app(argc, argv);                                                                        \
        outside::SetupApplication();                                                                         \
        TestObject tc;                                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&tc, argc, argv);                                                                \
    }

// The same for a test of GUI-free code.
#define SKELLION_TEST_MAIN_OWN_BUS(TestObject)                                                               \
    int main(int argc, char** argv) {                                                                        \
        skellion::test::TestHome home;                                                                       \
        skellion::test::PrivateBus bus;                                                                      \
        if (!bus.Started())                                                                                  \
            qFatal("no dbus-daemon could be started for the test");                                          \
        QCoreApplication app(argc, argv);                                                                    \
        outside::SetupApplication();                                                                         \
        TestObject tc;                                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&tc, argc, argv);                                                                \
    }
