// SPDX-License-Identifier: LGPL-3.0-or-later
#include "panel/PropertyError.h"

namespace PanelControl {

PropertyError::PropertyError(const char* What, int Number)
    : std::invalid_argument(What)
    , m_number(Number) {}

// Out of line, so that the type's identity lives in the library and a consumer catches it.
PropertyError::~PropertyError() = default;

} // namespace PanelControl
