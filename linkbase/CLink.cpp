// SPDX-License-Identifier: GPL-3.0-or-later
#include "linkbase/CLink.h"

#include "linkbase/FieldText.h"

#include <optional>

namespace {

// The plain fields are public, so one lookup serves the const and the non-const entry.
template <typename Link> auto PlainField(Link& link, QStringView lower) -> decltype(&link.ad_link) {
    if (lower == u"ad_link")
        return &link.ad_link;
    if (lower == u"image_link")
        return &link.image_link;
    if (lower == u"image_name")
        return &link.image_name;
    if (lower == u"location")
        return &link.Location;
    if (lower == u"delete_link")
        return &link.delete_link;
    return nullptr;
}

std::optional<CLink::Code> CodeNamed(QStringView lower) {
    using Code = CLink::Code;
    if (lower == u"image_bb")
        return Code::ImageBb;
    if (lower == u"image_bb2")
        return Code::ImageBb2;
    if (lower == u"image_html")
        return Code::ImageHtml;
    if (lower == u"thumb_bb")
        return Code::ThumbBb;
    if (lower == u"thumb_bb2")
        return Code::ThumbBb2;
    if (lower == u"thumb_html")
        return Code::ThumbHtml;
    return std::nullopt;
}

} // namespace

CLink::CLink(const CLink& other)
    : ad_link(other.ad_link)
    , image_link(other.image_link)
    , image_name(other.image_name)
    , Location(other.Location)
    , delete_link(other.delete_link)
    , thumb_link_(other.thumb_link_)
    , codes_(other.codes_ ? std::make_unique<Codes>(*other.codes_) : nullptr) {}

CLink& CLink::operator=(const CLink& other) {
    if (this != &other)
        *this = CLink(other);
    return *this;
}

void CLink::SetCodeText(Code which, QString text) {
    if (!codes_) {
        if (text.isEmpty())
            return;
        codes_ = std::make_unique<Codes>();
    }
    (*codes_)[static_cast<size_t>(which)] = std::move(text);
}

QString CLink::thumb_link() const {
    // The fallback is worked out at each call, so while nothing is stored a later change of
    // image_link shows here too.
    return thumb_link_.isEmpty() ? image_link : thumb_link_;
}

void CLink::set_thumb_link(const QString& value) {
    thumb_link_ = value;
}

bool CLink::SetField(QStringView name, QString text) {
    QString storage;
    const QStringView lower = Lowered(name, storage);
    if (QString* field = PlainField(*this, lower)) {
        *field = std::move(text);
        return true;
    }
    if (const std::optional<Code> code = CodeNamed(lower)) {
        SetCodeText(*code, std::move(text));
        return true;
    }
    if (lower == u"thumb_link") {
        thumb_link_ = std::move(text);
        return true;
    }
    return false;
}

QString CLink::Field(QStringView name) const {
    QString storage;
    const QStringView lower = Lowered(name, storage);
    if (const QString* field = PlainField(*this, lower))
        return *field;
    if (const std::optional<Code> code = CodeNamed(lower))
        return StoredCode(*code);
    if (lower == u"thumb_link")
        return thumb_link();
    return QString();
}
