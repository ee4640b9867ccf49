// SPDX-License-Identifier: GPL-3.0-or-later
#include "prompts/ErrorReporter.h"

#include "prompts/UiPort.h"

#include <cstring>

namespace outside {

int ErrorReporter::ShowError(const QString& error, int style, const QString& text) {
    if (error.isEmpty())
        return Ui().MessageBox(text, style);
    return Ui().MessageBox(text + QStringLiteral("\r\n\r\n") + error, style);
}

int ErrorReporter::ShowSystemError(int code, int style, const QString& text) {
    return ShowError(code ? QString::fromLocal8Bit(std::strerror(code)) : QString(), style, text);
}

} // namespace outside
