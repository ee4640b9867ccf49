// SPDX-License-Identifier: GPL-3.0-or-later
#include "linkbase/LinksWriter.h"

#include "linkbase/CLinks.h"
#include "linkbase/FieldText.h"
#include "linkbase/InParts.h"
#include "linkbase/LinkElements.h"
#include "outside/FileServices.h"

#include <QStringEncoder>

#include <algorithm>
#include <cstring>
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
    void Append(const CLink& link) {
        out_.Append("\r\n  <Link>");
        // The plain fields are read where they are, without a copy that counts its owners up and down.
        const QString thumbLink = link.thumb_link();
        for (size_t i = 0; i < FieldNames.size(); ++i) {
            out_.Append("\r\n    <");
            out_.Append(FieldNames[i]);
            out_.Append(">");
            AppendValue(i == ThumbLinkPosition ? thumbLink : link.*PlainFields[i]);
            out_.Append("</");
            out_.Append(FieldNames[i]);
            out_.Append(">");
        }
        out_.Append("\r\n  </Link>");
    }
    QByteArray Take() { return out_.Take(); }
    QByteArrayView View() const { return out_.View(); }
    void Clear() { out_.Clear(); }

private:
    // A field's text in UTF-8, with what XML reserves escaped. A CR is written as a reference: a raw
    // one would come back as LF, since line ends are normalised on reading. The control characters
    // that XML cannot hold are left out.
    void AppendValue(QStringView value) {
        const char16_t* at = value.utf16();
        const char16_t* const end = at + value.size();
        if (!HasSpecial(value)) {
            out_.Reserve(3 * static_cast<size_t>(value.size()));
            out_.Grow(encoder_.appendToBuffer(out_.End(), value));
            return;
        }
        while (at < end) {
            const char16_t* run = at;
            while (at < end && !IsSpecial(*at))
                ++at;
            if (at > run) {
                out_.Reserve(3 * static_cast<size_t>(at - run));
                out_.Grow(encoder_.appendToBuffer(out_.End(), QStringView(run, at)));
            }
            if (at == end)
                break;
            switch (*at++) {
            case u'&':
                out_.Append("&amp;");
                break;
            case u'<':
                out_.Append("&lt;");
                break;
            case u'>':
                out_.Append("&gt;");
                break;
            case u'\r':
                out_.Append("&#13;");
                break;
            default: // a control character
                break;
            }
        }
    }
    // Most values (addresses, names) need no escape. Branch-free, so that the compiler takes several
    // characters at a time.
    static bool HasSpecial(QStringView value) {
        const char16_t* const data = value.utf16();
        unsigned special = 0;
        for (qsizetype i = 0; i < value.size(); ++i) {
            const unsigned c = data[i];
            special |= unsigned(c < 0x20) | unsigned(c == u'&') | unsigned((c | 2) == u'>');
        }
        return special != 0;
    }
    static bool IsSpecial(char16_t c) {
        return c < 0x20 ? c != u'\t' && c != u'\n' : c == u'&' || c == u'<' || c == u'>';
    }

    TextBuffer out_;
    QStringEncoder encoder_{QStringEncoder::Utf8, QStringConverter::Flag::Stateless};
};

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
            for (qint64 i = first + begin; i < first + end; ++i)
                text.Append(*links.Item(static_cast<qint32>(i)));
        });
        for (const LinkText& text : pieces)
            if (const int error = file.Write(text.View()); error != 0)
                return error;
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
