// SPDX-License-Identifier: GPL-3.0-or-later
#include "linkbase/LinkElements.h"

namespace modXML {

int FieldPosition(const char* name) {
    // The first letters pick the candidate: this runs for every element of the file. The names are
    // short, so that comparing them in place costs less than calling strcmp.
    const auto is = [](const char* text, const char* expected, int position) {
        for (; *expected; ++text, ++expected)
            if (*text != *expected)
                return -1;
        return *text == 0 ? position : -1;
    };
    switch (name[0]) {
    case 'L':
        return is(name, "Location", 0);
    case 'a':
        return is(name, "ad_link", 1);
    case 'd':
        return is(name, "delete_link", DeleteLinkPosition);
    case 'i':
    case 't': {
        const bool image = name[0] == 'i';
        const char* rest = name + 1;
        for (const char* expected = image ? "mage_" : "humb_"; *expected; ++rest, ++expected)
            if (*rest != *expected)
                return -1;
        const int first = image ? 2 : 7;
        switch (rest[0]) {
        case 'b':
            return rest[1] == 'b' && rest[2] == 0 ? first : is(rest, "bb2", first + 1);
        case 'h':
            return is(rest, "html", first + 2);
        case 'l':
            return is(rest, "link", image ? 5 : ThumbLinkPosition);
        case 'n':
            return image ? is(rest, "name", 6) : -1;
        default:
            return -1;
        }
    }
    default:
        return -1;
    }
}

void SetFieldAt(CLink& link, int position, QString text) {
    const auto at = static_cast<size_t>(position);
    if (position == ThumbLinkPosition)
        link.set_thumb_link(text);
    else if (const std::optional<CLink::Code> code = CodeFields[at])
        link.SetCodeText(*code, std::move(text));
    else
        link.*PlainFields[at] = std::move(text);
}

} // namespace modXML
