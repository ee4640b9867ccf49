// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QEventLoop>
#include <QtGlobal>

#include <optional>

namespace outside {

class StopRequest;

// The one place where the program waits for what the thread's event loop brings: the end of a request,
// the answer to a keychain job, a pause. The thread's events, the windows' among them, run meanwhile,
// and the thread sleeps until one comes.
class EventWait {
public:
    enum class End { Finished, TimeUp, Stopped };

    // stop, when given, ends the wait as soon as it is asked for.
    explicit EventWait(const StopRequest* stop = nullptr);
    EventWait(const EventWait&) = delete;
    EventWait& operator=(const EventWait&) = delete;

    // Ends Run; called before Run, Run returns at once.
    void Finish();
    // Until Finish, milliseconds (below 0: no limit) or the stop, whichever comes first.
    End Run(qint32 milliseconds = -1);

    // A wait for the time alone: false when the stop ended it. 0 milliseconds lets the events that are
    // pending run.
    static bool Pause(qint32 milliseconds, const StopRequest* stop);

private:
    void Ending(End end);

    const StopRequest* Stop_;
    QEventLoop Loop_;
    std::optional<End> End_;
};

} // namespace outside
