// SPDX-License-Identifier: GPL-3.0-or-later
#include "network/ProxySettings.h"

#include "platform/SecretStore.h"
#include "platform/SettingsStore.h"

namespace outside {

QString ProxySettings::SecretKey(const QString& section) {
    return section + QStringLiteral("/Password");
}

bool ProxySettings::Load(const QString& section, bool withPassword) {
    const SettingsStore store;
    const bool stored = store.Contains(settings::ProxyType.In(section));
    const qint32 type = store.Read(settings::ProxyType.In(section));
    Type = type >= 0 && type <= 4 ? static_cast<Kind>(type) : Kind::None;
    Host = store.Read(settings::ProxyHost.In(section)).trimmed();
    const qint32 port = store.Read(settings::ProxyPort.In(section));
    Port = port > 0 && port <= 65535 ? static_cast<quint16>(port) : 0;
    UserName = store.Read(settings::ProxyUserName.In(section));
    if (withPassword) {
        Password.clear();
        m_passwordUnread = !UserName.isEmpty() && SecretStore::Read(SecretKey(section), Password) ==
                                                      SecretStore::Result::Unavailable;
    }
    return stored;
}

bool ProxySettings::Save(const QString& section, bool withPassword) const {
    SettingsStore store;
    store.Write(settings::ProxyType.In(section), static_cast<qint32>(Type));
    store.Write(settings::ProxyHost.In(section), Host);
    store.Write(settings::ProxyPort.In(section), static_cast<qint32>(Port));
    store.Write(settings::ProxyUserName.In(section), UserName);
    bool ok = store.Sync();
    // A password that could not be read is not wiped while nobody entered another one (the keyring may
    // have been unlocked meanwhile).
    if (withPassword && !(m_passwordUnread && Password.isEmpty())) {
        if (Password.isEmpty())
            ok = SecretStore::Remove(SecretKey(section)) && ok;
        else
            ok = SecretStore::Write(SecretKey(section), Password) && ok;
    }
    return ok;
}

} // namespace outside
