// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

namespace outside {

// Text of one byte per character in the program's ANSI code page, Windows-1251: the older password
// form and REGEDIT4 registry exports. 0x98 has no character of its own and stands for U+0098.
QChar FromAnsi(quint8 byte);
QString FromAnsi(const QByteArray& bytes);

// The value of one hexadecimal digit, or -1.
int HexDigitValue(QChar c);

} // namespace outside
