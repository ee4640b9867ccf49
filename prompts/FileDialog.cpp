// SPDX-License-Identifier: GPL-3.0-or-later
#include "prompts/FileDialog.h"

#include "prompts/UiPort.h"

namespace outside {

bool FileDialog::ShowOpen() {
    return Ui().ShowFileDialog(*this, false);
}
bool FileDialog::ShowSave() {
    return Ui().ShowFileDialog(*this, true);
}

} // namespace outside
