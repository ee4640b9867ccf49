// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include "dravel_export.h"

#include <QString>
#include <QVariant>

namespace PanelControl {

// The keyed store a host saves a panel into and restores it from.
class DRAVEL_EXPORT PropertyBag {
public:
    virtual ~PropertyBag();

    // The stored value of Name, or DefaultValue when the bag holds none.
    virtual QVariant ReadProperty(const QString& Name, const QVariant& DefaultValue) const = 0;
    // Keeps Value under Name only when it differs from DefaultValue; an equal value drops the key,
    // so that a bag written again holds no stale entry.
    virtual void WriteProperty(const QString& Name, const QVariant& Value, const QVariant& DefaultValue) = 0;

protected:
    PropertyBag() = default;
    PropertyBag(const PropertyBag&) = default;
    PropertyBag& operator=(const PropertyBag&) = default;
};

} // namespace PanelControl
