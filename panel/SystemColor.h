// SPDX-License-Identifier: LGPL-3.0-or-later
#pragma once

#include "dravel_export.h"

#include <QColor>
#include <QPalette>

namespace PanelControl {

// A colour value is 32 bits: 0x00BBGGRR for an RGB colour, or the top bit set and a system colour
// index in the low byte (0x8000000F is index 15, the button face). System colours are resolved from
// the palette when painting, so a panel follows the desktop's theme:
//   0 scroll bar, 10/11 active/inactive border, 15 button face .... Button
//   1 desktop, 4 menu, 30 menu bar ................................ Window
//   5 window ........... Base           8 window text .............. Text
//   6 window frame ..... WindowText     7 menu text ................ WindowText
//   2/27 active caption, 13 highlight, 29 menu highlight ........... Highlight
//   9 caption text, 14 highlighted text ............................ HighlightedText
//   3/28 inactive caption, 19 its text ... Inactive Highlight / Inactive HighlightedText
//   12 application workspace, 16 button shadow .... Dark     17 grey text .... Disabled Text
//   18 button text ..... ButtonText     20 3D highlight ............ Light
//   21 3D dark shadow .. Shadow         22 3D light ................ Midlight
//   23 tooltip text .... ToolTipText    24 tooltip background ...... ToolTipBase
//   26 hot-tracked item  Link           25 and indexes above 30 .... black (no such colour)
DRAVEL_EXPORT QColor SystemColor(int Index, const QPalette& Palette);

// An RGB colour (0x00BBGGRR) or a system colour of the table above (0x80000000 to 0x8000001E).
DRAVEL_EXPORT bool IsColorValue(quint32 Colour);

// The colour that a colour value paints with.
DRAVEL_EXPORT QColor TranslateColor(quint32 Colour, const QPalette& Palette);

} // namespace PanelControl
