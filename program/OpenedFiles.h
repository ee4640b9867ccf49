// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

class ProgramState;
class frmMain;

// Files named on the command line, or handed over by a second start: custom uploader files (.sxcu)
// are imported after asking, in the upload window when it is open; pictures join the upload window.
void OpenFiles(ProgramState& state, frmMain& window, const QStringList& files);
