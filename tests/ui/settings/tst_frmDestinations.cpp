// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>

#include "platform/Result.h"
#include "platform/SettingsStore.h"
#include "platform/SettingsTable.h"
#include "program/Startup.h"
#include "state/ProgramState.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/SecretService.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestHome.h"
#include "tests/support/TestMain.h"
#include "tests/ui/ImportAnswers.h"
#include "ui/settings/UploaderImport.h"
#include "ui/settings/frmDestinations.h"
#include "upload/CustomUploaders.h"
#include "upload/Destinations.h"
#include "upload/modTarnlowUpload.h"

#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

using skellion::test::ImportAnswer;
using skellion::test::ReadFile;
using skellion::test::SampleUploader;
using skellion::test::ScriptedUi;
using skellion::test::WriteFile;

namespace {

QStringList Items(const QListWidget& list) {
    QStringList texts;
    for (int i = 0; i < list.count(); ++i)
        texts << list.item(i)->text();
    return texts;
}

// Everything stored under the data folder for the custom uploaders, in one text.
QByteArray StoredDefinitions(const ProgramState& state) {
    QByteArray all;
    QDirIterator files(state.DataFolder, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext())
        all += ReadFile(files.next());
    return all;
}

QString SettingsFile() {
    return skellion::test::TestHome::Current()->ConfigHome() +
           QStringLiteral("/Ashcombe Studios/Skellion.ini");
}

// The next widget that Tab moves to.
QWidget* NextTabStop(QWidget* widget) {
    QWidget* next = widget->nextInFocusChain();
    while (next != widget && !(next->focusPolicy() & Qt::TabFocus))
        next = next->nextInFocusChain();
    return next;
}

} // namespace

class tst_frmDestinations : public QObject {
    Q_OBJECT

    ProgramState state;
    std::unique_ptr<ScriptedUi> ui;
    QTemporaryDir files; // the files the person imports, away from the data folder

    QString Sample(const QString& fileName, const QByteArray& bytes) {
        const QString path = files.filePath(fileName);
        WriteFile(path, bytes);
        return path;
    }

    // Stores a custom uploader of that name as an import does.
    bool Store(const QString& name) {
        outside::Result result;
        const std::optional<CustomUploaders::Imported> imported =
            CustomUploaders::Read(SampleUploader(name), result);
        return imported && CustomUploaders::Add(state, *imported).Ok();
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(modMain::InitDataLocations(state)); }

    void init() {
        ui = std::make_unique<ScriptedUi>(state);
        for (const QString& name : CustomUploaders::Names(state))
            QVERIFY(CustomUploaders::Remove(state, name));
        outside::SettingsStore settings;
        for (const char* key : {"MainHost", "AccountHost", "Domain", "Scheme"})
            settings.RemoveSetting(QStringLiteral("Tarnlow"), QString::fromLatin1(key));
        settings.RemoveSetting(QStringLiteral("Upload"), QStringLiteral("Destination"));
    }

    void cleanup() { ui.reset(); }

    void listsTheDestinations() {
        SKELLION_NEED_SECRET_SERVICE();
        QVERIFY(Store(QStringLiteral("Кошки")));
        QVERIFY(Store(QStringLiteral("Archive")));
        Destinations::Choose(QStringLiteral("Кошки"));
        frmDestinations dialog(state);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Серверы"));
        QCOMPARE(
            Items(*dialog.lstDestinations),
            (QStringList{QStringLiteral("Tarnlow"), QStringLiteral("Archive"), QStringLiteral("Кошки")}));
        // The chosen one is selected; Tarnlow cannot be removed.
        QCOMPARE(dialog.lstDestinations->currentItem()->text(), QStringLiteral("Кошки"));
        QVERIFY(dialog.cmdRemove->isEnabled());
        dialog.lstDestinations->setCurrentRow(0);
        QVERIFY(!dialog.cmdRemove->isEnabled());
        dialog.cmdRemove->click();
        QVERIFY(ui->boxes.isEmpty());
        QCOMPARE(Destinations::Names(state).size(), 3);
    }

