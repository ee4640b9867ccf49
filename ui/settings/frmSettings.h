// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/settings/SettingsDialogBase.h"

#include <array>

class ProgramState;
class QLabel;
class QLineEdit;

// "Настройки": the HTTP timeout in milliseconds. Ok takes a valid value into the state's RequestTimeout;
// the settings file is written when the main window closes.
class frmSettings : public SettingsDialogBase {
    Q_OBJECT
public:
    explicit frmSettings(ProgramState& state, QWidget* parent = nullptr);

    std::array<QLabel*, 2> lblTag{};
    QLineEdit* txtTimeout;

    void cmdOk_Click() override;

private:
    void Form_Load();

    ProgramState& m_state;
    void RefuseTimeout(const QString& message);
};
