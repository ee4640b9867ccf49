// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Start-up: the program's entry and the data locations that it fills into modMain's state.

#include "state/modMain.h"

namespace outside {
class SingleInstanceGuard;
} // namespace outside

namespace modMain {

// Held from step 4 of Main to the end of the process; the window connects to its activation request.
extern std::shared_ptr<outside::SingleInstanceGuard> InstanceGuard;

// Step 3 of Main: sets the program's icon. Core code has no windows, so the program installs it.
extern void (*SetProgramIcon)();

// Runs start-up up to the main window, which the caller shows on true. False when the program must end
// (the reason has been shown, or another copy runs).
bool Main();
bool InitDataLocations();
bool EnsureFolder(const QString& path);
// As EnsureFolder, for the temporary folder: created for this user only (0700); a link or a folder
// of someone else in its place fails with EnsureFolder's message.
bool EnsurePrivateFolder(const QString& path);

} // namespace modMain
