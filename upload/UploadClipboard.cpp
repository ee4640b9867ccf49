// SPDX-License-Identifier: GPL-3.0-or-later
#include "upload/UploadClipboard.h"

#include "linkbase/CLink.h"
#include "linkbase/CLinks.h"
#include "linkbase/LinkCodes.h"

#include <QStringList>

#include <algorithm>

namespace UploadClipboard {

QString Line(const CLink& link, UploadCopy what) {
    const bool thumbnail = link.thumb_link() != link.image_link;
    switch (what) {
    case UploadCopy::Nothing:
        return {};
    case UploadCopy::DirectLink:
        return link.image_link;
    case UploadCopy::ForumCode: {
        const LinkCodes codes = LinkCodes::Of(link);
        return thumbnail ? codes.BBThumb : codes.BBPicture;
    }
    case UploadCopy::HtmlCode: {
        const LinkCodes codes = LinkCodes::Of(link);
        return thumbnail ? codes.HTMLThumb : codes.HTMLPicture;
    }
    case UploadCopy::Markdown:
        return LinkCodes::Markdown(link);
    }
    return {};
}

QString Text(const CLinks& links, qint32 from, UploadCopy what) {
    if (what == UploadCopy::Nothing)
        return {};
    QStringList lines;
    for (qint32 i = std::max(from, 0); i < links.Count(); ++i)
        lines << Line(*links.Item(i), what);
    return lines.join(QLatin1Char('\n'));
}

} // namespace UploadClipboard
