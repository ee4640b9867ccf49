// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

class QPlainTextEdit;

namespace outside {

// A plain text shown for reading only, in a window of its own beside the others; Esc closes it, and it
// goes once closed.
class TextWindow : public QDialog {
    Q_OBJECT
public:
    TextWindow(const QString& title, const QString& text, QWidget* parent);

    QPlainTextEdit* txtText = nullptr;
};

} // namespace outside
