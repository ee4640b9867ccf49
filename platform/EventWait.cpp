// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/EventWait.h"

#include "platform/StopRequest.h"

#include <QTimer>

namespace outside {

EventWait::EventWait(const StopRequest* stop)
    : Stop_(stop) {}

void EventWait::Finish() {
    Ending(End::Finished);
}

void EventWait::Ending(End end) {
    if (End_)
        return;
    End_ = end;
    Loop_.quit();
}

EventWait::End EventWait::Run(qint32 milliseconds) {
    if (Stop_ && Stop_->IsRequested())
        Ending(End::Stopped);
    if (End_)
        return *End_;
    QMetaObject::Connection stopped;
    if (Stop_)
        stopped = QObject::connect(Stop_, &StopRequest::requested, &Loop_, [this] { Ending(End::Stopped); });
    QTimer timer;
    if (milliseconds >= 0) {
        timer.setSingleShot(true);
        // A pause is never shorter than asked: a coarse timer may come a little early.
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, &Loop_, [this] { Ending(End::TimeUp); });
        timer.start(milliseconds);
    }
    Loop_.exec();
    QObject::disconnect(stopped);
    return *End_;
}

bool EventWait::Pause(qint32 milliseconds, const StopRequest* stop) {
    EventWait wait(stop);
    return wait.Run(milliseconds) != End::Stopped;
}

} // namespace outside
