// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/common/WidgetUiPort.h"

#include "platform/Application.h"
#include "prompts/FileDialog.h"
#include "upload/UploadTasks.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFileDialog>
#include <QImage>
#include <QInputDialog>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>

namespace outside {

namespace {
struct ButtonAnswer {
    QMessageBox::StandardButton button;
    BoxAnswer answer;
};

QList<ButtonAnswer> ButtonsFor(BoxStyle style) {
    switch (mb::ButtonsOf(style)) {
    case mb::OkCancel:
        return {{QMessageBox::Ok, mb::Ok}, {QMessageBox::Cancel, mb::Cancel}};
    case mb::AbortRetryIgnore:
        return {{QMessageBox::Abort, mb::Abort},
                {QMessageBox::Retry, mb::Retry},
                {QMessageBox::Ignore, mb::Ignore}};
    case mb::YesNo:
        return {{QMessageBox::Yes, mb::Yes}, {QMessageBox::No, mb::No}};
    case mb::RetryCancel:
        return {{QMessageBox::Retry, mb::Retry}, {QMessageBox::Cancel, mb::Cancel}};
    default:
        return {{QMessageBox::Ok, mb::Ok}};
    }
}

QMessageBox::Icon IconFor(BoxStyle style) {
    switch (static_cast<int>(mb::IconOf(style))) {
    case static_cast<int>(mb::Critical):
        return QMessageBox::Critical;
    case static_cast<int>(mb::Question):
        return QMessageBox::Question;
    case 48: // the platform's exclamation mark
        return QMessageBox::Warning;
    case static_cast<int>(mb::Information):
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}
} // namespace

BoxAnswer WidgetUiPort::MessageBox(const QString& text, BoxStyle style) {
    QMessageBox box(IconFor(style), ApplicationTitle(), text, QMessageBox::NoButton,
                    QApplication::activeWindow());
    const QList<ButtonAnswer> buttons = ButtonsFor(style);
    // Abort/Retry/Ignore and Yes/No have no cancel button: Esc and the frame's close button do nothing
    // there. Qt would take Abort or No for one by its role, and would order the buttons by role; as
    // buttons of one role they keep their order, and none of them is taken for a cancel button.
    const bool noCancel = mb::ButtonsOf(style) == mb::AbortRetryIgnore || mb::ButtonsOf(style) == mb::YesNo;
    QList<QPushButton*> added;
    for (const ButtonAnswer& b : buttons) {
        QPushButton* button = box.addButton(b.button);
        if (noCancel) {
            box.removeButton(button);
            box.addButton(button, QMessageBox::ActionRole);
        }
        added.append(button);
    }
    box.setDefaultButton(added.front());
    if (!noCancel)
        box.setEscapeButton(added.back());
    box.exec();
    for (qsizetype i = 0; i < added.size(); ++i)
        if (box.clickedButton() == added[i])
            return buttons[i].answer;
    return mb::ClosedAnswer(style);
}

QStringList QtNameFilters(const QString& filter) {
    QStringList result;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts.at(i + 1);
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        QString description = parts.at(i);
        // A description that already shows its patterns keeps them; Qt reads them from the parentheses.
        if (!description.contains(QLatin1Char('(')))
            description += QStringLiteral(" (") + patterns + QLatin1Char(')');
        result << description;
    }
    return result;
}

bool WidgetUiPort::ShowFileDialog(FileDialog& dialog, bool save) {
    QFileDialog box(QApplication::activeWindow(), dialog.DialogTitle);
    box.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    box.setFileMode(save                      ? QFileDialog::AnyFile
                    : dialog.AllowMultiSelect ? QFileDialog::ExistingFiles
                                              : QFileDialog::ExistingFile);
    const QStringList filters = QtNameFilters(dialog.Filter);
    if (!filters.isEmpty())
        box.setNameFilters(filters);
    if (!dialog.InitialFileName.isEmpty())
        box.selectFile(dialog.InitialFileName);
    if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty())
        return false;
    dialog.FileNames = box.selectedFiles();
    dialog.FileName = dialog.FileNames.constFirst();
    return true;
}

bool WidgetUiPort::InputBox(const QString& prompt, QString& value) {
    bool ok = false;
    const QString text = QInputDialog::getText(QApplication::activeWindow(), ApplicationTitle(), prompt,
                                               QLineEdit::Normal, value, &ok);
    if (ok)
        value = text;
    return ok;
}

QString WidgetUiPort::ClipboardText() {
    return QApplication::clipboard()->text();
}

void WidgetUiPort::SetClipboardText(const QString& text) {
    QApplication::clipboard()->setText(text);
}

QStringList WidgetUiPort::ClipboardFiles() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    return data ? UploadTasks::DroppedFiles(*data) : QStringList();
}

QByteArray WidgetUiPort::ClipboardPicturePng() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data)
        return {};
    QImage image;
    if (data->hasImage())
        image = qvariant_cast<QImage>(data->imageData());
    // Some programs offer only the encoded bytes, which Qt does not take for an image.
    for (const char* format : {"image/png", "image/jpeg"}) {
        if (!image.isNull())
            break;
        if (data->hasFormat(QLatin1String(format)))
            image.loadFromData(data->data(QLatin1String(format)));
    }
    if (image.isNull())
        return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return {};
    return png;
}

void WidgetUiPort::Beep() {
    QApplication::beep();
}

} // namespace outside
