// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include "dravel_export.h"

#include <stdexcept>

namespace PanelControl {

// Raised by a property setter for a value it does not accept; the property keeps its value.
class DRAVEL_EXPORT PropertyError : public std::invalid_argument {
public:
    // 380 is the platform's "invalid property value".
    static constexpr int InvalidPropertyValue = 380;

    explicit PropertyError(const char* What, int Number = InvalidPropertyValue);
    ~PropertyError() override;

    int number() const noexcept { return m_number; }

private:
    int m_number;
};

} // namespace PanelControl
