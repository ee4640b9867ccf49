// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The support operations that act on windows.

class QFont;
class QLineEdit;
class QMainWindow;
class QWidget;

namespace outside {

// Centres the window on the available area of its screen; false when there is no screen.
bool qsCenterFormEx(QWidget* window);
// With flag true, moves the top-level menu at the 0-based position of the window's menu bar to the
// bar's right end; with flag false, puts every menu moved there back at the end of the bar.
// False when there is no such menu.
bool qsSetMenuJustify(QMainWindow* window, int position, bool flag);
// Tahoma 9 pt where installed (also Wine's copy, which fontconfig does not scan), else the desktop's font.
QFont WindowFont();
// Selects all text of the box.
void qsHighlightText(QLineEdit* box);

} // namespace outside
