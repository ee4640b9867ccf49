// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "prompts/FileDialog.h"
#include "prompts/UiPort.h"
#include "state/ProgramState.h"

#include <QList>
#include <QStringList>
#include <functional>

namespace skellion::test {

// The person in front of the program, scripted: records every message box and dialog and answers
// from queues. An empty queue answers as a closed box or a cancelled dialog would.
// Installs itself into a program state while it lives.
class ScriptedUi : public outside::UiPort {
public:
    struct Box {
        QString text;
        outside::BoxStyle style;
    };
    struct Dialog {
        QString filter;
        QString initialFileName;
        bool save;
        bool multiSelect;
    };

    explicit ScriptedUi(ProgramState& state);
    ~ScriptedUi() override;
    ScriptedUi(const ScriptedUi&) = delete;
    ScriptedUi& operator=(const ScriptedUi&) = delete;

    QList<Box> boxes;
    QList<outside::BoxAnswer> answers; // message box answers, first first
    QList<Dialog> dialogs;
    QStringList fileNames; // names the file dialogs confirm; an empty name cancels
    // What the dialogs that take several files confirm, before fileNames is asked; an empty list cancels.
    QList<QStringList> fileLists;
    QStringList prompts;
    QStringList inputs;          // input box texts; empty queue cancels
    QString clipboard;           // what ClipboardText answers, and what SetClipboardText put there last
    QStringList clipboardFiles;  // what ClipboardFiles answers
    QByteArray clipboardPicture; // what ClipboardPicturePng answers
    int beeps = 0;
    // Called at each message box, before it answers (a test may look at the program's state there).
    std::function<void(const Box&)> onBox;

    outside::BoxAnswer MessageBox(const QString& text, outside::BoxStyle style) override;
    bool ShowFileDialog(outside::FileDialog& dialog, bool save) override;
    bool InputBox(const QString& prompt, QString& value) override;
    QString ClipboardText() override;
    void SetClipboardText(const QString& text) override;
    QStringList ClipboardFiles() override;
    QByteArray ClipboardPicturePng() override;
    void Beep() override;

    QStringList Texts() const;

private:
    ProgramState& state_;
    outside::UiPort* before_;
};

} // namespace skellion::test
