// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "prompts/UiPort.h"

#include <QString>

namespace outside {

class Result;

// Shows a message of the program and, in a paragraph of its own, the error's own description
// where one is known. Answers the button that was chosen.
class ErrorReporter {
public:
    // A failed result: its text, then its detail.
    static BoxAnswer Show(UiPort& ui, const Result& result, BoxStyle style);
    static BoxAnswer ShowError(UiPort& ui, const QString& error, BoxStyle style, const QString& text);
    // code is an errno value, described in Russian (SystemErrorText).
    static BoxAnswer ShowSystemError(UiPort& ui, int code, BoxStyle style, const QString& text);
};

} // namespace outside
