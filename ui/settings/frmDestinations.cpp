// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/settings/frmDestinations.h"

#include "platform/Result.h"
#include "prompts/ErrorReporter.h"
#include "prompts/FileDialog.h"
#include "prompts/UiPort.h"
#include "settings/SettingsInput.h"
#include "state/ProgramState.h"
#include "ui/common/WindowSupport.h"
#include "ui/settings/UploaderImport.h"
#include "upload/CustomUploaders.h"
#include "upload/Destinations.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int Width = 480;
constexpr int Height = 372;
constexpr int ButtonsTop = Height - 37;

} // namespace

frmDestinations::frmDestinations(ProgramState& state, QWidget* parent)
    : SettingsDialogBase(QStringLiteral("Серверы"), QSize(Width, Height), ButtonsTop, parent)
    , m_state(state) {
    // The buttons at the bottom right, as in the other settings dialogs.
    cmdCancel->move(Width - 12 - cmdCancel->width(), ButtonsTop);
    cmdOk->move(cmdCancel->x() - 8 - cmdOk->width(), ButtonsTop);

    auto* controls = new QWidget(this);
    controls->setGeometry(12, 10, Width - 24, ButtonsTop - 18);
    auto* layout = new QVBoxLayout(controls);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* listLabel = new QLabel(QStringLiteral("&Серверы для загрузки:"), controls);
    lstDestinations = new QListWidget(controls);
    lstDestinations->setObjectName(QStringLiteral("lstDestinations"));
    listLabel->setBuddy(lstDestinations);
    cmdImport = new QPushButton(QStringLiteral("&Импортировать..."), controls);
    cmdImport->setObjectName(QStringLiteral("cmdImport"));
    cmdImport->setAutoDefault(false);
    cmdImport->setToolTip(QStringLiteral("Добавляет сервер из файла настроек загрузки (*.sxcu)"));
    cmdRemove = new QPushButton(QStringLiteral("Уд&алить"), controls);
    cmdRemove->setObjectName(QStringLiteral("cmdRemove"));
    cmdRemove->setAutoDefault(false);
    auto* listButtons = new QVBoxLayout;
    listButtons->addWidget(cmdImport);
    listButtons->addWidget(cmdRemove);
    listButtons->addStretch(1);
    auto* listRow = new QHBoxLayout;
    listRow->addWidget(lstDestinations, 1);
    listRow->addLayout(listButtons);
    layout->addWidget(listLabel);
    layout->addLayout(listRow, 1);

    auto* tarnlow = new QGroupBox(QStringLiteral("Tarnlow"), controls);
    auto* form = new QFormLayout(tarnlow);
    txtMainHost = new QLineEdit(tarnlow);
    txtMainHost->setObjectName(QStringLiteral("txtMainHost"));
    txtAccountHost = new QLineEdit(tarnlow);
    txtAccountHost->setObjectName(QStringLiteral("txtAccountHost"));
    txtDomain = new QLineEdit(tarnlow);
    txtDomain->setObjectName(QStringLiteral("txtDomain"));
    cboScheme = new QComboBox(tarnlow);
    cboScheme->setObjectName(QStringLiteral("cboScheme"));
    cboScheme->addItems({QStringLiteral("http"), QStringLiteral("https")});
    for (QLineEdit* box : {txtMainHost, txtAccountHost, txtDomain}) {
        box->setToolTip(QStringLiteral("Имя сервера, при желании с портом: 127.0.0.1:8080. Пустое поле "
                                       "возвращает адрес по умолчанию."));
        SelectOnFocus(box);
    }
    form->addRow(QStringLiteral("&Основной сервер:"), txtMainHost);
    form->addRow(QStringLiteral("Сервер &учётных записей:"), txtAccountHost);
    form->addRow(QStringLiteral("&Домен:"), txtDomain);
    form->addRow(QStringLiteral("&Протокол:"), cboScheme);
    layout->addWidget(tarnlow);

    connect(cmdImport, &QPushButton::clicked, this, [this] { cmdImport_Click(); });
    connect(cmdRemove, &QPushButton::clicked, this, [this] { cmdRemove_Click(); });
    connect(lstDestinations, &QListWidget::currentRowChanged, this, [this] { EnableRemove(); });

    setTabOrder(lstDestinations, cmdImport);
    setTabOrder(cmdImport, cmdRemove);
    setTabOrder(cmdRemove, txtMainHost);
    setTabOrder(txtMainHost, txtAccountHost);
    setTabOrder(txtAccountHost, txtDomain);
    setTabOrder(txtDomain, cboScheme);
    setTabOrder(cboScheme, cmdOk);
    setTabOrder(cmdOk, cmdCancel);
    lstDestinations->setFocus(Qt::OtherFocusReason);
    Form_Load();
}

