// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

namespace outside {

// The platform's number of the current user's root key.
inline constexpr quint32 HKEY_CURRENT_USER = 0x80000001u;

// Reads the current user's registry from a hive in text form; never writes it.
//
// Three forms are understood: a Wine prefix's user.reg ("WINE REGISTRY Version 2", keys relative to
// the current user, names and data with C-like escapes), a .reg export of "Windows Registry Editor
// Version 5.00" (UTF-16LE with a byte-order mark, or UTF-8) and a REGEDIT4 export (Windows-1251).
// In the exports only keys under HKEY_CURRENT_USER count. Values of every kind are read as text (see
// TypedValueText). A hive that is missing, unreadable or of no known form holds no keys.
class RegistryReader {
public:
    // The value kinds that ReadValue reports.
    static constexpr qint32 REG_SZ = 1;
    static constexpr qint32 REG_EXPAND_SZ = 2;
    static constexpr qint32 REG_BINARY = 3;
    static constexpr qint32 REG_DWORD = 4;
    static constexpr qint32 REG_MULTI_SZ = 7;
    static constexpr qint32 REG_QWORD = 11;

    // The hive of the setting "Registry"/"File" when set, else $WINEPREFIX/user.reg, else ~/.wine/user.reg.
    RegistryReader();
    explicit RegistryReader(const QString& hivePath);

    static QString DefaultHivePath();
    const QString& HivePath() const { return m_hivePath; }

    // The names of the key's string values in the hive's order; nothing when the key does not exist.
    std::optional<QStringList> EnumValues(quint32 root, const QString& keyPath);
    // The value's data as text; empty when there is no such value. kind becomes the value's kind, else 0.
    QString ReadValue(quint32 root, const QString& keyPath, const QString& valueName, qint32 flags,
                      qint32& kind);

    // The text of a value written in a typed form ("dword:0000002a", "hex(7):61,00,00,00"), and its kind.
    static bool TypedValueText(const QString& typed, QString& text, qint32& kind);

private:
    struct Key {
        QStringList names;
        QHash<QString, QString> data; // by the case-folded name
        QHash<QString, qint32> kinds;
    };

    const Key* Find(quint32 root, const QString& keyPath);
    void Load();

    QString m_hivePath;
    bool m_loaded = false;
    QHash<QString, Key> m_keys; // by the case-folded path relative to the root
};

} // namespace outside
