// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/settings/frmSettings.h"

#include "prompts/UiPort.h"
#include "settings/SettingsInput.h"
#include "state/ProgramState.h"
#include "ui/common/Twips.h"
#include "ui/common/WindowSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

frmSettings::frmSettings(ProgramState& state, QWidget* parent)
    : SettingsDialogBase(QStringLiteral("Настройки"), QSize(Px(4575), Px(1095)), Px(600), parent)
    , m_state(state) {
    lblTag[1] = new QLabel(QStringLiteral("Таймаут (мс):"), this);
    lblTag[1]->move(Px(180), Px(165));
    lblTag[1]->adjustSize();

    txtTimeout = new QLineEdit(this);
    txtTimeout->setObjectName(QStringLiteral("txtTimeout"));
    txtTimeout->setGeometry(Px(1500), Px(120), Px(2895), Px(315));
    SelectOnFocus(txtTimeout);

    setTabOrder(txtTimeout, cmdOk);
    setTabOrder(cmdOk, cmdCancel);
    txtTimeout->setFocus(Qt::OtherFocusReason);
    Form_Load();
}

void frmSettings::Form_Load() {
    SettingsDialogBase::Form_Load();
    txtTimeout->setText(QString::number(m_state.RequestTimeout));
}

void frmSettings::cmdOk_Click() {
    cmdOk->setFocus(Qt::OtherFocusReason);
    qint32 value = 0;
    switch (SettingsInput::ReadTimeout(txtTimeout->text(), value)) {
    case SettingsInput::TimeoutText::NotANumber:
        RefuseTimeout(QStringLiteral("Введено неправильное значение таймаута."));
        return;
    case SettingsInput::TimeoutText::BelowMinimum:
        RefuseTimeout(
            QStringLiteral("Введено неправильное значение таймаута. Оно не должно быть меньше 1000 мс."));
        return;
    case SettingsInput::TimeoutText::Accepted:
        break;
    }
    m_state.RequestTimeout = value;
    accept();
}

void frmSettings::RefuseTimeout(const QString& message) {
    m_state.Ui().MessageBox(message, outside::mb::OkOnly | outside::mb::Critical);
    txtTimeout->setFocus(Qt::OtherFocusReason);
    // Also when the dialog is not the active window, so that no focus event comes.
    outside::qsHighlightText(txtTimeout);
}
