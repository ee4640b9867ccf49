// SPDX-License-Identifier: GPL-3.0-or-later
#include "linkbase/XmlEncoding.h"

#include "linkbase/FieldText.h"

#include <QByteArrayView>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iconv.h>
#include <initializer_list>

namespace modXML {

namespace {

// The encoding that the declaration names, lower-cased; empty when there is no declaration or it
// names none. Only looked for in a text that starts as ASCII does.
QByteArray DeclaredEncoding(QByteArrayView bytes) {
    if (!bytes.startsWith("<?xml"))
        return {};
    // A declaration is short; a file without its end is left for the parser to refuse.
    const QByteArrayView head = bytes.first(std::min<qsizetype>(bytes.size(), 1024));
    const qsizetype end = head.indexOf("?>");
    if (end < 0)
        return {};
    const QByteArrayView declaration = head.first(end);
    qsizetype at = declaration.indexOf("encoding");
    if (at < 0)
        return {};
    at += 8;
    const auto skipSpace = [&] {
        while (at < declaration.size() && std::strchr(" \t\r\n", declaration[at]) && declaration[at] != 0)
            ++at;
    };
    skipSpace();
    if (at >= declaration.size() || declaration[at] != '=')
        return {};
    ++at;
    skipSpace();
    if (at >= declaration.size() || (declaration[at] != '"' && declaration[at] != '\''))
        return {};
    const char quote = declaration[at++];
    const qsizetype close = declaration.indexOf(quote, at);
    if (close < 0)
        return {};
    return declaration.sliced(at, close - at).toByteArray().toLower();
}

// Converts bytes in the named encoding to UTF-8; false when the encoding is unknown or the bytes are
// not of it.
bool ConvertToUtf8(QByteArray& bytes, const QByteArray& encoding) {
    const iconv_t converter = iconv_open("UTF-8", encoding.toUpper().constData());
    if (converter == reinterpret_cast<iconv_t>(static_cast<intptr_t>(-1)))
        return false;
    QByteArray out(bytes.size() + bytes.size() / 2 + 16, Qt::Uninitialized);
    char* in = bytes.data();
    size_t inLeft = static_cast<size_t>(bytes.size());
    char* to = out.data();
    size_t outLeft = static_cast<size_t>(out.size());
    bool ok = true;
    while (inLeft > 0) {
        if (iconv(converter, &in, &inLeft, &to, &outLeft) != static_cast<size_t>(-1))
            continue;
        if (errno != E2BIG) {
            ok = false;
            break;
        }
        const qsizetype used = to - out.data();
        out.resize(out.size() * 2);
        to = out.data() + used;
        outLeft = static_cast<size_t>(out.size() - used);
    }
    // Flush a stateful encoding's final shift sequence.
    if (ok && iconv(converter, nullptr, nullptr, &to, &outLeft) == static_cast<size_t>(-1))
        ok = false;
    iconv_close(converter);
    if (!ok)
        return false;
    out.truncate(to - out.data());
    bytes = std::move(out);
    return true;
}

// The length of the character reference at at, "&#" and its digits and ";", when it names a control
// character that is dropped; 0 otherwise.
qsizetype DroppedReferenceAt(const char* at, const char* end) {
    const char* p = at + 2;
    const bool hex = p < end && *p == 'x';
    if (hex)
        ++p;
    const char* const digits = p;
    unsigned value = 0;
    for (; p < end; ++p) {
        const char c = *p;
        const int digit = c >= '0' && c <= '9'          ? c - '0'
                          : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                        : -1;
        if (digit < 0)
            break;
        // Held just past every character, so that many digits cannot overflow it.
        value = std::min(value * (hex ? 16 : 10) + static_cast<unsigned>(digit), 0x110000u);
    }
    if (p == digits || p >= end || *p != ';' || !IsDroppedControl(value))
        return 0;
    return p + 1 - at;
}

// The first "&#" from from on, or end. Sixteen bytes at a time: a large file has none, or only those
// of line breaks.
const char* FindReference(const char* from, const char* end) {
    using Bytes = signed char __attribute__((vector_size(16)));
    for (; end - from > 16; from += 16) {
        Bytes here;
        Bytes next;
        std::memcpy(&here, from, sizeof here);
        std::memcpy(&next, from + 1, sizeof next);
        const Bytes found = (here == '&') & (next == '#');
        quint64 lanes[2];
        std::memcpy(lanes, &found, sizeof lanes);
        if (lanes[0] | lanes[1])
            break;
    }
    for (; end - from > 1; ++from)
        if (from[0] == '&' && from[1] == '#')
            return from;
    return end;
}

} // namespace

void DropControlReferences(QByteArray& bytes) {
    const char* const begin = bytes.constData();
    const char* const end = begin + bytes.size();
    const char* at = FindReference(begin, end);
    while (at < end && DroppedReferenceAt(at, end) == 0)
        at = FindReference(at + 2, end);
    if (at == end)
        return;

    // Rare: the file is copied without them, and what does not hold references is copied as it stands.
    QByteArray out;
    out.reserve(bytes.size());
    const QByteArrayView text(bytes);
    qsizetype i = 0;
    const auto copyThrough = [&](const char* close) {
        const qsizetype found = text.indexOf(close, i);
        const qsizetype stop = found < 0 ? text.size() : found + qsizetype(std::strlen(close));
        out.append(text.sliced(i, stop - i));
        i = stop;
    };
    while (i < text.size()) {
        const QByteArrayView rest = text.sliced(i);
        if (rest.startsWith("<![CDATA[")) {
            copyThrough("]]>");
        } else if (rest.startsWith("<!--")) {
            copyThrough("-->");
        } else if (rest.startsWith("<?")) {
            copyThrough("?>");
        } else if (rest.startsWith("&#")) {
            const qsizetype length = DroppedReferenceAt(rest.data(), rest.data() + rest.size());
            if (length == 0)
                out.append(text[i++]);
            else
                i += length;
        } else {
            out.append(text[i++]);
        }
    }
    bytes = std::move(out);
}

namespace {

// What the first bytes of a file say of its encoding.
enum class Start {
    Utf8Mark, // a UTF-8 byte-order mark
    Wide,     // UTF-16 or UTF-32, with or without a mark: pugixml recognises them from these bytes
    Plain,    // neither: the declaration says
};

Start StartOf(const QByteArray& bytes) {
    const auto starts = [&bytes](std::initializer_list<unsigned char> mark) {
        if (bytes.size() < static_cast<qsizetype>(mark.size()))
            return false;
        qsizetype i = 0;
        for (const unsigned char c : mark)
            if (static_cast<unsigned char>(bytes[i++]) != c)
                return false;
        return true;
    };
    if (starts({0xEF, 0xBB, 0xBF}))
        return Start::Utf8Mark;
    if (starts({0xFE, 0xFF}) || starts({0xFF, 0xFE}) || starts({0x00, 0x00}) || starts({0x00, 0x3C}) ||
        starts({0x3C, 0x00}))
        return Start::Wide;
    return Start::Plain;
}

bool DeclaredUtf8(const QByteArray& declared) {
    return declared.isEmpty() || declared == "utf-8" || declared == "utf8" || declared == "us-ascii" ||
           declared == "ascii";
}

} // namespace

bool ReadAsUtf8(const QByteArray& start) {
    switch (StartOf(start)) {
    case Start::Utf8Mark:
        return true;
    case Start::Wide:
        return false;
    case Start::Plain:
        break;
    }
    return DeclaredUtf8(DeclaredEncoding(start));
}

bool PrepareEncoding(QByteArray& bytes, pugi::xml_encoding& encoding) {
    switch (StartOf(bytes)) {
    case Start::Utf8Mark:
        encoding = pugi::encoding_utf8;
        return true;
    case Start::Wide:
        encoding = pugi::encoding_auto;
        return true;
    case Start::Plain:
        break;
    }
    const QByteArray declared = DeclaredEncoding(bytes);
    if (DeclaredUtf8(declared)) {
        encoding = pugi::encoding_utf8;
        return true;
    }
    if (declared == "iso-8859-1" || declared == "iso_8859-1" || declared == "iso8859-1" ||
        declared == "latin1" || declared == "latin-1" || declared == "l1") {
        encoding = pugi::encoding_latin1;
        return true;
    }
    if (declared.startsWith("utf-16") || declared.startsWith("utf-32") || declared.startsWith("ucs-")) {
        // Declared so, but written one byte per character: as pugixml would take it on its own.
        encoding = pugi::encoding_auto;
        return true;
    }
    encoding = pugi::encoding_utf8;
    return ConvertToUtf8(bytes, declared);
}

} // namespace modXML
