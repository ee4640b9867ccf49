// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

namespace outside {

// A person's stop of long work. Once asked for, it holds until cleared: a wait that honours it ends at
// once, also a wait that begins after the stop came.
class StopRequest : public QObject {
    Q_OBJECT
public:
    void Request();
    void Clear() { Requested_ = false; }
    bool IsRequested() const { return Requested_; }

Q_SIGNALS:
    void requested();

private:
    bool Requested_ = false;
};

} // namespace outside
