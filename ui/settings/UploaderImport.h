// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "upload/CustomUploaders.h"

#include <QDialog>

class ProgramState;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;

// The question before a custom uploader file is added: what it will send and where, its secret values
// masked, with a check box for each value, the body and the request address that the person may mark
// secret (one that the file shows to be a key or a token stays marked). "Добавить" adds it as it is
// shown.
class UploaderImportDialog : public QDialog {
    Q_OBJECT
public:
    UploaderImportDialog(ProgramState& state, CustomUploaders::Imported imported, QWidget* parent = nullptr);

    // The file as the person left its marks.
    const CustomUploaders::Imported& Marked() const { return imported_; }

    QLabel* lblDestination;
    QPlainTextEdit* txtSummary;
    QLabel* lblValues;
    // A checkable line for each of Marked().Values, in their order, then one for a JSON or XML body,
    // then one for the request address: checked is secret.
    QListWidget* lstValues;
    QLabel* lblReplaces; // shown when a destination of the name exists
    QPushButton* cmdAdd;
    QPushButton* cmdCancel;

    void cmdAdd_Click();

private:
    void ShowSummary();

    ProgramState& state_;
    CustomUploaders::Imported imported_;
    QListWidgetItem* address_ = nullptr;
};

// Reads the custom uploader file at path and, once the person agrees, adds it; a file that cannot be
// taken is refused with its reason. Answers the name of the destination added, empty when none was.
QString ImportUploader(ProgramState& state, const QString& path, QWidget* parent);
