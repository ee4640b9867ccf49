// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Result.h"

#include <cstring>

namespace outside {

Result Result::SystemFailure(QString text, int code) {
    return Failure(std::move(text), code ? QString::fromLocal8Bit(std::strerror(code)) : QString());
}

} // namespace outside
