// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>

#include "linkbase/CLinks.h"
#include "platform/SettingsStore.h"
#include "program/OpenedFiles.h"
#include "program/Startup.h"
#include "state/ProgramState.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/SecretService.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestMain.h"
#include "tests/ui/ImportAnswers.h"
#include "ui/main/frmMain.h"
#include "ui/upload/frmUploadImages.h"
#include "upload/CustomUploaders.h"
#include "upload/Destinations.h"

#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

using skellion::test::ImportAnswer;
using skellion::test::SampleUploader;
using skellion::test::ScriptedUi;
using skellion::test::WriteFile;

class tst_OpenedFiles : public QObject {
    Q_OBJECT

    ProgramState state;
    std::unique_ptr<ScriptedUi> ui;
    QTemporaryDir files;

    QString File(const QString& name, const QByteArray& bytes) {
        const QString path = files.filePath(name);
        WriteFile(path, bytes);
        return path;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(modMain::InitDataLocations(state)); }

    void init() {
        ui = std::make_unique<ScriptedUi>(state);
        state.BaseLinks = std::make_shared<CLinks>();
        for (const QString& name : CustomUploaders::Names(state))
            QVERIFY(CustomUploaders::Remove(state, name));
        outside::SettingsStore().RemoveSetting(QStringLiteral("Upload"), QStringLiteral("Destination"));
    }

    void cleanup() { ui.reset(); }

    void aCustomUploaderFileIsImportedOverTheMainWindow() {
        SKELLION_NEED_SECRET_SERVICE();
        frmMain window(state);
        window.show();
        ImportAnswer answer([](UploaderImportDialog& import) { import.cmdAdd->click(); });
        OpenFiles(state, window,
                  {File(QStringLiteral("cats.sxcu"), SampleUploader(QStringLiteral("Кошки")))});
        QVERIFY(answer.Shown());
        QCOMPARE(Destinations::Names(state),
                 (QStringList{QStringLiteral("Tarnlow"), QStringLiteral("Кошки")}));
        QVERIFY(ui->boxes.isEmpty());
    }

    void intoTheOpenUploadWindowBesidePictures() {
        SKELLION_NEED_SECRET_SERVICE();
        const QString uploader = File(QStringLiteral("cats.sxcu"), SampleUploader(QStringLiteral("Кошки")));
        const QString picture = File(QStringLiteral("1.png"), "\x89PNG\r\n\x1a\n-picture-");
        frmMain window(state);
        window.show();
        QStringList tasks;
        QStringList destinations;
        // A second start hands the files over while the upload window is open.
        ImportAnswer answer([](UploaderImportDialog& import) { import.cmdAdd->click(); });
        QTimer::singleShot(0, &window, [&] {
            auto* upload = qobject_cast<frmUploadImages*>(QApplication::activeModalWidget());
            QVERIFY(upload);
            OpenFiles(state, window, {uploader, picture});
            for (int i = 0; i < upload->lvTasks->topLevelItemCount(); ++i)
                tasks << upload->lvTasks->topLevelItem(i)->text(frmUploadImages::ColName);
            destinations << upload->cboDestination->currentText();
            upload->close();
        });
        window.UploadImages({});
        QVERIFY(answer.Shown());
        QCOMPARE(tasks, QStringList{QStringLiteral("1.png")});
        QCOMPARE(destinations, QStringList{QStringLiteral("Кошки")});
        QCOMPARE(Destinations::Chosen(state), QStringLiteral("Кошки"));
    }
};

SKELLION_GUI_TEST_MAIN(tst_OpenedFiles)
#include "tst_OpenedFiles.moc"
