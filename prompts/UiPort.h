// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace outside {

class FileDialog;

// A message box's buttons and icon, as the platform numbers them: the buttons in the low four bits, the
// icon above; combine one of each with |.
enum class BoxStyle : int {
    OkOnly = 0,
    OkCancel = 1,
    AbortRetryIgnore = 2,
    YesNo = 4,
    RetryCancel = 5,
    Critical = 16,
    Question = 32,
    Information = 64,
};
constexpr BoxStyle operator|(BoxStyle a, BoxStyle b) {
    return static_cast<BoxStyle>(static_cast<int>(a) | static_cast<int>(b));
}

// The button that the person chose, as the platform numbers it.
enum class BoxAnswer : int { Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

// The short names the program's boxes are written with.
namespace mb {
inline constexpr BoxStyle OkOnly = BoxStyle::OkOnly;
inline constexpr BoxStyle OkCancel = BoxStyle::OkCancel;
inline constexpr BoxStyle AbortRetryIgnore = BoxStyle::AbortRetryIgnore;
inline constexpr BoxStyle YesNo = BoxStyle::YesNo;
inline constexpr BoxStyle RetryCancel = BoxStyle::RetryCancel;
inline constexpr BoxStyle Critical = BoxStyle::Critical;
inline constexpr BoxStyle Question = BoxStyle::Question;
inline constexpr BoxStyle Information = BoxStyle::Information;

inline constexpr BoxAnswer Ok = BoxAnswer::Ok;
inline constexpr BoxAnswer Cancel = BoxAnswer::Cancel;
inline constexpr BoxAnswer Abort = BoxAnswer::Abort;
inline constexpr BoxAnswer Retry = BoxAnswer::Retry;
inline constexpr BoxAnswer Ignore = BoxAnswer::Ignore;
inline constexpr BoxAnswer Yes = BoxAnswer::Yes;
inline constexpr BoxAnswer No = BoxAnswer::No;

constexpr BoxStyle ButtonsOf(BoxStyle style) {
    return static_cast<BoxStyle>(static_cast<int>(style) & 0x0F);
}
constexpr BoxStyle IconOf(BoxStyle style) {
    return static_cast<BoxStyle>(static_cast<int>(style) & 0xF0);
}
// The answer of a box that the person closed without choosing.
BoxAnswer ClosedAnswer(BoxStyle style);
} // namespace mb

// Everything that asks the person in front of the program goes through a port handed to the code that
// asks, so that GUI-free code never opens a window and a test scripts the answers. The port itself
// answers every question as a closed box or a cancelled dialog would.
class UiPort {
public:
    virtual ~UiPort() = default;

    // A modal message box titled with the application title.
    virtual BoxAnswer MessageBox(const QString& text, BoxStyle style);

    // A modal open or save dialog; true when the person confirmed a name (then in dialog.FileName).
    virtual bool ShowFileDialog(FileDialog& dialog, bool save);

    // The input box: true when confirmed, with the text in value.
    virtual bool InputBox(const QString& prompt, QString& value);

    // The clipboard's text; empty when it holds none.
    virtual QString ClipboardText();
    // Puts text on the clipboard.
    virtual void SetClipboardText(const QString& text);
    // The local files the clipboard lists; empty when it lists none or a name that is no local file.
    virtual QStringList ClipboardFiles();
    // The clipboard's picture encoded as PNG; empty when it holds none.
    virtual QByteArray ClipboardPicturePng();

    // The system's information beep.
    virtual void Beep();
};

} // namespace outside
