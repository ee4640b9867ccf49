// SPDX-License-Identifier: LGPL-3.0-or-later
#include "panel/VariantMapPropertyBag.h"

#include <utility>

namespace PanelControl {

// Keeps properties in a map that gains an entry only for a written value unlike its default; a map
// passed in is taken as it is.
VariantMapPropertyBag::VariantMapPropertyBag(QVariantMap Values)
    : m_values(std::move(Values)) {}

QVariant VariantMapPropertyBag::ReadProperty(const QString& Name, const QVariant& DefaultValue) const {
    return m_values.value(Name, DefaultValue);
}

void VariantMapPropertyBag::WriteProperty(const QString& Name, const QVariant& Value,
                                          const QVariant& DefaultValue) {
    // Removing an absent name does nothing.
    if (Value == DefaultValue)
        m_values.remove(Name);
    else
        m_values.insert(Name, Value);
}

} // namespace PanelControl
