// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The entries that an upload window has collected, kept on disk beside Links.XML as each answer is
// accepted (in the layout of Links.XML, its end added when it is read), so that a crash or a kill loses
// nothing the host took. The window's closing merges them and removes the journal; a journal found at
// start-up is what a window that never closed left behind.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <memory>

class CLinks;
class ProgramState;

namespace UploadJournal {

QString Path(const ProgramState& state);
// Adds the entries of links from index from on to the journal, unflushed; false when they could not
// be written.
bool Record(const ProgramState& state, const CLinks& links, qint32 from);
void Remove(const ProgramState& state);
// The entries in the journal's layout, whole: what a windowless upload hands to the running copy.
QByteArray Text(const CLinks& links);
// The entries of such a text; null when it is none, or its last entry is cut short.
std::shared_ptr<CLinks> Entries(const QByteArray& text);
// After the base is loaded at start: the entries of a journal left behind join the base, which is
// backed up and saved, and the journal goes. An empty journal (what a power loss can leave) goes
// too. Of one whose last entry was cut short the whole entries are taken, after a message; one that
// cannot be read stays where it is, after a message.
void MergeLeftOver(ProgramState& state);

} // namespace UploadJournal
