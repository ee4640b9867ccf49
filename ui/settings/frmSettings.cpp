// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/settings/frmSettings.h"

#include "prompts/UiPort.h"
#include "settings/SettingsInput.h"
#include "state/ProgramState.h"
#include "ui/common/Twips.h"
#include "ui/common/WindowSupport.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

frmSettings::frmSettings(ProgramState& state, QWidget* parent)
    : SettingsDialogBase(QStringLiteral("Настройки"), QSize(Px(4575), Px(1575)), Px(1080), parent)
    , m_state(state) {
    lblTag[1] = new QLabel(QStringLiteral("Таймаут (мс):"), this);
    lblTag[1]->move(Px(180), Px(165));
    lblTag[1]->adjustSize();

    txtTimeout = new QLineEdit(this);
    txtTimeout->setObjectName(QStringLiteral("txtTimeout"));
    txtTimeout->setGeometry(Px(1500), Px(120), Px(2895), Px(315));
    SelectOnFocus(txtTimeout);

    lblTag[2] = new QLabel(QStringLiteral("После закачки:"), this);
    lblTag[2]->move(Px(180), Px(645));
    lblTag[2]->adjustSize();

    cboCopyAfterUpload = new QComboBox(this);
    cboCopyAfterUpload->setObjectName(QStringLiteral("cboCopyAfterUpload"));
    cboCopyAfterUpload->setGeometry(Px(1500), Px(600), Px(2895), Px(315));
    cboCopyAfterUpload->addItems(
        {QStringLiteral("ничего не копировать"), QStringLiteral("копировать прямую ссылку"),
         QStringLiteral("копировать код для форума"), QStringLiteral("копировать HTML-код"),
         QStringLiteral("копировать код Markdown")});

    setTabOrder(txtTimeout, cboCopyAfterUpload);
    setTabOrder(cboCopyAfterUpload, cmdOk);
    setTabOrder(cmdOk, cmdCancel);
    txtTimeout->setFocus(Qt::OtherFocusReason);
    Form_Load();
}

void frmSettings::Form_Load() {
    SettingsDialogBase::Form_Load();
    txtTimeout->setText(QString::number(m_state.RequestTimeout));
    cboCopyAfterUpload->setCurrentIndex(static_cast<int>(m_state.CopyAfterUpload));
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
    m_state.CopyAfterUpload = static_cast<UploadCopy>(cboCopyAfterUpload->currentIndex());
    accept();
}

void frmSettings::RefuseTimeout(const QString& message) {
    m_state.Ui().MessageBox(message, outside::mb::OkOnly | outside::mb::Critical);
    txtTimeout->setFocus(Qt::OtherFocusReason);
    // Also when the dialog is not the active window, so that no focus event comes.
    outside::qsHighlightText(txtTimeout);
}
