// SPDX-License-Identifier: GPL-3.0-or-later
#include "linkbase/FieldText.h"

#include <algorithm>

namespace {

// Whether text is ASCII without capitals, which lowering leaves as it is. Branch-free, so that the
// compiler takes several characters at a time: a merge looks at every address of the base.
bool IsLowerAscii(QStringView text) {
    const char16_t* const data = text.utf16();
    unsigned high = 0;
    unsigned capitals = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        high |= data[i] & 0xFF80u;
        capitals |= static_cast<unsigned>(data[i] - u'A') < 26u;
    }
    return high == 0 && capitals == 0;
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
