// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The windowless commands of ConsoleCommand.h: a QCoreApplication, never a window or a display.

#include <QByteArray>

class ProgramState;

// Runs the command that IsConsoleCommand found; the process's exit status.
int RunConsoleCommand(int argc, char** argv);

// The running copy's side of a windowless upload: the entries it hands over join the base, which is
// backed up and saved. True once the base holds them on disk.
bool TakeHandedEntries(ProgramState& state, const QByteArray& entries);
