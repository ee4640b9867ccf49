// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

namespace outside {

class HttpSessions;
class ProxySettings;

// One exchange with host ("name" or "name:port") through the proxy as given: a GET of "/" in the scheme
// that the host speaks ("http" or "https").
struct ProxyCheckResult {
    bool Connected = false;
    // In plain words: where the exchange went and what came of it, or why nothing came.
    QString Text;
};

// timeout in milliseconds. Pending window events run while it waits. sessions, when given, are those of
// the program's other requests.
ProxyCheckResult CheckProxy(const ProxySettings& proxy, const QString& scheme, const QString& host,
                            qint32 timeout, HttpSessions* sessions = nullptr);

} // namespace outside
