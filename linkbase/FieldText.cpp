// SPDX-License-Identifier: GPL-3.0-or-later
#include "linkbase/FieldText.h"

#include <algorithm>

namespace {

// Whether text is ASCII without capitals, which lowering leaves as it is. Branch-free and in 16 bits,
// so that the compiler takes eight characters at a time: a merge looks at every address of the base.
bool IsLowerAscii(QStringView text) {
    const char16_t* const data = text.utf16();
    quint16 other = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const quint16 c = data[i];
        other |= quint16(c >= 0x80) | quint16(quint16(c - u'A') < 26);
    }
    return other == 0;
}

} // namespace

QStringView Lowered(QStringView text, QString& storage) {
    if (IsLowerAscii(text))
        return text;
    storage = text.toString().toLower();
    return storage;
}

QString WithoutControlCharacters(QString text) {
    const auto dropped = [](QChar c) { return IsDroppedControl(c.unicode()); };
    if (std::none_of(text.cbegin(), text.cend(), dropped))
        return text;
    text.removeIf(dropped);
    return text;
}
