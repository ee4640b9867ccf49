// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The entries that an upload window has collected, kept on disk beside Links.XML as each answer is
// accepted (in the layout of Links.XML), so that a crash or a kill loses nothing the host took. The
// window's closing merges them and removes the journal; a journal found at start-up is what a window
// that never closed left behind.

#include <QString>

class CLinks;

namespace UploadJournal {

QString Path();
// Replaces the journal with every entry of links, unflushed; false when it could not be written.
bool Record(const CLinks& links);
void Remove();
// After the base is loaded at start: the entries of a journal left behind join the base, which is
// backed up and saved, and the journal goes. An empty journal (what a power loss can leave) goes
// too; one that cannot be read, cut short for one, stays where it is, after a message.
void MergeLeftOver();

} // namespace UploadJournal
