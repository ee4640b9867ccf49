// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/settings/frmLogin.h"

#include "settings/SettingsInput.h"
#include "state/ProgramState.h"
#include "ui/common/Twips.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

frmLogin::frmLogin(ProgramState& state, QWidget* parent)
    : SettingsDialogBase(QStringLiteral("Параметры авторизации"), QSize(Px(4575), Px(1515)), Px(1020), parent)
    , m_state(state) {
    lblTag[1] = new QLabel(QStringLiteral("Пользователь:"), this);
    lblTag[1]->move(Px(180), Px(165));
    lblTag[1]->adjustSize();

    txtUserName = new QLineEdit(this);
    txtUserName->setObjectName(QStringLiteral("txtUserName"));
    txtUserName->setGeometry(Px(1560), Px(120), Px(2835), Px(315));
    txtUserName->setToolTip(
        QStringLiteral("Имя пользователя, под которым нужно автоматически входить в систему."));
    SelectOnFocus(txtUserName);

    lblTag[3] = new QLabel(QStringLiteral("Пароль:"), this);
    lblTag[3]->move(Px(180), Px(585));
    lblTag[3]->adjustSize();

    txtPassword = new QLineEdit(this);
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    txtPassword->setGeometry(Px(1560), Px(540), Px(2835), Px(315));
    txtPassword->setEchoMode(QLineEdit::Password);
    txtPassword->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    SelectOnFocus(txtPassword);

    setTabOrder(txtUserName, txtPassword);
    setTabOrder(txtPassword, cmdOk);
    setTabOrder(cmdOk, cmdCancel);
    txtUserName->setFocus(Qt::OtherFocusReason);
    Form_Load();
}

void frmLogin::Form_Load() {
    SettingsDialogBase::Form_Load();
    txtUserName->setText(m_state.AccountLogin);
    txtPassword->setText(m_state.AccountPassword);
}

void frmLogin::cmdOk_Click() {
    SettingsInput::AcceptLogin(m_state, txtUserName->text(), txtPassword->text());
    accept();
}
