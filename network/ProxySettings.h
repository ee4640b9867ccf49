// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

namespace outside {

// The program's proxy: host, port and user name in the settings, the password only in the
// Secret Service (never in the settings file).
class ProxySettings {
public:
    // System: the environment's http_proxy, https_proxy, all_proxy and no_proxy. Https: an HTTP proxy
    // reached over TLS. Socks5: the proxy resolves the host names.
    enum class Kind : qint32 { None = 0, System = 1, Http = 2, Socks5 = 3, Https = 4 };

    Kind Type = Kind::None;
    QString Host;
    quint16 Port = 0;
    QString UserName;
    QString Password;

    // withPassword: also read (Load) or store (Save) the password in the Secret Service.
    // Load answers false when nothing was stored under the section; the fields keep their defaults then.
    bool Load(const QString& section, bool withPassword);
    // False when the settings or the password could not be stored.
    bool Save(const QString& section, bool withPassword) const;

private:
    static QString SecretKey(const QString& section);

    // Load found the Secret Service unable to give the stored password.
    bool m_passwordUnread = false;
};

} // namespace outside
