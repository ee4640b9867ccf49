// SPDX-License-Identifier: GPL-3.0-or-later
#include "linkbase/LinksWriter.h"

#include "files/FileServices.h"
#include "linkbase/CLinks.h"
#include "linkbase/FieldText.h"
#include "linkbase/InParts.h"
#include "linkbase/LinkElements.h"

#include <QStringEncoder>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

namespace modXML {

namespace {

// A growing text: appends go straight into the buffer. A large base is some hundred megabytes of
// short pieces.
class TextBuffer {
public:
    // Room for size more bytes at End().
    void Reserve(size_t size) {
        if (size > static_cast<size_t>(bytes_.size() - used_))
            bytes_.resize(
                std::max<qsizetype>(2 * bytes_.size(), used_ + static_cast<qsizetype>(size) + 65536));
    }
    char* End() { return bytes_.data() + used_; }
    void Grow(char* end) { used_ = end - bytes_.data(); }
    void Append(const char* data, size_t size) {
        Reserve(size);
        std::memcpy(End(), data, size);
        used_ += static_cast<qsizetype>(size);
    }
    template <size_t N> void Append(const char (&text)[N]) { Append(text, N - 1); }
    void Append(QLatin1StringView text) { Append(text.data(), static_cast<size_t>(text.size())); }
    void Append(const QByteArray& text) { Append(text.constData(), static_cast<size_t>(text.size())); }
    QByteArray Take() {
        bytes_.truncate(used_);
        used_ = 0;
        return std::exchange(bytes_, QByteArray());
    }
    QByteArrayView View() const { return QByteArrayView(bytes_.constData(), used_); }
    // Empties the text and keeps the room.
    void Clear() { used_ = 0; }

private:
    QByteArray bytes_; // its size is the room; used_ bytes of it are text
    qsizetype used_ = 0;
};

// Writes entries as text.
class LinkText {
public:
    LinkText() {
        for (size_t i = 0; i < FieldNames.size(); ++i) {
            open_[i] = "\r\n    <" + QByteArray(FieldNames[i].data(), FieldNames[i].size()) + '>';
            close_[i] = "</" + QByteArray(FieldNames[i].data(), FieldNames[i].size()) + '>';
        }
    }

    void Append(const CLink& link) {
        out_.Append("\r\n  <Link>");
        // The plain fields are read where they are, without a copy that counts its owners up and down.
        const QString thumbLink = link.thumb_link();
        for (size_t i = 0; i < DeleteLinkPosition; ++i) {
            if (i == ThumbLinkPosition)
                AppendField(i, thumbLink);
            else if (const std::optional<CLink::Code> code = CodeFields[i])
                AppendField(i, link.CodeText(*code));
            else
                AppendField(i, link.*PlainFields[i]);
        }
        if (!link.delete_link.isEmpty())
            AppendField(DeleteLinkPosition, link.delete_link);
        out_.Append("\r\n  </Link>");
    }
    QByteArray Take() { return out_.Take(); }
    QByteArrayView View() const { return out_.View(); }
    void Clear() { out_.Clear(); }

private:
    void AppendField(size_t position, QStringView value) {
        out_.Append(open_[position]);
        AppendValue(value);
        out_.Append(close_[position]);
    }

    // A field's text in UTF-8, with what XML reserves escaped. A CR is written as a reference: a raw
    // one would come back as LF, since line ends are normalised on reading. The control characters
    // that XML cannot hold are left out.
    void AppendValue(QStringView value) {
        const char16_t* at = value.utf16();
        const char16_t* const end = at + value.size();
        // At most five bytes for a character: "&amp;".
        out_.Reserve(5 * static_cast<size_t>(value.size()));
        char* out = out_.End();
        // Most values are ASCII without anything to escape (addresses), or need only one of the two.
        // They are copied as ASCII while they are looked at, in one pass; what was not is written over.
        // Branch-free and in 16 bits, so that the compiler takes eight characters at a time.
        quint16 wide = 0;
        quint16 special = 0;
        const qsizetype size = value.size();
        for (qsizetype i = 0; i < size; ++i) {
            const char16_t c = at[i];
            out[i] = static_cast<char>(c);
            wide |= quint16(c >= 0x80);
            special |= quint16(c < 0x20) | quint16(c == u'&') | quint16((c | 2) == u'>');
        }
        if (!special) {
            out_.Grow(wide ? encoder_.appendToBuffer(out, value) : out + size);
            return;
        }
        while (at < end) {
            // Sixteen characters at a time while none of them needs more than a copy; otherwise those
            // before the first that does, one by one.
            if (end - at >= Chunk && CopyPlainChunk(at, out)) {
                at += Chunk;
                out += Chunk;
                continue;
            }
            while (at < end && IsPlain(*at))
                *out++ = static_cast<char>(*at++);
            if (at == end)
                break;
            if (*at >= 0x80) {
                // Up to the next ASCII character: a pair of surrogates stays together.
                const char16_t* const run = at;
                while (at < end && *at >= 0x80)
                    ++at;
                out = encoder_.appendToBuffer(out, QStringView(run, at));
                continue;
            }
            const char c = static_cast<char>(*at++);
            switch (c) {
            case '&':
                out = std::copy_n("&amp;", 5, out);
                break;
            case '<':
                out = std::copy_n("&lt;", 4, out);
                break;
            case '>':
                out = std::copy_n("&gt;", 4, out);
                break;
            case '\r':
                out = std::copy_n("&#13;", 5, out);
                break;
            default:
                // Tab and line feed are written as they are; the other control characters left out.
                if (c >= 0x20 || c == '\t' || c == '\n')
                    *out++ = c;
                break;
            }
        }
        out_.Grow(out);
    }

