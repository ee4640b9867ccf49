// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>

namespace outside {

// A line of a header block as its cookies are read: a line of a name and a colon starts a header; any
// other line after a Set-Cookie line carries further cookies of it (repeated Set-Cookie values joined
// with a line feed).
struct SetCookieLine {
    enum class Kind { Other, SetCookie, Continued };
    QByteArray raw; // as in the text, without its line feed
    Kind kind = Kind::Other;
    QByteArray value; // of a Set-Cookie line what follows the colon; of a continued line the line, trimmed
};

// Every line of headers, split at line feeds.
QList<SetCookieLine> SetCookieLines(const QByteArray& headers);

} // namespace outside
