// SPDX-License-Identifier: GPL-3.0-or-later
#include "network/ProxySettings.h"

#include "platform/SecretStore.h"
#include "platform/SettingsStore.h"

namespace outside {

QString ProxySettings::SecretKey(const QString& section) {
    return section + QStringLiteral("/Password");
}

bool ProxySettings::Load(const QString& section, bool withPassword) {
    SettingsStore store;
    const QString unset = QStringLiteral("\x01");
    const bool stored = store.ReadSetting(section, QStringLiteral("Type"), 0, unset).toString() != unset;
    const qint32 type = store.ReadSetting(section, QStringLiteral("Type"), 1, 0).toInt();
    Type = type >= 0 && type <= 4 ? static_cast<Kind>(type) : Kind::None;
    Host = store.ReadSetting(section, QStringLiteral("Host"), 0, QString()).toString().trimmed();
    const qint32 port = store.ReadSetting(section, QStringLiteral("Port"), 1, 0).toInt();
    Port = port > 0 && port <= 65535 ? static_cast<quint16>(port) : 0;
    UserName = store.ReadSetting(section, QStringLiteral("UserName"), 0, QString()).toString();
    if (withPassword) {
        Password.clear();
        m_passwordUnread = !UserName.isEmpty() && SecretStore::Read(SecretKey(section), Password) ==
                                                      SecretStore::Result::Unavailable;
    }
    return stored;
}

bool ProxySettings::Save(const QString& section, bool withPassword) const {
    SettingsStore store;
    store.WriteSetting(section, QStringLiteral("Type"), 1, static_cast<qint32>(Type));
    store.WriteSetting(section, QStringLiteral("Host"), 0, Host);
    store.WriteSetting(section, QStringLiteral("Port"), 1, static_cast<qint32>(Port));
    store.WriteSetting(section, QStringLiteral("UserName"), 0, UserName);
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
