// SPDX-License-Identifier: LGPL-3.0-or-later
#include "panel/SettingsPropertyBag.h"

#include <QSettings>

#include <utility>

namespace PanelControl {

// Stores each property as one QSettings key under the group and leaves falling back to the default
// to QSettings itself.
SettingsPropertyBag::SettingsPropertyBag(QSettings& Settings, QString Group)
    : m_settings(Settings)
    , m_group(std::move(Group)) {}

// Group "Form" and name "BackColor" give "Form/BackColor"; with an empty group the bare name is
// used, without a leading slash.
QString SettingsPropertyBag::Key(const QString& Name) const {
    return m_group.isEmpty() ? Name : m_group + QLatin1Char('/') + Name;
}

QVariant SettingsPropertyBag::ReadProperty(const QString& Name, const QVariant& DefaultValue) const {
    return m_settings.value(Key(Name), DefaultValue);
}

void SettingsPropertyBag::WriteProperty(const QString& Name, const QVariant& Value,
                                        const QVariant& DefaultValue) {
    if (Value == DefaultValue)
        m_settings.remove(Key(Name));
    else
        m_settings.setValue(Key(Name), Value);
}

} // namespace PanelControl