    void tarnlowAddressesShownWithTheirDefaults() {
        frmDestinations dialog(state);
        QCOMPARE(dialog.txtMainHost->text(), QStringLiteral("www.tarnlow.example"));
        QCOMPARE(dialog.txtAccountHost->text(), QStringLiteral("my.tarnlow.example"));
        QCOMPARE(dialog.txtDomain->text(), QStringLiteral("tarnlow.example"));
        QCOMPARE(dialog.cboScheme->currentText(), QStringLiteral("http"));
        QCOMPARE(Items(*dialog.lstDestinations), QStringList{QStringLiteral("Tarnlow")});
    }

    void importAsksAndAdds_data() {
        QTest::addColumn<bool>("agree");
        QTest::newRow("the person adds it") << true;
        QTest::newRow("the person cancels") << false;
    }

    void importAsksAndAdds() {
        SKELLION_NEED_SECRET_SERVICE();
        QFETCH(bool, agree);
        const QString path = Sample(QStringLiteral("cats.sxcu"), SampleUploader(QStringLiteral("Кошки")));
        ui->fileNames << path;
        frmDestinations dialog(state);
        dialog.show();
        QString summary;
        QStringList values;
        ImportAnswer answer([&](UploaderImportDialog& import) {
            summary = import.txtSummary->toPlainText();
            values = Items(*import.lstValues);
            (agree ? import.cmdAdd : import.cmdCancel)->click();
        });
        dialog.cmdImport->click();
        QVERIFY(answer.Shown());
        QCOMPARE(ui->dialogs.size(), 1);
        QCOMPARE(ui->dialogs[0].filter,
                 QStringLiteral("Файлы настроек загрузки (*.sxcu)|*.sxcu|Все файлы|*.*"));
        // What it sends and where, the key masked.
        QVERIFY2(summary.contains(QStringLiteral("POST https://img.example/api/upload")),
                 qPrintable(summary));
        QVERIFY2(summary.contains(QStringLiteral("album = cats")), qPrintable(summary));
        QVERIFY2(!summary.contains(QStringLiteral("k3y-0f-4nna")), qPrintable(summary));
        QCOMPARE(values, (QStringList{QStringLiteral("Заголовок Authorization"),
                                      QStringLiteral("Поле формы album"), QStringLiteral("Адрес запроса")}));
        QVERIFY(ui->boxes.isEmpty());
        const QStringList expected = agree ? QStringList{QStringLiteral("Tarnlow"), QStringLiteral("Кошки")}
                                           : QStringList{QStringLiteral("Tarnlow")};
        QCOMPARE(Items(*dialog.lstDestinations), expected);
        QCOMPARE(Destinations::Names(state), expected);
        if (agree)
            QCOMPARE(dialog.lstDestinations->currentItem()->text(), QStringLiteral("Кошки"));
        QVERIFY(!StoredDefinitions(state).contains("k3y-0f-4nna"));
    }

    void importMarksMoreValuesSecret() {
        SKELLION_NEED_SECRET_SERVICE();
        outside::Result result;
        std::optional<CustomUploaders::Imported> imported =
            CustomUploaders::Read(SampleUploader(QStringLiteral("Кошки")), result);
        QVERIFY(imported);
        UploaderImportDialog dialog(state, *imported);
        QCOMPARE(dialog.lstValues->item(0)->checkState(), Qt::Checked);
        QCOMPARE(dialog.lstValues->item(1)->checkState(), Qt::Unchecked);
        QVERIFY(dialog.txtSummary->toPlainText().contains(QStringLiteral("album = cats")));
        QVERIFY(dialog.lblReplaces->isHidden());
        // The key stays secret; the person cannot take the mark away.
        QVERIFY(!(dialog.lstValues->item(0)->flags() & Qt::ItemIsUserCheckable));
        QVERIFY(dialog.lstValues->item(1)->flags() & Qt::ItemIsUserCheckable);
        dialog.lstValues->item(1)->setCheckState(Qt::Checked);
        QVERIFY(dialog.Marked().Values[0].Secret);
        QVERIFY(dialog.Marked().Values[1].Secret);
        QVERIFY(!dialog.txtSummary->toPlainText().contains(QStringLiteral("cats")));
        dialog.cmdAdd->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(CustomUploaders::Names(state), QStringList{QStringLiteral("Кошки")});
        const QByteArray stored = StoredDefinitions(state);
        QVERIFY(!stored.contains("k3y-0f-4nna"));
        QVERIFY(!stored.contains("cats"));

        // The same name again replaces it, and says so first.
        UploaderImportDialog again(state, *imported);
        QVERIFY(!again.lblReplaces->isHidden());
    }