    static constexpr qsizetype Chunk = 16;
    // ASCII that XML takes as it is.
    static bool IsPlain(char16_t c) { return c >= 0x20 && c < 0x80 && c != u'&' && (c | 2) != u'>'; }
    // Copies Chunk characters as ASCII (out has room for them); true when that was all they needed.
    // Branch-free, so that the compiler takes them eight at a time.
    static bool CopyPlainChunk(const char16_t* at, char* out) {
        quint16 other = 0;
        for (qsizetype i = 0; i < Chunk; ++i) {
            const char16_t c = at[i];
            out[i] = static_cast<char>(c);
            other |= quint16(c >= 0x80) | quint16(c < 0x20) | quint16(c == u'&') | quint16((c | 2) == u'>');
        }
        return other == 0;
    }

    TextBuffer out_;
    // "\r\n    <name>" and "</name>" of each field.
    std::array<QByteArray, FieldNames.size()> open_;
    std::array<QByteArray, FieldNames.size()> close_;
    QStringEncoder encoder_{QStringEncoder::Utf8, QStringConverter::Flag::Stateless};
};

// Asks for the memory of an entry some steps ahead while the ones before it are written: first the
// entry, then, once it is there, the texts of its fields. The entries and texts of a large base lie
// all over the memory, and the writer would otherwise wait for each in turn.
void PrefetchLink(const CLink& link) {
    for (size_t offset = 0; offset < sizeof(CLink); offset += 64)
        __builtin_prefetch(reinterpret_cast<const char*>(&link) + offset);
}
void PrefetchTexts(const CLink& link) {
    for (QString CLink::*field : PlainFields)
        if (field != nullptr) // thumb_link, a property, and the codes
            __builtin_prefetch((link.*field).constData());
}

} // namespace

int WriteLinksFile(outside::FileReplacement& file, const CLinks& links) {
    // The text is made in rounds, a piece of about a megabyte for each part side by side, and the pieces
    // written in order: they stay in the processor's cache, and after the first round no memory is
    // touched for the first time.
    constexpr qint64 perPiece = 1024; // entries
    const qint64 count = links.Count();
    const qint64 parts = PartsFor(count, 4096);
    std::vector<LinkText> pieces(static_cast<size_t>(parts));
    if (const int error = file.Write(LinksFileHead()); error != 0)
        return error;
    for (qint64 first = 0; first < count; first += parts * perPiece) {
        const qint64 round = std::min(count - first, parts * perPiece);
        InParts(round, parts, [&](qint64 part, qint64 begin, qint64 end) {
            LinkText& text = pieces[static_cast<size_t>(part)];
            text.Clear();
            const qint64 last = first + end;
            for (qint64 i = first + begin; i < last; ++i) {
                if (i + 16 < last)
                    PrefetchLink(links.Link(static_cast<qint32>(i + 16)));
                if (i + 8 < last)
                    PrefetchTexts(links.Link(static_cast<qint32>(i + 8)));
                text.Append(links.Link(static_cast<qint32>(i)));
            }
        });
        for (const LinkText& text : pieces)
            if (const int error = file.Write(text.View()); error != 0)
                return error;
        file.StartFlush();
    }
    return file.Write(LinksFileTail());
}

QByteArray LinksFileHead() {
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Links>");
}

QByteArray LinksFileTail() {
    return QByteArrayLiteral("\r\n</Links>");
}

QByteArray LinkFileText(const CLink& link) {
    LinkText text;
    text.Append(link);
    return text.Take();
}

} // namespace modXML
