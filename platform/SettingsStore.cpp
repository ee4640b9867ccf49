// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SettingsStore.h"

#include <QCoreApplication>
#include <QSettings>
#include <QStringList>

namespace outside {

namespace {
std::unique_ptr<QSettings> Open() {
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                       QCoreApplication::organizationName(),
                                       QCoreApplication::applicationName());
}

// The values of the batch that runs on this thread; none outside a batch.
thread_local QSettings* batchSettings = nullptr;

// Runs use on the batch's values, or else on values opened for it alone (written when it returns).
template <typename Use> auto WithSettings(Use use) {
    if (batchSettings)
        return use(*batchSettings);
    const std::unique_ptr<QSettings> settings = Open();
    return use(*settings);
}
QString Path(const QString& section, const QString& key) {
    return section + QLatin1Char('/') + key;
}
} // namespace

QVariant SettingsStore::ReadSetting(const QString& section, const QString& key, int flag,
                                    const QVariant& defaultValue) const {
    const QVariant stored =
        WithSettings([&](QSettings& settings) { return settings.value(Path(section, key)); });
    if (!stored.isValid())
        return defaultValue;
    if (flag == 1) {
        bool ok = false;
        const qlonglong number = stored.toString().trimmed().toLongLong(&ok);
        if (!ok || number < INT32_MIN || number > INT32_MAX)
            return defaultValue;
        return QVariant(static_cast<qint32>(number));
    }
    return QVariant(stored.toString());
}

void SettingsStore::WriteSetting(const QString& section, const QString& key, int flag,
                                 const QVariant& value) {
    WithSettings([&](QSettings& settings) {
        if (flag == 1)
            settings.setValue(Path(section, key), value.toInt());
        else
            settings.setValue(Path(section, key), value.toString());
    });
}

void SettingsStore::RemoveSetting(const QString& section, const QString& key) {
    WithSettings([&](QSettings& settings) { settings.remove(Path(section, key)); });
}

namespace {
const QString ColumnWidths = QStringLiteral("Column Widths");
} // namespace

QList<int> SettingsStore::LoadColumnWidths(const QString& name) const {
    QList<int> widths;
    const QString stored = ReadSetting(ColumnWidths, name, 0, QString()).toString();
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

void SettingsStore::SaveColumnWidths(const QString& name, const QList<int>& widths) {
    QStringList items;
    for (const int width : widths)
        items << QString::number(width);
    WriteSetting(ColumnWidths, name, 0, items.join(QLatin1Char(',')));
}

bool SettingsStore::Sync() {
    return WithSettings([](QSettings& settings) {
        settings.sync();
        return settings.status() == QSettings::NoError;
    });
}

SettingsStore::Batch::Batch() {
    if (batchSettings)
        return;
    settings_ = Open();
    batchSettings = settings_.get();
}

SettingsStore::Batch::~Batch() {
    if (!settings_)
        return;
    batchSettings = nullptr;
    // Writes the file.
    settings_.reset();
}

} // namespace outside
