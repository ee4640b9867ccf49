// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The desktop notice of an upload run that ended out of the person's sight: how many pictures went
// up, the first one's thumbnail, and "Открыть" and "Копировать" for its link; a failed run says so
// with its error.

#include "platform/DesktopNotifications.h"
#include "upload/UploadTasks.h"

#include <QString>

#include <functional>

class CLinks;
class ProgramState;

namespace UploadNotice {

// "Закачана 1 картинка", "Закачано 3 картинки", "Закачано 5 картинок".
QString CountText(qint32 count);

// The notice of run, whose entries are in links. "Открыть" hands the first picture's address to open
// (only an http or https address); "Копировать" puts the lines of the entries from run.First on on the
// clipboard in the form the settings chose, the direct links when they chose none.
outside::DesktopNotifications::Notice Of(ProgramState& state, const CLinks& links,
                                         const UploadTasks::RunResult& run,
                                         std::function<void(const QString& address)> open);

} // namespace UploadNotice
