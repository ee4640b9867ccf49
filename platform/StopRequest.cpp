// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/StopRequest.h"

namespace outside {

void StopRequest::Request() {
    if (Requested_)
        return;
    Requested_ = true;
    Q_EMIT requested();
}

} // namespace outside
