// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

namespace outside {

// The size of a loaded picture, in pixels.
class ImageSize {
public:
    qint32 Width = 0;
    qint32 Height = 0;
};

} // namespace outside
