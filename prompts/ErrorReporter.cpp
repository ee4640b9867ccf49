// SPDX-License-Identifier: GPL-3.0-or-later
#include "prompts/ErrorReporter.h"

#include "platform/Result.h"
#include "platform/SystemErrorText.h"
#include "prompts/UiPort.h"

namespace outside {

BoxAnswer ErrorReporter::ShowError(UiPort& ui, const QString& error, BoxStyle style, const QString& text) {
    if (error.isEmpty())
        return ui.MessageBox(text, style);
    return ui.MessageBox(text + QStringLiteral("\r\n\r\n") + error, style);
}

BoxAnswer ErrorReporter::Show(UiPort& ui, const Result& result, BoxStyle style) {
    return ShowError(ui, result.Detail(), style, result.Text());
}

BoxAnswer ErrorReporter::ShowSystemError(UiPort& ui, int code, BoxStyle style, const QString& text) {
    return ShowError(ui, SystemErrorText(code), style, text);
}

} // namespace outside
