// SPDX-License-Identifier: GPL-3.0-or-later
#include "linkbase/CLink.h"

#include "linkbase/FieldText.h"

namespace {

// The plain fields are public, so one lookup serves the const and the non-const entry.
template <typename Link> auto PlainField(Link& link, QStringView lower) -> decltype(&link.ad_link) {
    if (lower == u"ad_link")
        return &link.ad_link;
    if (lower == u"image_bb")
        return &link.image_bb;
    if (lower == u"image_bb2")
        return &link.image_bb2;
    if (lower == u"image_html")
        return &link.image_html;
    if (lower == u"image_link")
        return &link.image_link;
    if (lower == u"image_name")
        return &link.image_name;
    if (lower == u"thumb_bb")
        return &link.thumb_bb;
    if (lower == u"thumb_bb2")
        return &link.thumb_bb2;
    if (lower == u"thumb_html")
        return &link.thumb_html;
    if (lower == u"location")
        return &link.Location;
    if (lower == u"delete_link")
        return &link.delete_link;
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
    QString storage;
    const QStringView lower = Lowered(name, storage);
    if (QString* field = PlainField(*this, lower)) {
        *field = std::move(text);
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
    if (lower == u"thumb_link")
        return thumb_link();
    return QString();
}
