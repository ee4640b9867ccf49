// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the settings dialogs do with the values typed into them, apart from the windows.

#include <QString>
#include <QtGlobal>

class ProgramState;

namespace SettingsInput {

enum class TimeoutText {
    Accepted,
    NotANumber,   // also a number outside the 32-bit range
    BelowMinimum, // 999 or less
};

// Reads the text of the timeout box: a decimal number with an optional sign ("-", "+" or "−"), an
// optional fraction after "." or "," and an optional exponent ("1e4"), blanks around it allowed. A
// fraction goes to the nearest whole number, a half to the even one (999.5 gives 1000, 1000.5 gives
// 1000). value is set only when the text is accepted.
TimeoutText ReadTimeout(const QString& text, qint32& value);

// The account as the person typed it, taken as it is: the next upload logs in again with it.
void AcceptLogin(ProgramState& state, const QString& userName, const QString& password);

} // namespace SettingsInput
