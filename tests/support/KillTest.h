// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The crash tests of the savers: a helper program saves in a loop, printing a line after every save,
// and is killed with SIGKILL at a random moment within a save.

#include <QRandomGenerator>
#include <QString>
#include <QStringList>

namespace skellion::test {

// How many kills a crash test makes: SKELLION_KILL_ROUNDS when set (scripts/killtest.sh), else a few dozen.
int KillRounds();

// Starts program with args, lets it save one to three times, then kills it at a moment within the next
// two saves (saves are timed as the loop runs). False, with the reason in why, when the loop stopped
// saving or could not be started.
bool KillDuringSave(const QString& program, const QStringList& args, QRandomGenerator& random, QString& why);

} // namespace skellion::test
