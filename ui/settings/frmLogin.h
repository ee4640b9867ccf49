// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/settings/SettingsDialogBase.h"

#include <array>

class ProgramState;
class QLabel;
class QLineEdit;

// "Параметры авторизации": the account's user name and password. Ok takes both as typed and forgets
// the login cookie, so that the next upload logs in with them; the settings are written when the main
// window closes.
class frmLogin : public SettingsDialogBase {
    Q_OBJECT
public:
    explicit frmLogin(ProgramState& state, QWidget* parent = nullptr);

    std::array<QLabel*, 4> lblTag{};
    QLineEdit* txtUserName;
    QLineEdit* txtPassword;

    void cmdOk_Click() override;

private:
    void Form_Load();

    ProgramState& m_state;
};
