// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// main() for a test executable: a temporary home first, then the application object named as the
// program names itself, then the test object.

#include "platform/Application.h"
#include "tests/support/TestHome.h"

#include <QTest>

#define SKELLION_TEST_MAIN_IMPL(TestObject, AppClass)                                                        \
    int main(int argc, char** argv) {                                                                        \
        skellion::test::TestHome home;                                                                       \
        AppClass app(argc, argv);                                                                            \
        outside::SetupApplication();                                                                         \
        TestObject tc;                                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&tc, argc, argv);                                                                \
    }

// For tests of GUI-free code: a QCoreApplication, so that nothing of a window can be used.
#define SKELLION_TEST_MAIN(TestObject) SKELLION_TEST_MAIN_IMPL(TestObject, QCoreApplication)

// For widget tests (the offscreen platform): include <QApplication> first.
#define SKELLION_GUI_TEST_MAIN(TestObject) SKELLION_TEST_MAIN_IMPL(TestObject, QApplication)
