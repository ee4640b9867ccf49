// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The base menu's commands on sync files: export, check and import. They ask the person through the
// state's UI port and reach the window that lists the base only through SyncCommandsWindow.

class ProgramState;

namespace SyncCommands {

// What the import needs of the main window; the window learns what the merge added from the base's
// events.
class SyncCommandsWindow {
public:
    virtual ~SyncCommandsWindow() = default;
    // Gives the keyboard focus to the picture list.
    virtual void FocusPictureList() = 0;
    // The hourglass over the window while an import lasts.
    virtual void ShowBusy(bool busy) = 0;
};

// Packs Links.XML as it lies on disk and both cache folders into a file the person names.
void SyncExport(ProgramState& state);
// Says whether a sync file the person names is sound.
void SyncCheck(ProgramState& state);
// Backs up and saves the base, checks and unpacks a sync file into the temporary folder, merges its
// links, pictures and thumbnails into the base, and empties the temporary folder again. An import
// that ends before its merge (an unsound file, one that cannot be unpacked or read) takes its backup
// back; a disk too full for the unpacked files is told as such.
// The hourglass is shown from after the dialog to the end, message boxes included.
void SyncImport(ProgramState& state, SyncCommandsWindow& window);

} // namespace SyncCommands
