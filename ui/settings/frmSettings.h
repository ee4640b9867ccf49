// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/settings/SettingsDialogBase.h"

#include <array>

class ProgramState;
class QComboBox;
class QLabel;
class QLineEdit;

// "Настройки": the HTTP timeout in milliseconds and what an upload puts on the clipboard when it ends.
// Ok takes a valid timeout into the state's RequestTimeout and the choice into CopyAfterUpload; the
// settings file is written when the main window closes.
class frmSettings : public SettingsDialogBase {
    Q_OBJECT
public:
    explicit frmSettings(ProgramState& state, QWidget* parent = nullptr);

    std::array<QLabel*, 3> lblTag{};
    QLineEdit* txtTimeout;
    // Its items in the order of UploadCopy.
    QComboBox* cboCopyAfterUpload;

    void cmdOk_Click() override;

private:
    void Form_Load();

    ProgramState& m_state;
    void RefuseTimeout(const QString& message);
};
