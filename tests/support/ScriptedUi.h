// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "prompts/FileDialog.h"
#include "prompts/UiPort.h"

#include <QList>
#include <QStringList>
#include <functional>

namespace skellion::test {

// The person in front of the program, scripted: records every message box and dialog and answers
// from queues. An empty queue answers as a closed box or a cancelled dialog would.
// Installs itself while it lives.
class ScriptedUi : public outside::UiPort {
public:
    struct Box {
        QString text;
        int style;
    };
    struct Dialog {
        QString filter;
        QString initialFileName;
        bool save;
    };

    ScriptedUi();
    ~ScriptedUi() override;
    ScriptedUi(const ScriptedUi&) = delete;
    ScriptedUi& operator=(const ScriptedUi&) = delete;

    QList<Box> boxes;
    QList<int> answers; // message box answers, first first
    QList<Dialog> dialogs;
    QStringList fileNames; // names the file dialogs confirm; an empty name cancels
    QStringList prompts;
    QStringList inputs; // input box texts; empty queue cancels
    int busyDepth = 0;
    QString clipboard;
    int beeps = 0;
    int proxyDialogs = 0; // how often the proxy dialog was shown; it answers as closed
    // Called at each message box, before it answers (a test may look at the program's state there).
    std::function<void(const Box&)> onBox;

    int MessageBox(const QString& text, int style) override;
    bool ShowFileDialog(outside::FileDialog& dialog, bool save) override;
    bool InputBox(const QString& prompt, QString& value) override;
    bool ShowProxyDialog(outside::ProxySettings& proxy) override;
    void SetBusy(bool busy) override;
    QString ClipboardText() override;
    void Beep() override;

    QStringList Texts() const;
};

} // namespace skellion::test
