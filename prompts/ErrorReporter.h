// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace outside {

class Result;
class UiPort;

// Shows a message of the program and, in a paragraph of its own, the error's own description
// where one is known. Answers the button that was chosen.
class ErrorReporter {
public:
    // A failed result: its text, then its detail.
    static int Show(UiPort& ui, const Result& result, int style);
    static int ShowError(UiPort& ui, const QString& error, int style, const QString& text);
    // code is an errno value; its text comes from the operating system.
    static int ShowSystemError(UiPort& ui, int code, int style, const QString& text);
};

} // namespace outside
