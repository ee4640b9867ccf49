// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The move of data that older versions kept beside the program into the per-user data folder.

#include "platform/Result.h"

#include <QString>

class ProgramState;

namespace modUpgrade {

// True when start-up may go on, false when it must end (the user has been told why).
// The old data folders lie in the state's ProgramFolder.
bool UpgradeDataLocation(const ProgramState& state);
// Copies every file of source into target, each with mode (as FileServices takes it), then deletes them
// and source itself. A failure when a copy failed, carrying the message that the program ends; nothing
// of source is deleted then.
outside::Result MoveFolderFiles(const QString& source, const QString& target, int mode);

} // namespace modUpgrade