    void importMarksTheBodySecret() {
        SKELLION_NEED_SECRET_SERVICE();
        const QByteArray file = "{\"Version\": \"15.0.0\", \"Name\": \"Тело\",\n"
                                " \"RequestURL\": \"https://img.example/api/upload\",\n"
                                " \"Arguments\": {\"album\": \"cats\"},\n"
                                " \"Body\": \"JSON\", \"Data\": \"{\\\"sig\\\": \\\"b0dy-0f-4nna\\\"}\",\n"
                                " \"URL\": \"{json:url}\"}\n";
        outside::Result result;
        const std::optional<CustomUploaders::Imported> imported = CustomUploaders::Read(file, result);
        QVERIFY2(imported, qPrintable(result.Text()));
        UploaderImportDialog dialog(state, *imported);
        QCOMPARE(dialog.lstValues->count(), 3);
        QListWidgetItem* body = dialog.lstValues->item(1);
        QVERIFY(body->text().contains(QStringLiteral("JSON")));
        QCOMPARE(body->checkState(), Qt::Unchecked);
        QVERIFY(body->flags() & Qt::ItemIsUserCheckable);
        QVERIFY(dialog.txtSummary->toPlainText().contains(QStringLiteral("b0dy-0f-4nna")));
        body->setCheckState(Qt::Checked);
        QVERIFY(dialog.Marked().DataSecret);
        QVERIFY(!dialog.Marked().Values[0].Secret);
        QVERIFY(!dialog.txtSummary->toPlainText().contains(QStringLiteral("b0dy-0f-4nna")));
        dialog.cmdAdd->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const QByteArray stored = StoredDefinitions(state);
        QVERIFY(!stored.contains("b0dy-0f-4nna"));
        QVERIFY(stored.contains("cats"));
    }

