// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>

class QSettings;

namespace outside {

// Per-user values of this application, in sections and keys (an INI file of QSettings).
// Flag 1 marks a numeric value: what is stored there but is not a whole number reads as the default.
class SettingsStore {
public:
    QVariant ReadSetting(const QString& section, const QString& key, int flag,
                         const QVariant& defaultValue) const;
    void WriteSetting(const QString& section, const QString& key, int flag, const QVariant& value);
    void RemoveSetting(const QString& section, const QString& key);
    // The widths in pixels of a list's columns, stored under the list's name; empty when none are stored
    // or what is stored is not a list of widths.
    QList<int> LoadColumnWidths(const QString& name) const;
    void SaveColumnWidths(const QString& name, const QList<int>& widths);
    // True when the last write reached the disk.
    bool Sync();

    // While a batch lives, every store on its thread works on one set of values, which reaches the disk
    // when the batch ends: a row of writes (the settings and the list position at the close) costs one
    // write of the file, each with its flushes, instead of one per value. A batch inside another one
    // leaves the writing to the outer one.
    class Batch {
    public:
        Batch();
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        std::unique_ptr<QSettings> settings_;
    };
};

} // namespace outside
