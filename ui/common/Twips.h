// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The windows keep their sizes and positions as they were laid out, in twips: 15 make one pixel.
constexpr int Px(int twips) {
    return twips / 15;
}
