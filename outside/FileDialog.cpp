// SPDX-License-Identifier: GPL-3.0-or-later
#include "outside/FileDialog.h"

#include "outside/UiPort.h"

namespace outside {

// Hands the dialog itself to the UiPort, with false to open and true to save.
bool FileDialog::ShowOpen() {
    return Ui().ShowFileDialog(*this, false);
}
bool FileDialog::ShowSave() {
    return Ui().ShowFileDialog(*this, true);
}

} // namespace outside
