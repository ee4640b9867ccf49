// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Start-up: the program's entry and the data locations that it fills into the program's state.

#include "platform/Result.h"

#include <QString>

#include <functional>

class ProgramState;

namespace modMain {

// Runs start-up up to the main window, which the caller shows on true. False when the program must end
// (the reason has been shown, or another copy runs: when that copy is a windowless upload, the person is
// told and the guard's HolderHasNoWindow is true). setProgramIcon sets the program's icon: core code has
// no windows. A state that holds no instance guard yet gets one.
bool Main(ProgramState& state, const std::function<void()>& setProgramIcon = {});
// For the copy that holds the instance guard, after InitDataLocations: what interrupted writes left is
// removed, the base loaded and a journal left behind merged. False, after the message, without a base.
bool OpenBase(ProgramState& state);
// The proxy and the settings, the account's password among them.
void LoadProgramSettings(ProgramState& state);
// Fills the state's TempFolder and creates it for this user alone. False after the reason was shown.
bool InitTempFolder(ProgramState& state);
// Fills the state's folders, creating them, and moves the data of older versions. False when the
// program must end (the reason has been shown).
bool InitDataLocations(ProgramState& state);
// A failure carries the message that start-up cannot go on without the folder.
outside::Result EnsureFolder(const QString& path);
// As EnsureFolder, for the temporary folder: created for this user only (0700); a link or a folder
// of someone else in its place fails with EnsureFolder's message.
outside::Result EnsurePrivateFolder(const QString& path);

} // namespace modMain
