// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/settings/UploaderImport.h"

#include "platform/Result.h"
#include "prompts/ErrorReporter.h"
#include "prompts/UiPort.h"
#include "state/ProgramState.h"
#include "ui/common/WindowSupport.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString WhereText(CustomUploaders::SentValue::Kind where) {
    switch (where) {
    case CustomUploaders::SentValue::Kind::Header:
        return QStringLiteral("Заголовок");
    case CustomUploaders::SentValue::Kind::Parameter:
        return QStringLiteral("Параметр адреса");
    case CustomUploaders::SentValue::Kind::Argument:
        return QStringLiteral("Поле формы");
    }
    return QString();
}

} // namespace

UploaderImportDialog::UploaderImportDialog(ProgramState& state, CustomUploaders::Imported imported,
                                           QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , state_(state)
    , imported_(std::move(imported)) {
    setWindowTitle(QStringLiteral("Новый сервер для загрузки"));
    setFont(outside::WindowFont());

    lblDestination = new QLabel(
        QStringLiteral("Сервер «") + imported_.Name + QStringLiteral("» будет получать картинки так:"), this);
    txtSummary = new QPlainTextEdit(this);
    txtSummary->setObjectName(QStringLiteral("txtSummary"));
    txtSummary->setReadOnly(true);
    txtSummary->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtSummary->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    lblDestination->setBuddy(txtSummary);

    lblValues =
        new QLabel(QStringLiteral("&Секретные значения (их хранит хранилище паролей, а не файл):"), this);
    lstValues = new QListWidget(this);
    lstValues->setObjectName(QStringLiteral("lstValues"));
    lblValues->setBuddy(lstValues);
    // A line that the file itself shows to be secret (a value that names itself a key, a token or a
    // password, a body or an address that holds one) never goes to a plain file: its mark stays. The
    // person may mark the others.
    const auto mark = [](QListWidgetItem* item, bool secret, const QString& why) {
        item->setCheckState(secret ? Qt::Checked : Qt::Unchecked);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable |
                       (secret ? Qt::NoItemFlags : Qt::ItemIsUserCheckable));
        if (secret)
            item->setToolTip(why);
    };
    for (const CustomUploaders::SentValue& value : imported_.Values)
        mark(new QListWidgetItem(WhereText(value.Where) + QLatin1Char(' ') + value.Name, lstValues),
             value.Secret, QStringLiteral("Ключ, токен или пароль: хранится только в хранилище паролей"));
    // A body of the file's own text, after the values: it is marked as a whole.
    if (imported_.Body == QLatin1String("JSON") || imported_.Body == QLatin1String("XML"))
        mark(new QListWidgetItem(QStringLiteral("Тело запроса (%1)").arg(imported_.Body), lstValues),
             imported_.DataSecret,
             QStringLiteral("В теле есть ключ, токен или пароль: оно хранится только в хранилище паролей"));
    // The request address after the values and the body: a webhook's address holds its token in the path.
    address_ = new QListWidgetItem(QStringLiteral("Адрес запроса"), lstValues);
    mark(address_, imported_.AddressSecret,
         QStringLiteral("В пути адреса есть ключ или токен: адрес хранится только в хранилище паролей"));
    connect(lstValues, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        const int row = lstValues->row(item);
        const bool secret = item->checkState() == Qt::Checked;
        if (item == address_)
            imported_.AddressSecret = secret;
        else if (row >= 0 && row < imported_.Values.size())
            imported_.Values[row].Secret = secret;
        else if (row == imported_.Values.size())
            imported_.DataSecret = secret;
        else
            return;
        ShowSummary();
    });

    lblReplaces =
        new QLabel(QStringLiteral("Сервер с этим именем уже есть: он будет заменён, с его ключами."), this);
    lblReplaces->setVisible(CustomUploaders::Names(state_).contains(imported_.Name));

    auto* buttons = new QDialogButtonBox(this);
    cmdAdd = buttons->addButton(QStringLiteral("&Добавить"), QDialogButtonBox::AcceptRole);
    cmdAdd->setObjectName(QStringLiteral("cmdAdd"));
    cmdAdd->setDefault(true);
    cmdCancel = buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    connect(cmdAdd, &QPushButton::clicked, this, [this] { cmdAdd_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblDestination);
    layout->addWidget(txtSummary, 2);
    layout->addWidget(lblValues);
    layout->addWidget(lstValues, 1);
    layout->addWidget(lblReplaces);
    layout->addWidget(buttons);
    resize(560, 420);
    ShowSummary();
    cmdAdd->setFocus(Qt::OtherFocusReason);
}

void UploaderImportDialog::ShowSummary() {
    txtSummary->setPlainText(CustomUploaders::Summary(imported_));
}

void UploaderImportDialog::cmdAdd_Click() {
    const outside::Result added = CustomUploaders::Add(state_, imported_);
    if (!added) {
        // The dialog stays: the person may try again or cancel.
        outside::ErrorReporter::Show(state_.Ui(), added, outside::mb::OkOnly | outside::mb::Critical);
        return;
    }
    accept();
}

QString ImportUploader(ProgramState& state, const QString& path, QWidget* parent) {
    outside::Result read;
    std::optional<CustomUploaders::Imported> imported = CustomUploaders::ReadFile(path, read);
    if (!imported) {
        QString reason = read.Text();
        if (!read.Detail().isEmpty())
            reason += QStringLiteral("\r\n") + read.Detail();
        outside::ErrorReporter::ShowError(state.Ui(), reason, outside::mb::OkOnly | outside::mb::Critical,
                                          QStringLiteral("Не удаётся добавить сервер из файла \"") + path +
                                              QStringLiteral("\"."));
        return QString();
    }
    UploaderImportDialog dialog(state, std::move(*imported), parent);
    return dialog.exec() == QDialog::Accepted ? dialog.Marked().Name : QString();
}
