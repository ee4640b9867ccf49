// SPDX-License-Identifier: GPL-3.0-or-later
#include "network/SetCookieLines.h"

namespace outside {

QList<SetCookieLine> SetCookieLines(const QByteArray& headers) {
    QList<SetCookieLine> lines;
    bool inSetCookie = false;
    for (const QByteArray& raw : headers.split('\n')) {
        const QByteArray line = raw.trimmed();
        const qsizetype colon = line.indexOf(':');
        const qsizetype equals = line.indexOf('=');
        SetCookieLine entry{raw, SetCookieLine::Kind::Other, QByteArray()};
        if (colon > 0 && (equals < 0 || colon < equals)) {
            inSetCookie = line.left(colon).trimmed().compare("Set-Cookie", Qt::CaseInsensitive) == 0;
            if (inSetCookie) {
                entry.kind = SetCookieLine::Kind::SetCookie;
                entry.value = line.mid(colon + 1);
            }
        } else if (inSetCookie) {
            entry.kind = SetCookieLine::Kind::Continued;
            entry.value = line;
        }
        lines.append(entry);
    }
    return lines;
}

} // namespace outside
