// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Two different task lists and two different upload journals, the same in every process that makes
// them: the crash and full-disk tests of the upload window's files compare what is on disk with them.

#include "linkbase/CLinks.h"
#include "state/ProgramState.h"
#include "upload/UploadTasks.h"

#include <memory>

namespace skellion::test {

// Address tasks only, so that the list needs no picture on disk.
inline std::unique_ptr<UploadTasks> SampleTaskList(ProgramState& state, int variant) {
    auto tasks = std::make_unique<UploadTasks>(state);
    const int count = variant == 0 ? 300 : 200;
    for (int i = 0; i < count; ++i)
        tasks->AddTaskFromText(
            QStringLiteral("http://pictures.example/%1/снимок-%2.jpg").arg(variant).arg(i));
    return tasks;
}

inline std::shared_ptr<CLinks> SampleJournal(int variant) {
    auto links = std::make_shared<CLinks>();
    const int count = variant == 0 ? 300 : 200;
    for (int i = 0; i < count; ++i) {
        const QString key = QStringLiteral("history(%1).").arg(i);
        links->AddEntry(key + QStringLiteral("image_link"),
                        QStringLiteral("http://i.tarnlow.example/%1/%2.jpg").arg(variant).arg(i));
        links->AddEntry(key + QStringLiteral("image_name"), QStringLiteral("снимок-%1.jpg").arg(i));
    }
    return links;
}

} // namespace skellion::test
