// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/SettingsInput.h"

#include "state/ProgramState.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace SettingsInput {

TimeoutText ReadTimeout(const QString& text, qint32& value) {
    // Made at each call: a timeout is typed a few times a year.
    const QRegularExpression number(
        QStringLiteral("^\\s*([-+\\x{2212}]?)(\\d+(?:[.,]\\d*)?|[.,]\\d+)([eE][-+]?\\d+)?\\s*$"));
    const QRegularExpressionMatch match = number.match(text);
    if (!match.hasMatch())
        return TimeoutText::NotANumber;
    QString plain = match.captured(2) + match.captured(3);
    plain.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    double parsed = QLocale::c().toDouble(plain, &ok);
    if (!ok || !std::isfinite(parsed))
        return TimeoutText::NotANumber;
    if (!match.captured(1).isEmpty() && match.captured(1) != u"+")
        parsed = -parsed;
    // The default rounding mode rounds a half to the even neighbour.
    const double whole = std::nearbyint(parsed);
    if (whole < std::numeric_limits<qint32>::min() || whole > std::numeric_limits<qint32>::max())
        return TimeoutText::NotANumber;
    if (whole <= 999)
        return TimeoutText::BelowMinimum;
    value = static_cast<qint32>(whole);
    return TimeoutText::Accepted;
}

void AcceptLogin(ProgramState& state, const QString& userName, const QString& password) {
    state.AccountLogin = userName;
    state.AccountPassword = password;
    state.LoginCookie.clear();
}

} // namespace SettingsInput
