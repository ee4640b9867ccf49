// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QVariant>

namespace outside {

// Per-user values of this application, in sections and keys (an INI file of QSettings).
// Flag 1 marks a numeric value: what is stored there but is not a whole number reads as the default.
class SettingsStore {
public:
    QVariant ReadSetting(const QString& section, const QString& key, int flag, const QVariant& defaultValue) const;
    void WriteSetting(const QString& section, const QString& key, int flag, const QVariant& value);
    void RemoveSetting(const QString& section, const QString& key);
    // True when the last write reached the disk.
    bool Sync();
};

} // namespace outside