    void importMarksTheAddressSecret_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("guessed");
        QTest::newRow("a webhook's address stays marked")
            << QStringLiteral("/api/hooks/42/T0k3n-0f-4nna") << true;
        QTest::newRow("an ordinary address the person marks") << QStringLiteral("/up/T0k3n-0f-4nna") << false;
    }

    void importMarksTheAddressSecret() {
        SKELLION_NEED_SECRET_SERVICE();
        QFETCH(QString, path);
        QFETCH(bool, guessed);
        const QByteArray file = "{\"Version\": \"15.0.0\", \"Name\": \"Адрес\",\n"
                                " \"RequestURL\": \"https://hooks.example" +
                                path.toUtf8() +
                                "\",\n"
                                " \"Arguments\": {\"album\": \"cats\"},\n"
                                " \"Body\": \"MultipartFormData\", \"FileFormName\": \"file\",\n"
                                " \"URL\": \"{json:url}\"}\n";
        outside::Result result;
        const std::optional<CustomUploaders::Imported> imported = CustomUploaders::Read(file, result);
        QVERIFY2(imported, qPrintable(result.Text()));
        UploaderImportDialog dialog(state, *imported);
        QCOMPARE(Items(*dialog.lstValues),
                 (QStringList{QStringLiteral("Поле формы album"), QStringLiteral("Адрес запроса")}));
        QListWidgetItem* address = dialog.lstValues->item(1);
        QCOMPARE(address->checkState(), guessed ? Qt::Checked : Qt::Unchecked);
        // A guessed address keeps its mark, as a key does.
        QCOMPARE(bool(address->flags() & Qt::ItemIsUserCheckable), !guessed);
        QCOMPARE(dialog.txtSummary->toPlainText().contains(QStringLiteral("T0k3n-0f-4nna")), !guessed);
        if (!guessed) {
            address->setCheckState(Qt::Checked);
            QVERIFY(dialog.Marked().AddressSecret);
            QVERIFY(!dialog.Marked().Values[0].Secret);
        }
        const QString summary = dialog.txtSummary->toPlainText();
        QVERIFY2(summary.contains(
                     QStringLiteral("Запрос: POST https://hooks.example/•••••• (секретное значение)")),
                 qPrintable(summary));
        QVERIFY2(!summary.contains(QStringLiteral("T0k3n-0f-4nna")), qPrintable(summary));
        dialog.cmdAdd->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        const QByteArray stored = StoredDefinitions(state);
        QVERIFY(!stored.contains("T0k3n-0f-4nna"));
        QVERIFY(stored.contains("cats"));
    }

    void importRefusesAFileItCannotTake_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("field"); // named in the message
        QTest::newRow("not JSON") << QByteArray("{\"Name\": ") << QString();
        QTest::newRow("a request address of another scheme")
            << QByteArray("{\"Name\":\"x\",\"RequestURL\":\"file:///etc/passwd\",\"Body\":\"Binary\"}")
            << QStringLiteral("RequestURL");
        QTest::newRow("a text uploader") << QByteArray("{\"Name\":\"x\",\"DestinationType\":\"TextUploader\","
                                                       "\"RequestURL\":\"https://h.example/\"}")
                                         << QStringLiteral("DestinationType");
    }

    void importRefusesAFileItCannotTake() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, field);
        const QString path = Sample(QStringLiteral("bad.sxcu"), bytes);
        ui->fileNames << path;
        frmDestinations dialog(state);
        dialog.cmdImport->click();
        QCOMPARE(ui->boxes.size(), 1);
        const QString text = ui->boxes[0].text;
        QVERIFY2(text.startsWith(QStringLiteral("Не удаётся добавить сервер из файла \"") + path +
                                 QStringLiteral("\".\r\n\r\n")),
                 qPrintable(text));
        QVERIFY2(text.contains(field), qPrintable(text));
        QCOMPARE(ui->boxes[0].style, outside::mb::OkOnly | outside::mb::Critical);
        QCOMPARE(Items(*dialog.lstDestinations), QStringList{QStringLiteral("Tarnlow")});
    }

    void importCancelledInTheFileDialog() {
        frmDestinations dialog(state);
        dialog.cmdImport->click();
        QCOMPARE(ui->dialogs.size(), 1);
        QVERIFY(ui->boxes.isEmpty());
    }

    void removeAsksFirst_data() {
        QTest::addColumn<outside::BoxAnswer>("answer");
        QTest::newRow("yes: removed") << outside::mb::Yes;
        QTest::newRow("no: kept") << outside::mb::No;
    }

    void removeAsksFirst() {
        SKELLION_NEED_SECRET_SERVICE();
        QFETCH(outside::BoxAnswer, answer);
        QVERIFY(Store(QStringLiteral("Кошки")));
        frmDestinations dialog(state);
        dialog.lstDestinations->setCurrentRow(1);
        ui->answers << answer;
        dialog.cmdRemove->click();
        QCOMPARE(ui->Texts(), QStringList{QStringLiteral("Удалить сервер «Кошки» из списка? Его ключи будут "
                                                         "удалены из хранилища паролей.")});
        QCOMPARE(ui->boxes[0].style, outside::mb::YesNo | outside::mb::Question);
        const QStringList expected = answer == outside::mb::Yes
                                         ? QStringList{QStringLiteral("Tarnlow")}
                                         : QStringList{QStringLiteral("Tarnlow"), QStringLiteral("Кошки")};
        QCOMPARE(Items(*dialog.lstDestinations), expected);
        QCOMPARE(Destinations::Names(state), expected);
    }

    void okStoresTarnlowsAddresses() {
        frmDestinations dialog(state);
        dialog.txtMainHost->setText(QStringLiteral(" 127.0.0.1:8080 "));
        dialog.txtAccountHost->setText(QStringLiteral("127.0.0.1:8081"));
        dialog.txtDomain->setText(QString());
        dialog.cboScheme->setCurrentIndex(1);
        dialog.cmdOk->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(ui->boxes.isEmpty());
        QCOMPARE(modTarnlowUpload::MainHost(), QStringLiteral("127.0.0.1:8080"));
        QCOMPARE(modTarnlowUpload::AccountHost(), QStringLiteral("127.0.0.1:8081"));
        QCOMPARE(modTarnlowUpload::Domain(), QStringLiteral("tarnlow.example"));
        QCOMPARE(modTarnlowUpload::Scheme(), QStringLiteral("https"));

        frmDestinations again(state);
        QCOMPARE(again.txtMainHost->text(), QStringLiteral("127.0.0.1:8080"));
        QCOMPARE(again.cboScheme->currentText(), QStringLiteral("https"));
    }

    void okWithNothingChangedLeavesTheSettingsFile() {
        {
            outside::SettingsStore settings;
            settings.Write(outside::settings::RequestTimeout, 5000);
            settings.Sync();
        }
        const QByteArray before = ReadFile(SettingsFile());
        frmDestinations dialog(state);
        dialog.cmdOk->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        outside::SettingsStore().Sync();
        QCOMPARE(ReadFile(SettingsFile()), before);
    }

    void okRefusesWhatIsNoHostName_data() {
        QTest::addColumn<int>("box"); // 0 main host, 1 account host, 2 domain
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("which");
        QTest::newRow("main host with a scheme")
            << 0 << QStringLiteral("https://img.example") << QStringLiteral("основного сервера");
        QTest::newRow("account host with a path")
            << 1 << QStringLiteral("my.example/login") << QStringLiteral("сервера учётных записей");
        QTest::newRow("domain with a blank")
            << 2 << QStringLiteral("tarnlow example") << QStringLiteral("домена");
        QTest::newRow("main host with a login")
            << 0 << QStringLiteral("anna@img.example") << QStringLiteral("основного сервера");
        QTest::newRow("main host with a port out of range")
            << 0 << QStringLiteral("img.example:99999") << QStringLiteral("основного сервера");
    }

    void okRefusesWhatIsNoHostName() {
        QFETCH(int, box);
        QFETCH(QString, text);
        QFETCH(QString, which);
        frmDestinations dialog(state);
        dialog.show();
        QLineEdit* boxes[] = {dialog.txtMainHost, dialog.txtAccountHost, dialog.txtDomain};
        boxes[box]->setText(text);
        dialog.cboScheme->setCurrentIndex(1);
        dialog.cmdOk->click();
        QCOMPARE(ui->Texts(), QStringList{QStringLiteral("Адрес ") + which +
                                          QStringLiteral(" записан неправильно. Нужно имя сервера, при "
                                                         "желании с портом (например, 127.0.0.1:8080), без "
                                                         "http:// и без пути.")});
        QCOMPARE(ui->boxes[0].style, outside::mb::OkOnly | outside::mb::Critical);
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.focusWidget(), boxes[box]);
        // Nothing is stored, not even what was right.
        QCOMPARE(modTarnlowUpload::Scheme(), QStringLiteral("http"));
        QCOMPARE(modTarnlowUpload::MainHost(), QStringLiteral("www.tarnlow.example"));
    }

    void cancelLeavesTarnlowsAddresses() {
        frmDestinations dialog(state);
        dialog.txtMainHost->setText(QStringLiteral("127.0.0.1:8080"));
        dialog.cboScheme->setCurrentIndex(1);
        dialog.cmdCancel->click();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(modTarnlowUpload::MainHost(), QStringLiteral("www.tarnlow.example"));
        QCOMPARE(modTarnlowUpload::Scheme(), QStringLiteral("http"));
    }

    void keyboardReachesEveryControl() {
        frmDestinations dialog(state);
        QWidget* const order[] = {dialog.lstDestinations, dialog.cmdImport,      dialog.cmdRemove,
                                  dialog.txtMainHost,     dialog.txtAccountHost, dialog.txtDomain,
                                  dialog.cboScheme,       dialog.cmdOk,          dialog.cmdCancel};
        for (size_t i = 0; i + 1 < std::size(order); ++i)
            QCOMPARE(NextTabStop(order[i]), order[i + 1]);
    }
};

SKELLION_GUI_TEST_MAIN(tst_frmDestinations)
#include "tst_frmDestinations.moc"
