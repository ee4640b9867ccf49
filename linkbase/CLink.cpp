#include "linkbase/CLink.h"

QString CLink::thumb_link() const {
    return thumb_link_.isEmpty() ? image_link : thumb_link_;
}

void CLink::set_thumb_link(const QString& value) {
    thumb_link_ = value;
}

namespace {

// The plain fields are public, so one lookup serves the const and the non-const entry.
template <typename Link> auto PlainField(Link& link, QAnyStringView name) -> decltype(&link.ad_link) {
    const auto is = [name](const char* candidate) {
        return QAnyStringView::compare(name, QLatin1StringView(candidate), Qt::CaseInsensitive) == 0;
    };
    // The length picks the few candidates before any comparison: this runs for every field read.
    switch (name.size()) {
    case 7:
        if (is("ad_link"))
            return &link.ad_link;
        break;
    case 8:
        if (is("image_bb"))
            return &link.image_bb;
        if (is("thumb_bb"))
            return &link.thumb_bb;
        if (is("Location"))
            return &link.Location;
        break;
    case 9:
        if (is("image_bb2"))
            return &link.image_bb2;
        if (is("thumb_bb2"))
            return &link.thumb_bb2;
        break;
    case 10:
        if (is("image_html"))
            return &link.image_html;
        if (is("image_link"))
            return &link.image_link;
        if (is("image_name"))
            return &link.image_name;
        if (is("thumb_html"))
            return &link.thumb_html;
        break;
    default:
        break;
    }
    return nullptr;
}

} // namespace

bool CLink::SetField(QAnyStringView name, const QString& text) {
    if (QString* field = PlainField(*this, name)) {
        *field = text;
        return true;
    }
    if (QAnyStringView::compare(name, QLatin1StringView("thumb_link"), Qt::CaseInsensitive) == 0) {
        set_thumb_link(text);
        return true;
    }
    return false;
}

QString CLink::Field(QAnyStringView name) const {
    if (const QString* field = PlainField(*this, name))
        return *field;
    if (QAnyStringView::compare(name, QLatin1StringView("thumb_link"), Qt::CaseInsensitive) == 0)
        return thumb_link();
    return QString();
}
