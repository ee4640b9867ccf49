// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class CLink;
class ProgramState;

// The file that a picture dragged out of the list carries: a copy of its cache file under the entry's
// own name, so that whatever receives it sees "кот.jpg" rather than the cache's name. Each copy
// replaces an earlier one of the same name in a folder of its own under the private temporary folder.
namespace DragCopy {

// The entry's name when it is a plain file name, else the cache file's.
QString FileName(const QString& imageName, const QString& cacheFile);
// The copy of the entry's cached picture; empty when nothing is cached or the copy failed.
QString Make(const ProgramState& state, const CLink& link);

} // namespace DragCopy
