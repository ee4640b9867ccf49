// SPDX-License-Identifier: GPL-3.0-or-later
#include "state/BaseEvents.h"

#include <utility>

void BaseEvents::Tell(std::function<void()> emission) {
    if (held_ > 0)
        waiting_.push_back(std::move(emission));
    else
        emission();
}

void BaseEvents::TellEntriesAdded(qint32 first, qint32 count) {
    Tell([this, first, count] { Q_EMIT entriesAdded(first, count); });
}

void BaseEvents::TellCacheFilesAdded() {
    Tell([this] { Q_EMIT cacheFilesAdded(); });
}

void BaseEvents::TellEntryChanged(qint32 index) {
    Tell([this, index] { Q_EMIT entryChanged(index); });
}

void BaseEvents::TellEntryRemoved(qint32 index) {
    Tell([this, index] { Q_EMIT entryRemoved(index); });
}

void BaseEvents::TellBaseReplaced() {
    Tell([this] { Q_EMIT baseReplaced(); });
}

BaseEvents::Hold::Hold(BaseEvents& events)
    : events_(events) {
    ++events_.held_;
}

BaseEvents::Hold::~Hold() {
    if (--events_.held_ > 0)
        return;
    // A listener may tell more while the waiting ones go out; that waits its turn too.
    while (!events_.waiting_.empty()) {
        const std::function<void()> emission = events_.waiting_.front();
        events_.waiting_.erase(events_.waiting_.begin());
        emission();
    }
}
