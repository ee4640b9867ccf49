// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The help text "ReadMe.TXT", delivered with the program: beside it in the build folder, in the
// installed data folder ("../share/skellion/" from the program's folder) once installed.

#include "commands/PictureCommands.h"

#include <QString>

namespace outside {
class UiPort;
} // namespace outside

namespace modMain {

// The first of the two places that holds the file; empty when neither does.
QString HelpFilePath();
// Opens the file with the desktop's default application, through open; when that fails, the message
// "Не удаётся открыть файл ReadMe.TXT".
bool OpenHelpFile(outside::UiPort& ui, const OpenFileFunction& open);

} // namespace modMain
