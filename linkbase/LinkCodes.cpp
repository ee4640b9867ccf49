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

namespace {

// A backslash before "[", "]" and a backslash itself keeps the text from ending or opening a bracket.
QString MarkdownText(const QString& text) {
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'[' || c == u']' || c == u'\\')
            escaped += u'\\';
        escaped += c;
    }
    return escaped;
}

// A space or a parenthesis would end the address inside "(…)": they go percent-encoded, as an address
// may carry them anyway.
QString MarkdownAddress(const QString& address) {
    QString encoded;
    encoded.reserve(address.size());
    for (const QChar c : address) {
        if (c == u' ')
            encoded += QStringLiteral("%20");
        else if (c == u'(')
            encoded += QStringLiteral("%28");
        else if (c == u')')
            encoded += QStringLiteral("%29");
        else
            encoded += c;
    }
    return encoded;
}

} // namespace

QString LinkCodes::Markdown(const CLink& link) {
    const QString image = MarkdownAddress(link.image_link);
    const QString thumb = link.thumb_link();
    if (thumb == link.image_link)
        return QStringLiteral("![") + MarkdownText(link.image_name) + QStringLiteral("](") + image +
               QLatin1Char(')');
    return QStringLiteral("[![") + MarkdownText(link.image_name) + QStringLiteral("](") +
           MarkdownAddress(thumb) + QStringLiteral(")](") + image + QLatin1Char(')');
}

// Index 0 of 5 with item "a.jpg" gives "Skellion - [1/5: a.jpg]"; index is not checked against
// count.
QString LinkCodes::Caption(qint32 index, qint32 count, const QString& item) {
    return QStringLiteral("Skellion - [") + QString::number(index + 1) + QLatin1Char('/') +
           QString::number(count) + QStringLiteral(": ") + item + QLatin1Char(']');
}
