// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// skellion --capture [--upload] [--to NAME]: a picture of the screen, for the upload window or, with
// --upload, uploaded at once without a window.

#include <QString>
#include <QStringList>

class ProgramState;

// Whether the arguments ask for a capture uploaded at once; read before any application object exists.
bool IsCaptureUpload(int argc, char** argv);

// Takes a picture of the screen (through the person's port when none can be taken) and writes it into
// the temporary folder as a pasted picture is written. Its path; empty when the person cancelled or
// none could be taken. Needs a QApplication.
QString CaptureToTempFolder(ProgramState& state);

// The capture's upload without a window: the picture goes where the command line's upload sends it,
// its code is printed and put on the clipboard. The process's exit status.
int RunCaptureUpload(int argc, char** argv);
