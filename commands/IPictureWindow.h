// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

// What the downloads and the picture commands need of the main window: which line the person selected,
// and what the downloads tell of their progress. Lines count from 0; line i shows entry i of the link
// base, from which the commands read the entry they work on.
class IPictureWindow {
public:
    virtual ~IPictureWindow() = default;

    virtual qint32 ListCount() const = 0;
    // -1 when no line is selected. The line that a batch reported counts as selected at once.
    virtual qint32 ListIndex() const = 0;
    // A batch is at the line: when it comes to it, and again once the line's file is saved. The window
    // selects the line and shows its entry (codes, caption, thumbnail), as the selection handler does;
    // during a transfer it may do so a moment later, and at the latest when the transfer ends.
    virtual void ShowBatchLine(qint32 line) = 0;
    // The selection handler: shows the selected entry's codes and draws its cached thumbnail.
    virtual void lstPictures_Click() = 0;

    // Enters (true) or leaves (false) the transfer state.
    virtual void DownloadMode(bool value) = 0;
    // The text of lblProgress. During a transfer it may be shown a moment later.
    virtual void SetProgressText(const QString& text) = 0;
    // Shows at once the progress text that waits, before a question to the person.
    virtual void ShowPendingProgress() = 0;
};
