// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "commands/IPictureWindow.h"
#include "linkbase/CLink.h"
#include "linkbase/CLinks.h"
#include "state/ProgramState.h"
#include "state/modMain.h"

#include <QList>
#include <QString>

#include <functional>

namespace skellion::test {

// The main window as the downloads and the picture commands see it, over the state's BaseLinks: selecting a
// line fills the two address boxes (directLink, thumbLink) as the selection handler does. Records what the
// commands did to it.
class RecordingWindow : public IPictureWindow {
public:
    explicit RecordingWindow(const ProgramState& program)
        : state(program) {}

    const ProgramState& state;
    qint32 selected = -1;
    QString directLink;
    QString thumbLink;
    bool inTransfer = false;
    QList<bool> modes;     // every DownloadMode call
    QStringList progress;  // every progress text
    QList<qint32> visited; // every line selected
    int selectionHandlerRuns = 0;
    int pendingProgressShown = 0;
    // Called with each progress text as it is set (a test may press Esc there).
    std::function<void(const QString&)> onProgress;

    qint32 ListCount() const override { return state.BaseLinks ? state.BaseLinks->Count() : 0; }
    qint32 ListIndex() const override { return selected; }
    void SelectLine(qint32 line) {
        selected = line;
        visited.append(line);
        lstPictures_Click();
    }
    // As the window shows a line at once outside a transfer: the selected line again runs the handler.
    void ShowBatchLine(qint32 line) override {
        if (line == selected)
            lstPictures_Click();
        else
            SelectLine(line);
    }
    void lstPictures_Click() override {
        ++selectionHandlerRuns;
        if (selected < 0 || selected >= ListCount())
            return;
        directLink = state.BaseLinks->Item(selected)->image_link;
        thumbLink = state.BaseLinks->Item(selected)->thumb_link();
    }
    void DownloadMode(bool value) override {
        modes.append(value);
        inTransfer = value;
    }
    void SetProgressText(const QString& text) override {
        progress.append(text);
        if (onProgress)
            onProgress(text);
    }
    void ShowPendingProgress() override { ++pendingProgressShown; }
};

} // namespace skellion::test
