// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What an upload run puts on the clipboard when it ends: one line for each entry it added, in their
// order, in the form the settings chose.

#include "state/ProgramState.h"

#include <QString>
#include <QtGlobal>

class CLink;
class CLinks;

namespace UploadClipboard {

// One entry's line. The codes take the thumbnail's form when the entry has a thumbnail address other
// than its picture's; empty for UploadCopy::Nothing.
QString Line(const CLink& link, UploadCopy what);
// The lines of the entries from index from to the end, joined by line feeds; empty when there are none
// or for UploadCopy::Nothing.
QString Text(const CLinks& links, qint32 from, UploadCopy what);

} // namespace UploadClipboard
