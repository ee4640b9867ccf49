// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

class CLinks;

namespace modMain {

// The upload history that the host's two browser toolbars keep in the current user's registry, read
// into a temporary collection: one entry per record, keyed by the lower-cased record key ("gecko_" in
// front for the second toolbar), records of the first toolbar first, every Location the current user's
// full name. nullptr when neither toolbar's key holds a value.
std::shared_ptr<CLinks> ReadToolbarHistory();

} // namespace modMain
