// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/SettingsInput.h"

#include "platform/SettingsStore.h"
#include "platform/SettingsTable.h"
#include "state/ProgramState.h"
#include "upload/modTarnlowUpload.h"

#include <QLocale>
#include <QRegularExpression>
#include <QUrl>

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

namespace {

// A name or an address with an optional port, and nothing else (no scheme, path, login or blank).
bool IsHostName(const QString& text) {
    if (text.isEmpty())
        return true;
    const QUrl url(QStringLiteral("http://") + text, QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty() && url.path().isEmpty() && !url.hasQuery() &&
           !url.hasFragment() && url.userInfo().isEmpty() && !text.contains(QLatin1Char(' '));
}

void Store(const outside::Setting<QString>& setting, const QString& text, const QString& now) {
    if (text.isEmpty())
        outside::SettingsStore().Remove(setting);
    else if (text != now)
        outside::SettingsStore().Write(setting, text);
}

} // namespace

TarnlowAddresses ReadTarnlowAddresses() {
    return {modTarnlowUpload::MainHost(), modTarnlowUpload::AccountHost(), modTarnlowUpload::Domain(),
            modTarnlowUpload::Scheme() == u"https"};
}

TarnlowBox SaveTarnlowAddresses(const TarnlowAddresses& addresses) {
    const TarnlowAddresses typed{addresses.MainHost.trimmed(), addresses.AccountHost.trimmed(),
                                 addresses.Domain.trimmed(), addresses.Https};
    if (!IsHostName(typed.MainHost))
        return TarnlowBox::MainHost;
    if (!IsHostName(typed.AccountHost))
        return TarnlowBox::AccountHost;
    if (!IsHostName(typed.Domain))
        return TarnlowBox::Domain;
    const TarnlowAddresses now = ReadTarnlowAddresses();
    Store(outside::settings::MainHost, typed.MainHost, now.MainHost);
    Store(outside::settings::AccountHost, typed.AccountHost, now.AccountHost);
    Store(outside::settings::Domain, typed.Domain, now.Domain);
    if (typed.Https != now.Https)
        outside::SettingsStore().Write(outside::settings::TarnlowScheme,
                                       typed.Https ? QStringLiteral("https") : QStringLiteral("http"));
    return TarnlowBox::None;
}

} // namespace SettingsInput
