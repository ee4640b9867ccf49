// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/common/TextWindow.h"

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace outside {

TextWindow::TextWindow(const QString& title, const QString& text, QWidget* parent)
    : QDialog(parent)
    , txtText(new QPlainTextEdit(this)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(title);
    txtText->setReadOnly(true);
    // The text is laid out in columns and underlined with "=" and "-".
    txtText->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    txtText->setPlainText(text);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(txtText);
    resize(720, 560);
}

} // namespace outside
