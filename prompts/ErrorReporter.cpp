// SPDX-License-Identifier: GPL-3.0-or-later
#include "prompts/ErrorReporter.h"

#include "platform/Result.h"
#include "prompts/UiPort.h"

#include <cstring>

namespace outside {

int ErrorReporter::ShowError(UiPort& ui, const QString& error, int style, const QString& text) {
    if (error.isEmpty())
        return ui.MessageBox(text, style);
    return ui.MessageBox(text + QStringLiteral("\r\n\r\n") + error, style);
}

int ErrorReporter::Show(UiPort& ui, const Result& result, int style) {
    return ShowError(ui, result.Detail(), style, result.Text());
}

int ErrorReporter::ShowSystemError(UiPort& ui, int code, int style, const QString& text) {
    return ShowError(ui, code ? QString::fromLocal8Bit(std::strerror(code)) : QString(), style, text);
}

} // namespace outside
