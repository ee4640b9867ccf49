// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

class QWidget;

namespace modMain {

// Sets how far a list (or a combo box's drop-down list) scrolls sideways, in pixels. False, and nothing
// changed, for any other kind of control.
bool SetHorizontalExtent(QWidget* control, qint32 pixels);

} // namespace modMain
