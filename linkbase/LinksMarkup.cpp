// SPDX-License-Identifier: GPL-3.0-or-later
#include "linkbase/LinksMarkup.h"

#include <algorithm>
#include <cstring>

namespace LinksMarkup {

namespace {

const char* Find(const char* from, const char* end, char c) {
    return from < end ? static_cast<const char*>(std::memchr(from, c, static_cast<size_t>(end - from)))
                      : nullptr;
}

// The first byte after the first occurrence of what at or after from, or nullptr.
const char* After(const char* from, const char* end, const char* what) {
    const size_t length = std::strlen(what);
    for (const char* at = Find(from, end, what[0]); at; at = Find(at + 1, end, what[0]))
        if (static_cast<size_t>(end - at) >= length && std::memcmp(at, what, length) == 0)
            return at + length;
    return nullptr;
}

// The '>' that ends a start tag whose name begins at from, quoted attribute values stepped over (they
// may hold '>'), or nullptr when the text ends first.
const char* TagEnd(const char* from, const char* end) {
    for (const char* at = from; at < end; ++at) {
        if (*at == '>')
            return at;
        if (*at == '"' || *at == '\'') {
            at = Find(at + 1, end, *at);
            if (!at)
                return nullptr;
        }
    }
    return nullptr;
}

// What the markup at at, which begins with "<!" or "<?" and is no element's tag, is, and the first byte
// after it: a comment, a processing instruction or a CDATA section, which hold text that may look like
// tags. A document type declaration or anything else is Unusual.
struct Markup {
    Found found = Found::NeedMore;
    const char* end = nullptr;
};
Markup SkipMarkup(const char* at, const char* end) {
    struct Kind {
        const char* opening;
        const char* closing;
    };
    static constexpr Kind kinds[] = {{"<?", "?>"}, {"<!--", "-->"}, {"<![CDATA[", "]]>"}};
    for (const Kind& kind : kinds) {
        const size_t length = std::strlen(kind.opening);
        const size_t have = std::min(length, static_cast<size_t>(end - at));
        if (std::memcmp(at, kind.opening, have) != 0)
            continue;
        if (have < length)
            return {};
        const char* const after = After(at + length, end, kind.closing);
        return after ? Markup{Found::Yes, after} : Markup{};
    }
    return {Found::Unusual, nullptr};
}

// Whether the tag name that begins at from is name, as a whole.
bool NameIs(const char* from, const char* end, const char* name) {
    const size_t length = std::strlen(name);
    if (static_cast<size_t>(end - from) <= length || std::memcmp(from, name, length) != 0)
        return false;
    const char next = from[length];
    return next == ' ' || next == '\t' || next == '\r' || next == '\n' || next == '/' || next == '>';
}

} // namespace

Head FindHead(const char* text, size_t size) {
    const char* const end = text + size;
    const char* at = text;
    for (;;) {
        at = Find(at, end, '<');
        if (!at || end - at < 4)
            return {};
        if (at[1] == '?') {
            at = After(at + 2, end, "?>");
        } else if (std::memcmp(at, "<!--", 4) == 0) {
            at = After(at + 4, end, "-->");
        } else if (at[1] == '!' || at[1] == '/') {
            return {Found::Unusual, 0};
        } else {
            const char* const close = TagEnd(at + 1, end);
            if (!close)
                return {};
            if (!NameIs(at + 1, end, "Links") || close[-1] == '/')
                return {Found::Unusual, 0};
            return {Found::Yes, static_cast<size_t>(close + 1 - text)};
        }
        if (!at)
            return {};
    }
}

Children ScanChildren(const char* text, size_t size) {
    const char* const end = text + size;
    Children scan;
    int depth = 0; // 0 between children of the document element
    int32_t links = 0;
    for (const char* at = Find(text, end, '<'); at; at = Find(at, end, '<')) {
        if (end - at < 2)
            return scan;
        if (at[1] == '/') {
            if (depth == 0) {
                scan.found = Found::Yes;
                scan.rootEnd = static_cast<size_t>(at - text);
                scan.links = links;
                return scan;
            }
            const char* const close = Find(at + 2, end, '>');
            if (!close)
                return scan;
            at = close + 1;
            --depth;
        } else if (at[1] == '!' || at[1] == '?') {
            const Markup markup = SkipMarkup(at, end);
            if (markup.found == Found::Unusual)
                return {Found::Unusual, 0, 0, 0};
            if (markup.found == Found::NeedMore)
                return scan;
            at = markup.end;
        } else {
            const char* const close = TagEnd(at + 1, end);
            if (!close)
                return scan;
            if (depth == 0 && NameIs(at + 1, end, "Link"))
                ++links;
            if (close[-1] != '/')
                ++depth;
            at = close + 1;
        }
        if (depth == 0) {
            scan.cut = static_cast<size_t>(at - text);
            scan.links = links;
        }
    }
    return scan;
}

} // namespace LinksMarkup
