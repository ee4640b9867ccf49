// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/SettingsTable.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>

class QSettings;

namespace outside {

// Per-user values of this application, in sections and keys (an INI file of QSettings). The program
// reads and writes them through the entries of SettingsTable.h; ReadSetting and WriteSetting reach a
// key by its names, as a file written by hand does.
class SettingsStore {
public:
    qint32 Read(const Setting<qint32>& setting) const;
    QString Read(const Setting<QString>& setting) const;
    // A stored text that is not a list of widths reads as the default widths.
    QList<int> Read(const Setting<QList<int>>& setting) const;
    void Write(const Setting<qint32>& setting, qint32 value);
    void Write(const Setting<QString>& setting, const QString& value);
    void Write(const Setting<QList<int>>& setting, const QList<int>& widths);
    // True when the file holds the key, whatever its value.
    template <typename T> bool Contains(const Setting<T>& setting) const {
        return Holds(setting.section, setting.key);
    }
    template <typename T> void Remove(const Setting<T>& setting) { Erase(setting.section, setting.key); }

    // Flag 1 marks a numeric value: what is stored there but is not a whole number reads as the default.
    QVariant ReadSetting(const QString& section, const QString& key, int flag,
                         const QVariant& defaultValue) const;
    void WriteSetting(const QString& section, const QString& key, int flag, const QVariant& value);
    void RemoveSetting(const QString& section, const QString& key);
    // True when the last write reached the disk.
    bool Sync();

    // While a batch lives, the store works on one set of values, which reaches the disk when the batch
    // ends: a row of writes (the settings and the list position at the close) costs one write of the
    // file, each with its flushes, instead of one per value. A batch inside another one of the same
    // store leaves the writing to the outer one.
    class Batch {
    public:
        explicit Batch(SettingsStore& store);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        SettingsStore& store_;
        std::unique_ptr<QSettings> settings_;
    };

private:
    // Runs use on the batch's values, or else on values opened for it alone (written when it returns).
    template <typename Use> auto WithSettings(Use use) const;
    QVariant Stored(QAnyStringView section, QAnyStringView key) const;
    void Store(QAnyStringView section, QAnyStringView key, const QVariant& value);
    bool Holds(QAnyStringView section, QAnyStringView key) const;
    void Erase(QAnyStringView section, QAnyStringView key);

    QSettings* batch_ = nullptr;
};

} // namespace outside
