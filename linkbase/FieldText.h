// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

// The two rules that every text of an entry follows, wherever it comes from.

// Keys, field names and addresses are compared in this one form: lowered as QString::toLower lowers
// them. A text that is lower case already comes back as it stands; any other is lowered into storage.
QStringView Lowered(QStringView text, QString& storage);

// The C0 control characters other than tab, line feed and carriage return, which XML 1.0 cannot
// hold, not even as references. They never enter a field: every source drops them.
constexpr bool IsDroppedControl(char32_t c) {
    return c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r';
}
// text without those characters; nothing else of it changes (the text after a NUL is kept).
QString WithoutControlCharacters(QString text);
