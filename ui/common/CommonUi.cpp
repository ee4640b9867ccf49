// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/common/CommonUi.h"

#include "ui/common/ImageSize.h"

#include <QApplication>
#include <QIcon>
#include <QImageReader>
#include <QMessageBox>
#include <QRegularExpression>

namespace outside {

QImage CommonUi::LoadPicture(const QString& path, ImageSize& size) {
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    const QImage image = reader.read();
    size.Width = image.width();
    size.Height = image.height();
    return image;
}

void CommonUi::ShowAbout(QWidget* owner, const QString& text) {
    QMessageBox box(owner);
    box.setObjectName(QStringLiteral("AboutBox"));
    box.setWindowTitle(QStringLiteral("О программе ") + QCoreApplication::applicationName());
    const QIcon icon = QApplication::windowIcon();
    if (!icon.isNull())
        box.setIconPixmap(icon.pixmap(48, 48));
    box.setTextFormat(Qt::RichText);
    QString html = QStringLiteral("<h3>") + QCoreApplication::applicationName().toHtmlEscaped() +
                   QStringLiteral("</h3><p>Версия ") +
                   QCoreApplication::applicationVersion().toHtmlEscaped() + QStringLiteral("</p>");
    const QStringList paragraphs = text.split(QRegularExpression(QStringLiteral("(\\r?\\n){2,}")));
    for (const QString& paragraph : paragraphs)
        if (!paragraph.trimmed().isEmpty())
            html += QStringLiteral("<p>") + paragraph.trimmed().toHtmlEscaped() + QStringLiteral("</p>");
    box.setText(html);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

} // namespace outside
