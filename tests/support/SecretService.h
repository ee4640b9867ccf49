// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTest>

namespace skellion::test {

// True when a probe can be stored in the Secret Service of the session bus (and is removed again).
bool SecretServiceAnswers();
// True when the test command promises a Secret Service: SKELLION_REQUIRE_SECRET_SERVICE=1, as
// scripts/test.sh sets it.
bool SecretServiceRequired();

} // namespace skellion::test

// Skips the running test when no Secret Service answers; fails it where one was promised, so that a
// keychain test never passes unnoticed without one.
#define SKELLION_NEED_SECRET_SERVICE()                                                                       \
    do {                                                                                                     \
        if (!skellion::test::SecretServiceAnswers()) {                                                       \
            if (skellion::test::SecretServiceRequired())                                                     \
                QFAIL("no Secret Service answers, and SKELLION_REQUIRE_SECRET_SERVICE=1 requires one");      \
            QSKIP("no Secret Service answers on this session bus: run the tests through scripts/test.sh");   \
        }                                                                                                    \
    } while (false)
