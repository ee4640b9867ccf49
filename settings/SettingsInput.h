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

// Tarnlow's addresses as the destinations dialog shows and edits them.
struct TarnlowAddresses {
    QString MainHost;
    QString AccountHost;
    QString Domain;
    bool Https = false;
};
enum class TarnlowBox { None, MainHost, AccountHost, Domain };

// The addresses as the upload reads them now, the defaults where none are stored.
TarnlowAddresses ReadTarnlowAddresses();
// Stores what differs from what the upload reads now, so that unchanged addresses leave the settings
// file as it is; an empty box gives back the default. Answers the first box whose text is no host
// name ("name" or "name:port", blanks around it allowed), and then stores nothing.
TarnlowBox SaveTarnlowAddresses(const TarnlowAddresses& addresses);

} // namespace SettingsInput
