// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include "PropertyBag.h"
#include "dravel_export.h"

class QSettings;

namespace PanelControl {

// A property bag in one group of a QSettings store; the store must outlive the bag.
// Text-based formats hand numbers back as text: the panel converts what it reads.
class DRAVEL_EXPORT SettingsPropertyBag : public PropertyBag {
public:
    SettingsPropertyBag(QSettings& Settings, QString Group);

    QVariant ReadProperty(const QString& Name, const QVariant& DefaultValue) const override;
    void WriteProperty(const QString& Name, const QVariant& Value, const QVariant& DefaultValue) override;

private:
    QString Key(const QString& Name) const;

    QSettings& m_settings;
    QString m_group;
};

} // namespace PanelControl
