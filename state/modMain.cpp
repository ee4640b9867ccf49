// SPDX-License-Identifier: GPL-3.0-or-later
#include "state/modMain.h"

#include "platform/SupportLibrary.h"

#include <QUrl>

namespace modMain {

QString CacheFileName(const QString& address) {
    QString name = address;
    for (const QChar c : {QLatin1Char(':'), QLatin1Char('/'), QLatin1Char('\\'), QLatin1Char('|')})
        name.replace(c, QLatin1Char('~'));
    return name;
}

namespace {

bool IsAsciiLetter(QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

// A scheme of two or more characters, a colon and something after it. One letter before the colon
// is a drive letter, not a scheme.
bool HasUrlScheme(const QString& text) {
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon < 2 || colon + 1 >= text.size() || !IsAsciiLetter(text.at(0)))
        return false;
    for (qsizetype i = 1; i < colon; ++i) {
        const QChar c = text.at(i);
        if (!IsAsciiLetter(c) && !(c >= QLatin1Char('0') && c <= QLatin1Char('9')) && c != QLatin1Char('+') &&
            c != QLatin1Char('-') && c != QLatin1Char('.'))
            return false;
    }
    return true;
}

} // namespace

bool IsURL(const QString& text) {
    if (!HasUrlScheme(text))
        return false;
    return text.left(7).toLower() != QLatin1String("file://");
}

bool IsWebAddress(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

} // namespace modMain
