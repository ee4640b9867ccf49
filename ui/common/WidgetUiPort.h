// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "prompts/UiPort.h"

class QWidget;

namespace outside {

// The port of the running program: real message boxes and dialogs over the active window.
class WidgetUiPort : public UiPort {
public:
    BoxAnswer MessageBox(const QString& text, BoxStyle style) override;
    bool ShowFileDialog(FileDialog& dialog, bool save) override;
    bool InputBox(const QString& prompt, QString& value) override;
    QString ClipboardText() override;
    void SetClipboardText(const QString& text) override;
    QStringList ClipboardFiles() override;
    QByteArray ClipboardPicturePng() override;
    void Beep() override;
};

// "Desc|*.a;*.b|Desc2|*.c" becomes the name filters "Desc (*.a *.b)", "Desc2 (*.c)".
QStringList QtNameFilters(const QString& filter);

} // namespace outside
