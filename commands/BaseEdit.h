// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Changes that the person makes to the base by hand, one entry at a time.

#include <QString>
#include <QtGlobal>

class CLink;
class ProgramState;

namespace BaseEdit {

// "Удалить из базы картинку "name"? …": the question asked before an entry goes.
QString RemoveQuestion(const CLink& entry);

// Asks whether the entry at index is to go and, when the person says yes, backs up Links.XML, takes the
// entry out of the base, saves the base, deletes the entry's cached picture and thumbnail and tells the
// state's Events(). A cache file that another entry names too stays. False when nothing was removed.
bool RemoveEntry(ProgramState& state, qint32 index);

} // namespace BaseEdit
