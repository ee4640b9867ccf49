#include "linkbase/CLink.h"

#include <string>

namespace {

constexpr qsizetype LongestName = 10;

bool IsAscii(QStringView text) {
    unsigned high = 0; // branch-free: names are looked at for every field that is read
    for (const QChar c : text)
        high |= c.unicode() & 0xFF80u;
    return high == 0;
}

// The name lower-cased as QString::toLower does it, in buffer; empty when it cannot be a field name.
// Field names are ASCII, and names are compared for every field that is read: no allocation here.
QStringView Lowered(QStringView name, char16_t (&buffer)[LongestName], QString& spill) {
    if (!IsAscii(name)) {
        spill = name.toString().toLower();
        name = spill;
        if (!IsAscii(name))
            return {};
    }
    if (name.size() > LongestName)
        return {};
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        buffer[i] = c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
    }
    return QStringView(buffer, name.size());
}

// A lowered name against a field name; inline, for it runs for every field that is read.
template <size_t N> bool Is(QStringView lower, const char16_t (&name)[N]) {
    return lower.size() == qsizetype(N - 1) &&
           std::char_traits<char16_t>::compare(reinterpret_cast<const char16_t*>(lower.data()), name,
                                               N - 1) == 0;
}

// The plain fields are public, so one lookup serves the const and the non-const entry.
template <typename Link> auto PlainField(Link& link, QStringView lower) -> decltype(&link.ad_link) {
    // The length picks the few candidates before any comparison.
    switch (lower.size()) {
    case 7:
        if (Is(lower, u"ad_link"))
            return &link.ad_link;
        break;
    case 8:
        if (Is(lower, u"image_bb"))
            return &link.image_bb;
        if (Is(lower, u"thumb_bb"))
            return &link.thumb_bb;
        if (Is(lower, u"location"))
            return &link.Location;
        break;
    case 9:
        if (Is(lower, u"image_bb2"))
            return &link.image_bb2;
        if (Is(lower, u"thumb_bb2"))
            return &link.thumb_bb2;
        break;
    case 10:
        if (Is(lower, u"image_link"))
            return &link.image_link;
        if (Is(lower, u"image_name"))
            return &link.image_name;
        if (Is(lower, u"image_html"))
            return &link.image_html;
        if (Is(lower, u"thumb_html"))
            return &link.thumb_html;
        break;
    default:
        break;
    }
    return nullptr;
}

} // namespace

QString CLink::thumb_link() const {
    return thumb_link_.isEmpty() ? image_link : thumb_link_;
}

void CLink::set_thumb_link(const QString& value) {
    thumb_link_ = value;
}

bool CLink::SetField(QStringView name, QString text) {
    char16_t buffer[LongestName];
    QString spill;
    const QStringView lower = Lowered(name, buffer, spill);
    if (QString* field = PlainField(*this, lower)) {
        *field = std::move(text);
        return true;
    }
    if (Is(lower, u"thumb_link")) {
        thumb_link_ = std::move(text);
        return true;
    }
    return false;
}

QString CLink::Field(QStringView name) const {
    char16_t buffer[LongestName];
    QString spill;
    const QStringView lower = Lowered(name, buffer, spill);
    if (const QString* field = PlainField(*this, lower))
        return *field;
    if (Is(lower, u"thumb_link"))
        return thumb_link();
    return QString();
}
