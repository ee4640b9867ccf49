// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace outside {

class FileDialog;

// Message-box styles and answers use the platform's codes.
namespace mb {
constexpr int OkOnly = 0;
constexpr int OkCancel = 1;
constexpr int AbortRetryIgnore = 2;
constexpr int YesNo = 4;
constexpr int RetryCancel = 5;
constexpr int Critical = 16;
constexpr int Question = 32;
constexpr int Information = 64;

constexpr int Ok = 1;
constexpr int Cancel = 2;
constexpr int Abort = 3;
constexpr int Retry = 4;
constexpr int Ignore = 5;
constexpr int Yes = 6;
constexpr int No = 7;

constexpr int ButtonsOf(int style) {
    return style & 0x0F;
}
constexpr int IconOf(int style) {
    return style & 0xF0;
}
// The answer of a box that the person closed without choosing.
int ClosedAnswer(int style);
} // namespace mb

// Everything that asks the person in front of the program goes through a port handed to the code that
// asks, so that GUI-free code never opens a window and a test scripts the answers. The port itself
// answers every question as a closed box or a cancelled dialog would.
class UiPort {
public:
    virtual ~UiPort() = default;

    // A modal message box titled with the application title.
    virtual int MessageBox(const QString& text, int style);

    // A modal open or save dialog; true when the person confirmed a name (then in dialog.FileName).
    virtual bool ShowFileDialog(FileDialog& dialog, bool save);

    // The input box: true when confirmed, with the text in value.
    virtual bool InputBox(const QString& prompt, QString& value);

    // The clipboard's text; empty when it holds none.
    virtual QString ClipboardText();

    // The system's information beep.
    virtual void Beep();
};

} // namespace outside
