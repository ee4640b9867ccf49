// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include "PropertyBag.h"
#include "dravel_export.h"

#include <QVariantMap>

namespace PanelControl {

// A property bag held in memory.
class DRAVEL_EXPORT VariantMapPropertyBag : public PropertyBag {
public:
    // Starts empty, so a read returns the caller's default until something is written.
    VariantMapPropertyBag() = default;
    explicit VariantMapPropertyBag(QVariantMap Values);

    QVariant ReadProperty(const QString& Name, const QVariant& DefaultValue) const override;
    void WriteProperty(const QString& Name, const QVariant& Value, const QVariant& DefaultValue) override;

    // The reference shows later writes and is valid only while the bag lives. Iteration runs in
    // ascending key order.
    const QVariantMap& Values() const { return m_values; }

private:
    QVariantMap m_values;
};

} // namespace PanelControl
