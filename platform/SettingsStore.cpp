// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SettingsStore.h"

#include <QCoreApplication>
#include <QSettings>
#include <QStringList>

#include <optional>

namespace outside {

namespace {
std::unique_ptr<QSettings> Open() {
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                       QCoreApplication::organizationName(),
                                       QCoreApplication::applicationName());
}

QString Path(QAnyStringView section, QAnyStringView key) {
    return section.toString() + QLatin1Char('/') + key.toString();
}

// Nothing when what is stored is not a 32-bit whole number.
std::optional<qint32> WholeNumber(const QVariant& stored) {
    bool ok = false;
    const qlonglong number = stored.toString().trimmed().toLongLong(&ok);
    if (!ok || number < INT32_MIN || number > INT32_MAX)
        return std::nullopt;
    return static_cast<qint32>(number);
}

// Empty when the text is not a list of widths.
QList<int> Widths(const QString& stored) {
    QList<int> widths;
    if (stored.isEmpty())
        return widths;
    for (const QString& item : stored.split(QLatin1Char(','))) {
        bool ok = false;
        const int width = item.trimmed().toInt(&ok);
        if (!ok || width < 0 || width > 100000)
            return {};
        widths << width;
    }
    return widths;
}
} // namespace

template <typename Use> auto SettingsStore::WithSettings(Use use) const {
    if (batch_)
        return use(*batch_);
    const std::unique_ptr<QSettings> settings = Open();
    return use(*settings);
}

QVariant SettingsStore::Stored(QAnyStringView section, QAnyStringView key) const {
    return WithSettings([&](QSettings& settings) { return settings.value(Path(section, key)); });
}

void SettingsStore::Store(QAnyStringView section, QAnyStringView key, const QVariant& value) {
    WithSettings([&](QSettings& settings) { settings.setValue(Path(section, key), value); });
}

qint32 SettingsStore::Read(const Setting<qint32>& setting) const {
    const QVariant stored = Stored(setting.section, setting.key);
    return stored.isValid() ? WholeNumber(stored).value_or(setting.defaultValue) : setting.defaultValue;
}

QString SettingsStore::Read(const Setting<QString>& setting) const {
    const QVariant stored = Stored(setting.section, setting.key);
    return stored.isValid() ? stored.toString() : setting.defaultValue.toString();
}

QList<int> SettingsStore::Read(const Setting<QList<int>>& setting) const {
    const QList<int> widths = Widths(Stored(setting.section, setting.key).toString());
    return widths.isEmpty() ? QList<int>(setting.defaultValue.begin(), setting.defaultValue.end()) : widths;
}

void SettingsStore::Write(const Setting<qint32>& setting, qint32 value) {
    Store(setting.section, setting.key, value);
}

void SettingsStore::Write(const Setting<QString>& setting, const QString& value) {
    Store(setting.section, setting.key, value);
}

void SettingsStore::Write(const Setting<QList<int>>& setting, const QList<int>& widths) {
    QStringList items;
    for (const int width : widths)
        items << QString::number(width);
    Store(setting.section, setting.key, items.join(QLatin1Char(',')));
}

bool SettingsStore::Holds(QAnyStringView section, QAnyStringView key) const {
    return Stored(section, key).isValid();
}

void SettingsStore::Erase(QAnyStringView section, QAnyStringView key) {
    WithSettings([&](QSettings& settings) { settings.remove(Path(section, key)); });
}

QVariant SettingsStore::ReadSetting(const QString& section, const QString& key, int flag,
                                    const QVariant& defaultValue) const {
    const QVariant stored = Stored(section, key);
    if (!stored.isValid())
        return defaultValue;
    if (flag == 1) {
        const std::optional<qint32> number = WholeNumber(stored);
        return number ? QVariant(*number) : defaultValue;
    }
    return QVariant(stored.toString());
}

void SettingsStore::WriteSetting(const QString& section, const QString& key, int flag,
                                 const QVariant& value) {
    Store(section, key, flag == 1 ? QVariant(value.toInt()) : QVariant(value.toString()));
}

void SettingsStore::RemoveSetting(const QString& section, const QString& key) {
    Erase(section, key);
}

bool SettingsStore::Sync() {
    return WithSettings([](QSettings& settings) {
        settings.sync();
        return settings.status() == QSettings::NoError;
    });
}

SettingsStore::Batch::Batch(SettingsStore& store)
    : store_(store) {
    if (store_.batch_)
        return;
    settings_ = Open();
    store_.batch_ = settings_.get();
}

SettingsStore::Batch::~Batch() {
    if (!settings_)
        return;
    store_.batch_ = nullptr;
    // Writes the file.
    settings_.reset();
}

} // namespace outside
