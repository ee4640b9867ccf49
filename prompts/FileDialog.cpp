// SPDX-License-Identifier: GPL-3.0-or-later
#include "prompts/FileDialog.h"

#include "prompts/UiPort.h"

namespace outside {

bool FileDialog::ShowOpen(UiPort& ui) {
    return ui.ShowFileDialog(*this, false);
}
bool FileDialog::ShowSave(UiPort& ui) {
    return ui.ShowFileDialog(*this, true);
}

} // namespace outside
