// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Where the elements of a Links file begin and end, found from its markup alone, so that the file can
// be parsed a portion of whole Link elements at a time. The scans understand a prolog of the
// declaration, comments and processing instructions, then the document element holding elements, text,
// comments, processing instructions and CDATA sections, at any depth. Anything else (a document type
// declaration, say) is Unusual, and such a file is parsed whole.

#include <cstddef>
#include <cstdint>

namespace LinksMarkup {

enum class Found {
    Yes,      // what was looked for is in the text
    NeedMore, // the text ends before it
    Unusual,  // the text holds what the scan does not follow
};

// The start of the document element, which must be named Links.
struct Head {
    Found found = Found::NeedMore;
    size_t end = 0; // the first byte after its start tag
};
Head FindHead(const char* text, size_t size);

// The children of the document element, from text, which starts between two of them.
struct Children {
    // Yes: the document element's end tag is at rootEnd. NeedMore: the text ends inside it, and the
    // children up to cut are whole.
    Found found = Found::NeedMore;
    size_t cut = 0;     // the end of the last whole child (and the text after it, up to a tag)
    size_t rootEnd = 0; // with Yes, where the end tag of the document element starts
    int32_t links = 0;  // how many Link elements begin before cut (before rootEnd with Yes)
};
Children ScanChildren(const char* text, size_t size);

} // namespace LinksMarkup
