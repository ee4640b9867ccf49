// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Result.h"

#include "platform/SystemErrorText.h"

namespace outside {

Result Result::SystemFailure(QString text, int code) {
    return Failure(std::move(text), SystemErrorText(code));
}

} // namespace outside