void frmDestinations::Form_Load() {
    SettingsDialogBase::Form_Load();
    ShowDestinations(Destinations::Chosen(m_state));
    const SettingsInput::TarnlowAddresses addresses = SettingsInput::ReadTarnlowAddresses();
    txtMainHost->setText(addresses.MainHost);
    txtAccountHost->setText(addresses.AccountHost);
    txtDomain->setText(addresses.Domain);
    cboScheme->setCurrentIndex(addresses.Https ? 1 : 0);
}

void frmDestinations::ShowDestinations(const QString& selected) {
    lstDestinations->clear();
    const QStringList names = Destinations::Names(m_state);
    lstDestinations->addItems(names);
    lstDestinations->setCurrentRow(std::max<int>(0, static_cast<int>(names.indexOf(selected))));
    EnableRemove();
}

void frmDestinations::EnableRemove() {
    const QListWidgetItem* item = lstDestinations->currentItem();
    cmdRemove->setEnabled(item && item->text() != Destinations::TarnlowName);
}

void frmDestinations::cmdImport_Click() {
    outside::FileDialog dialog;
    dialog.DialogTitle = QStringLiteral("Импорт сервера для загрузки");
    dialog.Filter = QStringLiteral("Файлы настроек загрузки (*.sxcu)|*.sxcu|Все файлы|*.*");
    if (!dialog.ShowOpen(m_state.Ui()))
        return;
    const QString added = ImportUploader(m_state, dialog.FileName, this);
    if (!added.isEmpty())
        ShowDestinations(added);
}

void frmDestinations::cmdRemove_Click() {
    const QListWidgetItem* item = lstDestinations->currentItem();
    if (!item || item->text() == Destinations::TarnlowName)
        return;
    const QString name = item->text();
    if (m_state.Ui().MessageBox(
            QStringLiteral("Удалить сервер «") + name +
                QStringLiteral("» из списка? Его ключи будут удалены из хранилища паролей."),
            outside::mb::YesNo | outside::mb::Question) != outside::mb::Yes)
        return;
    const outside::Result removed = CustomUploaders::Remove(m_state, name);
    if (!removed)
        outside::ErrorReporter::Show(m_state.Ui(), removed, outside::mb::OkOnly | outside::mb::Critical);
    ShowDestinations(QString());
}

void frmDestinations::cmdOk_Click() {
    cmdOk->setFocus(Qt::OtherFocusReason);
    const SettingsInput::TarnlowBox refused = SettingsInput::SaveTarnlowAddresses(
        {txtMainHost->text(), txtAccountHost->text(), txtDomain->text(), cboScheme->currentIndex() == 1});
    QLineEdit* box = nullptr;
    QString which;
    switch (refused) {
    case SettingsInput::TarnlowBox::None:
        accept();
        return;
    case SettingsInput::TarnlowBox::MainHost:
        box = txtMainHost;
        which = QStringLiteral("основного сервера");
        break;
    case SettingsInput::TarnlowBox::AccountHost:
        box = txtAccountHost;
        which = QStringLiteral("сервера учётных записей");
        break;
    case SettingsInput::TarnlowBox::Domain:
        box = txtDomain;
        which = QStringLiteral("домена");
        break;
    }
    m_state.Ui().MessageBox(
        QStringLiteral("Адрес ") + which +
            QStringLiteral(" записан неправильно. Нужно имя сервера, при желании с портом "
                           "(например, 127.0.0.1:8080), без http:// и без пути."),
        outside::mb::OkOnly | outside::mb::Critical);
    box->setFocus(Qt::OtherFocusReason);
    outside::qsHighlightText(box);
}
