// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/settings/ProxyDialog.h"

#include "network/ProxyCheck.h"
#include "ui/common/WindowSupport.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace outside {

ProxyDialog::ProxyDialog(ProxySettings& proxy, CheckTarget target, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint)
    , m_proxy(proxy)
    , m_target(std::move(target)) {
    setWindowTitle(QStringLiteral("Прокси-сервер"));

    auto* kinds = new QGroupBox(QStringLiteral("Соединение с сервером"), this);
    optNone = new QRadioButton(QStringLiteral("&Напрямую, без прокси-сервера"), kinds);
    optSystem = new QRadioButton(QStringLiteral("&Системные настройки прокси"), kinds);
    optHttp = new QRadioButton(QStringLiteral("Через &HTTP-прокси"), kinds);
    optHttps = new QRadioButton(QStringLiteral("Через HTTP-прокси с &шифрованием (HTTPS)"), kinds);
    optSocks5 = new QRadioButton(QStringLiteral("Через &SOCKS5-прокси"), kinds);
    m_kinds = new QButtonGroup(this);
    m_kinds->addButton(optNone, static_cast<int>(ProxySettings::Kind::None));
    m_kinds->addButton(optSystem, static_cast<int>(ProxySettings::Kind::System));
    m_kinds->addButton(optHttp, static_cast<int>(ProxySettings::Kind::Http));
    m_kinds->addButton(optHttps, static_cast<int>(ProxySettings::Kind::Https));
    m_kinds->addButton(optSocks5, static_cast<int>(ProxySettings::Kind::Socks5));
    auto* kindsLayout = new QVBoxLayout(kinds);
    for (QRadioButton* option : {optNone, optSystem, optHttp, optHttps, optSocks5})
        kindsLayout->addWidget(option);

    auto* server = new QGroupBox(QStringLiteral("Прокси-сервер"), this);
    txtHost = new QLineEdit(server);
    txtHost->setObjectName(QStringLiteral("txtHost"));
    txtPort = new QSpinBox(server);
    txtPort->setObjectName(QStringLiteral("txtPort"));
    txtPort->setRange(0, 65535);
    // 0 is no port yet: the box stays empty.
    txtPort->setSpecialValueText(QStringLiteral(" "));
    txtUserName = new QLineEdit(server);
    txtUserName->setObjectName(QStringLiteral("txtUserName"));
    txtPassword = new QLineEdit(server);
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    txtPassword->setEchoMode(QLineEdit::Password);
    auto* hostRow = new QHBoxLayout;
    hostRow->addWidget(txtHost, 1);
    hostRow->addWidget(new QLabel(QStringLiteral("По&рт:"), server));
    hostRow->addWidget(txtPort);
    auto* serverLayout = new QFormLayout(server);
    auto* hostLabel = new QLabel(QStringLiteral("&Адрес:"), server);
    hostLabel->setBuddy(txtHost);
    serverLayout->addRow(hostLabel, hostRow);
    serverLayout->addRow(QStringLiteral("&Пользователь:"), txtUserName);
    serverLayout->addRow(QStringLiteral("Паро&ль:"), txtPassword);
    auto* note =
        new QLabel(QStringLiteral("Пароль хранится только в хранилище паролей рабочего стола."), server);
    note->setWordWrap(true);
    serverLayout->addRow(note);
    static_cast<QLabel*>(hostRow->itemAt(1)->widget())->setBuddy(txtPort);

    cmdCheck = new QPushButton(QStringLiteral("Проверить"), this);
    cmdCheck->setObjectName(QStringLiteral("cmdCheck"));
    cmdCheck->setAutoDefault(false);
    cmdCheck->setToolTip(QStringLiteral("Соединиться с сервером ") + m_target.Host +
                         QStringLiteral(" так, как указано в этом окне."));
    lblCheck = new QLabel(this);
    lblCheck->setObjectName(QStringLiteral("lblCheck"));
    lblCheck->setWordWrap(true);
    lblCheck->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblCheck->setMinimumWidth(320);

    auto* buttons = new QDialogButtonBox(this);
    cmdOk = buttons->addButton(QStringLiteral("Ok"), QDialogButtonBox::AcceptRole);
    cmdCancel = buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    cmdOk->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(kinds);
    layout->addWidget(server);
    auto* checkRow = new QHBoxLayout;
    checkRow->addWidget(cmdCheck, 0, Qt::AlignTop);
    checkRow->addWidget(lblCheck, 1);
    layout->addLayout(checkRow);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_kinds, &QButtonGroup::idToggled, this, [this] { EnableFields(); });
    connect(cmdCheck, &QPushButton::clicked, this, [this] { Check(); });
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        m_proxy = Entered();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    QAbstractButton* kind = m_kinds->button(static_cast<int>(proxy.Type));
    (kind ? kind : optNone)->setChecked(true);
    txtHost->setText(proxy.Host);
    txtPort->setValue(proxy.Port);
    txtUserName->setText(proxy.UserName);
    txtPassword->setText(proxy.Password);
    EnableFields();
    adjustSize();
    qsCenterFormEx(this);
}

ProxySettings ProxyDialog::Entered() const {
    ProxySettings entered;
    entered.Type = static_cast<ProxySettings::Kind>(m_kinds->checkedId());
    entered.Host = txtHost->text().trimmed();
    entered.Port = static_cast<quint16>(txtPort->value());
    entered.UserName = txtUserName->text();
    entered.Password = txtPassword->text();
    return entered;
}

void ProxyDialog::EnableFields() {
    const int kind = m_kinds->checkedId();
    const bool server = kind == static_cast<int>(ProxySettings::Kind::Http) ||
                        kind == static_cast<int>(ProxySettings::Kind::Https) ||
                        kind == static_cast<int>(ProxySettings::Kind::Socks5);
    for (QWidget* field : {static_cast<QWidget*>(txtHost), static_cast<QWidget*>(txtPort),
                           static_cast<QWidget*>(txtUserName), static_cast<QWidget*>(txtPassword)})
        field->setEnabled(server);
}

void ProxyDialog::Check() {
    lblCheck->setText(QStringLiteral("Проверяется соединение с сервером ") + m_target.Host +
                      QStringLiteral("..."));
    cmdCheck->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const ProxyCheckResult result =
        CheckProxy(Entered(), m_target.Scheme, m_target.Host, m_target.Timeout, m_target.Sessions);
    QApplication::restoreOverrideCursor();
    cmdCheck->setEnabled(true);
    lblCheck->setText(result.Text);
    lblCheck->setProperty("connected", result.Connected);
}

} // namespace outside
