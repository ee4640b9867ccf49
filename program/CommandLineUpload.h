// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The windowless commands of ConsoleCommand.h: a QCoreApplication, never a window or a display.

#include <QByteArray>

#include <functional>

class ProgramState;
class UploadTasks;
struct ConsoleCommand;

namespace outside {
class UiPort;
} // namespace outside

// Runs the command that IsConsoleCommand found; the process's exit status.
int RunConsoleCommand(int argc, char** argv);

// skellion --upload: the pictures of command go to its destination and their codes are printed. person,
// when given, answers in place of the terminal (a capture's upload from a desktop key shows its boxes
// and puts its codes on the clipboard, the direct links when the settings choose to copy nothing).
// ended, when given, is called once the run has ended, before its entries join the base. The
// process's exit status.
using RunEnded = std::function<void(ProgramState& state, const UploadTasks& tasks)>;
int UploadFromCommandLine(const ConsoleCommand& command, outside::UiPort* person = nullptr,
                          const RunEnded& ended = {});

// The running copy's side of a windowless upload: the entries it hands over join the base, which is
// backed up and saved. True once the base holds them on disk.
bool TakeHandedEntries(ProgramState& state, const QByteArray& entries);
