// SPDX-License-Identifier: LGPL-3.0-or-later
#include "panel/SystemColor.h"

#include <array>

namespace PanelControl {

namespace {

struct SystemColorRole {
    QPalette::ColorGroup Group;
    QPalette::ColorRole Role;
};

// QPalette::NoRole stands for a colour the desktop has no role for: it paints black.
constexpr std::array<SystemColorRole, 31> SystemColors{{
    {QPalette::Active, QPalette::Button},            // 0 scroll bar
    {QPalette::Active, QPalette::Window},            // 1 desktop
    {QPalette::Active, QPalette::Highlight},         // 2 active caption
    {QPalette::Inactive, QPalette::Highlight},       // 3 inactive caption
    {QPalette::Active, QPalette::Window},            // 4 menu
    {QPalette::Active, QPalette::Base},              // 5 window
    {QPalette::Active, QPalette::WindowText},        // 6 window frame
    {QPalette::Active, QPalette::WindowText},        // 7 menu text
    {QPalette::Active, QPalette::Text},              // 8 window text
    {QPalette::Active, QPalette::HighlightedText},   // 9 caption text
    {QPalette::Active, QPalette::Button},            // 10 active border
    {QPalette::Active, QPalette::Button},            // 11 inactive border
    {QPalette::Active, QPalette::Dark},              // 12 application workspace
    {QPalette::Active, QPalette::Highlight},         // 13 highlight
    {QPalette::Active, QPalette::HighlightedText},   // 14 highlighted text
    {QPalette::Active, QPalette::Button},            // 15 button face
    {QPalette::Active, QPalette::Dark},              // 16 button shadow
    {QPalette::Disabled, QPalette::Text},            // 17 grey text
    {QPalette::Active, QPalette::ButtonText},        // 18 button text
    {QPalette::Inactive, QPalette::HighlightedText}, // 19 inactive caption text
    {QPalette::Active, QPalette::Light},             // 20 3D highlight
    {QPalette::Active, QPalette::Shadow},            // 21 3D dark shadow
    {QPalette::Active, QPalette::Midlight},          // 22 3D light
    {QPalette::Active, QPalette::ToolTipText},       // 23 tooltip text
    {QPalette::Active, QPalette::ToolTipBase},       // 24 tooltip background
    {QPalette::Active, QPalette::NoRole},            // 25 unused
    {QPalette::Active, QPalette::Link},              // 26 hot-tracked item
    {QPalette::Active, QPalette::Highlight},         // 27 active caption gradient
    {QPalette::Inactive, QPalette::Highlight},       // 28 inactive caption gradient
    {QPalette::Active, QPalette::Highlight},         // 29 menu highlight
    {QPalette::Active, QPalette::Window},            // 30 menu bar
}};

} // namespace

QColor SystemColor(int Index, const QPalette& Palette) {
    if (Index < 0 || Index >= static_cast<int>(SystemColors.size()))
        return Qt::black;
    const SystemColorRole& entry = SystemColors[static_cast<std::size_t>(Index)];
    if (entry.Role == QPalette::NoRole)
        return Qt::black;
    return Palette.color(entry.Group, entry.Role);
}

bool IsColorValue(quint32 Colour) {
    if (Colour & 0x80000000u)
        return (Colour & 0x7FFFFFFFu) < SystemColors.size();
    return (Colour & 0xFF000000u) == 0;
}

QColor TranslateColor(quint32 Colour, const QPalette& Palette) {
    if (Colour & 0x80000000u)
        return SystemColor(static_cast<int>(Colour & 0xFFu), Palette);
    return QColor(static_cast<int>(Colour & 0xFFu), static_cast<int>((Colour >> 8) & 0xFFu),
                  static_cast<int>((Colour >> 16) & 0xFFu));
}

} // namespace PanelControl
