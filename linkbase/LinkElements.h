// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "linkbase/CLink.h"

#include <QLatin1StringView>
#include <QString>

#include <array>
#include <optional>

// The fields of an entry as Links.XML holds them, for its reader and its writer.
namespace modXML {

// The element names of a Link, in the order in which they are written.
constexpr std::array<QLatin1StringView, 12> FieldNames = {
    QLatin1StringView("Location"),   QLatin1StringView("ad_link"),    QLatin1StringView("image_bb"),
    QLatin1StringView("image_bb2"),  QLatin1StringView("image_html"), QLatin1StringView("image_link"),
    QLatin1StringView("image_name"), QLatin1StringView("thumb_bb"),   QLatin1StringView("thumb_bb2"),
    QLatin1StringView("thumb_html"), QLatin1StringView("thumb_link"), QLatin1StringView("delete_link"),
};

// The plain fields in the order of FieldNames; thumb_link, a property, and the codes have none.
inline constexpr std::array<QString CLink::*, 12> PlainFields = {
    &CLink::Location,   &CLink::ad_link, nullptr, nullptr, nullptr, &CLink::image_link,
    &CLink::image_name, nullptr,         nullptr, nullptr, nullptr, &CLink::delete_link,
};
// The codes in the order of FieldNames.
inline constexpr std::array<std::optional<CLink::Code>, 12> CodeFields = {
    std::nullopt,           std::nullopt,           CLink::Code::ImageBb, CLink::Code::ImageBb2,
    CLink::Code::ImageHtml, std::nullopt,           std::nullopt,         CLink::Code::ThumbBb,
    CLink::Code::ThumbBb2,  CLink::Code::ThumbHtml, std::nullopt,         std::nullopt,
};
constexpr int ThumbLinkPosition = 10;
// The last field, which a Link holds only when it is not empty: a base without it keeps the eleven
// elements that every reader knows.
constexpr int DeleteLinkPosition = 11;

// The position in FieldNames of an element name as the file spells it (case matters), or -1.
int FieldPosition(const char* name);
// Sets the field of link at a position in FieldNames; thumb_link goes through its property.
void SetFieldAt(CLink& link, int position, QString text);

} // namespace modXML
