// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

// What the stored list position needs of the main window's picture list. Lines count from 0.
class ListPosition {
public:
    virtual ~ListPosition() = default;

    virtual qint32 ListCount() const = 0;
    // -1 when no line is selected.
    virtual qint32 ListIndex() const = 0;
    virtual qint32 TopIndex() const = 0;
    // Selects the line as a click would, showing its entry.
    virtual void SelectLine(qint32 line) = 0;
    // Scrolls so that the line is the first one visible.
    virtual void ScrollToTop(qint32 line) = 0;
};
