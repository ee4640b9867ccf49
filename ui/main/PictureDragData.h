// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

class ProgramState;
class QMimeData;

// What a drag of entry index out of the main window carries: the direct link as text and, where the
// picture is cached, a copy of it under the entry's name as a file and its data as a picture; without
// a cached picture, the link alone. nullptr for an index of no entry. The caller owns the result.
QMimeData* PictureDragData(const ProgramState& state, qint32 index);
