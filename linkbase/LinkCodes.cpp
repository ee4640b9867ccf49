// SPDX-License-Identifier: GPL-3.0-or-later
#include "linkbase/LinkCodes.h"

#include "linkbase/CLink.h"

// Joins the entry's picture address, thumbnail address and Location into ready texts by plain
// concatenation. The thumbnail address is fetched once through its property and serves three of
// them; an empty address still yields the markup around it.
LinkCodes LinkCodes::Of(const CLink& link) {
    const QString& image = link.image_link;
    const QString thumb = link.thumb_link();
    LinkCodes codes;
    codes.DirectLink = image;
    codes.ThumbLink = thumb;
    codes.BBPicture = QStringLiteral("[IMG]") + image + QStringLiteral("[/IMG]");
    codes.BBThumb =
        QStringLiteral("[URL=") + image + QStringLiteral("][IMG]") + thumb + QStringLiteral("[/IMG][/URL]");
    codes.HTMLPicture = QStringLiteral("<IMG SRC=\"") + image + QStringLiteral("\" BORDER=\"0\">");
    codes.HTMLThumb = QStringLiteral("<A HREF=\"") + image + QStringLiteral("\"><IMG SRC=\"") + thumb +
                      QStringLiteral("\" BORDER=\"0\"></A>");
    codes.Location = link.Location;
    return codes;
}

// Index 0 of 5 with item "a.jpg" gives "Skellion - [1/5: a.jpg]"; index is not checked against
// count.
QString LinkCodes::Caption(qint32 index, qint32 count, const QString& item) {
    return QStringLiteral("Skellion - [") + QString::number(index + 1) + QLatin1Char('/') +
           QString::number(count) + QStringLiteral(": ") + item + QLatin1Char(']');
}
