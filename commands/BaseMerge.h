// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How a set of entries from elsewhere (the toolbars' history, an upload window's entries, a journal
// left behind, an unpacked sync file) joins the program's base, and how the base is saved while the
// person wants to try again.

#include <QString>
#include <QtGlobal>

class CLinks;
class ProgramState;

namespace BaseMerge {

// What a merge brought.
struct Added {
    qint32 Links = 0;
    qint32 Pictures = 0;
    qint32 Thumbs = 0;
    // Whether Links.XML holds the base as merged; also true when nothing needed saving.
    bool Saved = false;

    bool Anything() const { return Links != 0 || Pictures != 0 || Thumbs != 0; }
};

enum class Steps {
    // Links.XML is backed up first, and the base saved whatever was added.
    BackupAndSave,
    // The base was backed up and saved just before, or Links.XML held it already (the sync import sees
    // to that before it unpacks): it is saved again only when links were added.
    SaveWhenAdded,
};

// Backs up Links.XML (modXML::BackupLinksFile), and tells the person when that failed. The path of
// the copy made; empty when none was.
QString BackUp(ProgramState& state);

// Saves the base; after each failure the person is shown why and may retry. False when the person
// gave up, or there is no base to write.
bool SaveBase(ProgramState& state);
// SaveBase unless Links.XML holds the base as it is (modXML::LinksFileHoldsBase): a close that changed
// nothing in the base leaves the file alone, however large it is.
bool SaveChangedBase(ProgramState& state);

// Appends the entries of incoming that the base does not know yet and, with a syncPath, copies their
// cache files from it (CLinks::Update); tells the state's Events() once when anything was added.
// Does nothing without a base.
Added Merge(ProgramState& state, const CLinks& incoming, const QString& syncPath,
            Steps steps = Steps::BackupAndSave);

} // namespace BaseMerge
