// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "linkbase/CLinks.h"

#include <memory>

namespace skellion::test {

// Two different bases of a few hundred entries, the same in every process that makes them.
inline std::shared_ptr<CLinks> SampleBase(int variant) {
    auto links = std::make_shared<CLinks>();
    // Both the number of entries and the addresses depend on the variant, so the two bases have no
    // address in common: entry 7 is .../0/7.jpg in one and .../1/7.jpg in the other.
    const int entries = variant == 0 ? 300 : 200;
    for (int i = 0; i < entries; ++i) {
        // Ends with the dot at which AddEntry parts key from field, so the four calls below fill
        // one entry.
        const QString key = QStringLiteral("history(%1).").arg(i);
        const QString address = QStringLiteral("http://i.tarnlow.example/%1/%2.jpg").arg(variant).arg(i);
        links->AddEntry(key + QStringLiteral("image_link"), address);
        // Cyrillic letters, an ampersand and angle brackets: text that XML has to encode or
        // escape.
        links->AddEntry(key + QStringLiteral("image_name"),
                        QStringLiteral("Снимок %1 & <%2>.jpg").arg(i).arg(variant));
        links->AddEntry(key + QStringLiteral("Location"), QStringLiteral("Иван Петров"));
        links->AddEntry(key + QStringLiteral("image_html"),
                        QStringLiteral("<a href=\"http://www.tarnlow.example/view/%1\"><img src=\"%2\"></a>")
                            .arg(i)
                            .arg(address));
    }
    return links;
}

} // namespace skellion::test
