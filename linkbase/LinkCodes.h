// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

class CLink;

// The seven texts that the main window shows for an entry. They are generated from the entry's two
// addresses every time; the codes the service once handed out stay in the base and are never shown.
// Values are inserted as they are: nothing is escaped, encoded or trimmed.
struct LinkCodes {
    QString DirectLink;
    QString ThumbLink;
    QString BBPicture;
    QString BBThumb;
    QString HTMLPicture;
    QString HTMLThumb;
    QString Location;

    static LinkCodes Of(const CLink& link);
    // The picture in Markdown, "![name](link)", or "[![name](thumb)](link)" when the entry has a
    // thumbnail address other than its picture's; name is image_name, link image_link, thumb thumb_link().
    static QString Markdown(const CLink& link);
    // The main window's caption for the 0-based line index of a list of count lines.
    static QString Caption(qint32 index, qint32 count, const QString& item);
};
