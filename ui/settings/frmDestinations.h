// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/settings/SettingsDialogBase.h"

class ProgramState;
class QComboBox;
class QLineEdit;
class QListWidget;

// "Серверы": the destinations that uploads go to. Importing a custom uploader file and removing one
// take effect at once; Ok stores Tarnlow's addresses as typed, and Отмена leaves them as they were.
class frmDestinations : public SettingsDialogBase {
    Q_OBJECT
public:
    explicit frmDestinations(ProgramState& state, QWidget* parent = nullptr);

    QListWidget* lstDestinations;
    QPushButton* cmdImport;
    QPushButton* cmdRemove;
    QLineEdit* txtMainHost;
    QLineEdit* txtAccountHost;
    QLineEdit* txtDomain;
    // "http" and "https", in that order.
    QComboBox* cboScheme;

    void cmdOk_Click() override;
    // Asks for a custom uploader file and imports it.
    void cmdImport_Click();
    // Removes the selected custom uploader after asking; Tarnlow stays.
    void cmdRemove_Click();

private:
    void Form_Load();
    // Fills the list anew and selects the destination of that name, else the first.
    void ShowDestinations(const QString& selected);
    void EnableRemove();

    ProgramState& m_state;
};
