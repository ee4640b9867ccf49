// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/SecretService.h"

#include "platform/SecretStore.h"

namespace skellion::test {

// Finds out whether secrets can be stored by writing a throwaway entry, which is removed whether
// or not the write succeeded.
bool SecretServiceAnswers() {
    const QString probe = QStringLiteral("test/probe");
    const bool answers = outside::SecretStore::Write(probe, QStringLiteral("x"));
    outside::SecretStore::Remove(probe);
    return answers;
}

bool SecretServiceRequired() {
    // Only the exact value 1 counts.
    return qEnvironmentVariable("SKELLION_REQUIRE_SECRET_SERVICE") == QLatin1String("1");
}

} // namespace skellion::test
