// SPDX-License-Identifier: LGPL-3.0-or-later
#include "panel/PropertyBag.h"

namespace PanelControl {

PropertyBag::~PropertyBag() = default;

} // namespace PanelControl
