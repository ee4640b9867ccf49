// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QtGlobal>

#include <functional>
#include <vector>

// What became of the program's link base, told by whatever changed it; the windows that show the base
// listen. Indexes are positions in the base. The collection itself stays free of signals: it holds up to
// a million entries and is merged and read far more often than anybody listens.
class BaseEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Each emits its signal at once, or when the last Hold ends.
    void TellEntriesAdded(qint32 first, qint32 count);
    void TellCacheFilesAdded();
    void TellEntryChanged(qint32 index);
    void TellEntryRemoved(qint32 index);
    void TellBaseReplaced();

    // While one lives, what is told waits and then goes out in its order: a command tells the person
    // what a merge brought before the windows show it.
    class Hold {
    public:
        explicit Hold(BaseEvents& events);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        BaseEvents& events_;
    };

Q_SIGNALS:
    // count entries appended from first on; cache files of entries already there may have come with them.
    void entriesAdded(qint32 first, qint32 count);
    // Only cache files came: pictures or thumbnails of entries already in the base, added or replaced.
    void cacheFilesAdded();
    void entryChanged(qint32 index);
    void entryRemoved(qint32 index);
    // BaseLinks is another collection now.
    void baseReplaced();

private:
    void Tell(std::function<void()> emission);

    int held_ = 0;
    std::vector<std::function<void()>> waiting_;
};
