// SPDX-License-Identifier: GPL-3.0-or-later
#include "prompts/UiPort.h"

namespace outside {

BoxAnswer mb::ClosedAnswer(BoxStyle style) {
    switch (ButtonsOf(style)) {
    case OkCancel:
    case RetryCancel:
        return Cancel;
    case AbortRetryIgnore:
        return Abort;
    case YesNo:
        return No;
    default:
        return Ok;
    }
}

BoxAnswer UiPort::MessageBox(const QString&, BoxStyle style) {
    return mb::ClosedAnswer(style);
}
bool UiPort::ShowFileDialog(FileDialog&, bool) {
    return false;
}
bool UiPort::InputBox(const QString&, QString&) {
    return false;
}
QString UiPort::ClipboardText() {
    return QString();
}
void UiPort::SetClipboardText(const QString&) {}
QStringList UiPort::ClipboardFiles() {
    return {};
}
QByteArray UiPort::ClipboardPicturePng() {
    return {};
}
void UiPort::Beep() {}

} // namespace outside
