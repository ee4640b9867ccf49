// SPDX-License-Identifier: GPL-3.0-or-later
// The whole flow against skellion-host-standin: login, upload, transload of the picture it serves.

#include "linkbase/CLinks.h"
#include "platform/SettingsStore.h"
#include "program/Startup.h"
#include "state/ProgramState.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TestMain.h"
#include "upload/UploadTasks.h"
#include "upload/modTarnlowUpload.h"

#include <QDir>
#include <QFile>
#include <QProcess>

using skellion::test::ScriptedUi;

class tst_HostStandinProgram : public QObject {
    Q_OBJECT

    ProgramState state;

    QProcess standin;
    QString host;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(modMain::InitDataLocations(state));
        standin.start(QStringLiteral(SKELLION_HOST_STANDIN),
                      {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--user"),
                       QStringLiteral("анна"), QStringLiteral("--password"), QStringLiteral("p&ss word")});
        QVERIFY(standin.waitForStarted());
        QVERIFY(standin.waitForReadyRead(30000));
        const QByteArray line = standin.readLine().trimmed();
        QVERIFY2(line.startsWith("listening on "), line.constData());
        host = QString::fromLatin1(line.mid(13));
        outside::SettingsStore settings;
        settings.WriteSetting(QStringLiteral("Tarnlow"), QStringLiteral("MainHost"), 0, host);
        settings.WriteSetting(QStringLiteral("Tarnlow"), QStringLiteral("AccountHost"), 0, host);
        state.RequestTimeout = 30000;
    }

    void cleanupTestCase() {
        standin.kill();
        standin.waitForFinished();
    }

    void loginUploadAndTransload() {
        ScriptedUi ui(state);
        state.BaseLinks = std::make_shared<CLinks>();
        state.AccountLogin = QStringLiteral("анна");
        state.AccountPassword = QStringLiteral("p&ss word");
        const QString picture = QDir(state.DataFolder).filePath(QStringLiteral("A_MAIN.png"));
        QFile::remove(picture);
        QVERIFY(QFile::copy(QStringLiteral(SKELLION_PICTURE), picture));

        UploadTasks tasks(state);
        tasks.AddTaskFiles({picture});
        tasks.RunUpload();
        QCOMPARE(ui.Texts(), QStringList());
        QVERIFY(!state.LoginCookie.isEmpty());
        QCOMPARE(tasks.UploadedLinks->Count(), 1);
        const QString image = tasks.UploadedLinks->Item(0)->image_link;
        QCOMPARE(image, QStringLiteral("http://%1/images/1/A_MAIN.png").arg(host));
        QCOMPARE(tasks.UploadedLinks->Item(0)->thumb_link(),
                 QStringLiteral("http://%1/thumbs/1.png").arg(host));
        QVERIFY(QFile::exists(state.PictureCachePath(image)));

        tasks.AddTaskFromText(image);
        tasks.RunUpload();
        QCOMPARE(tasks.StatusText(), QStringLiteral("Загрузка картинок успешно завершена ^_^"));
        QCOMPARE(tasks.UploadedLinks->Count(), 2);
        QCOMPARE(tasks.UploadedLinks->Item(1)->image_name, QStringLiteral("A_MAIN.png"));
    }

    void wrongPasswordFails() {
        ScriptedUi ui(state);
        state.LoginCookie.clear();
        state.AccountPassword = QStringLiteral("wrong");
        UploadTasks tasks(state);
        tasks.AddTaskFromText(QStringLiteral("http://%1/images/1/A_MAIN.png").arg(host));
        tasks.RunUpload();
        QCOMPARE(
            ui.Texts(),
            QStringList{QStringLiteral(
                "Не удалось залогиниться на сервере Tarnlow. Имя пользователя или пароль не опознаны.")});
        QCOMPARE(tasks.Count(), 1);
    }
};

SKELLION_TEST_MAIN(tst_HostStandinProgram)
#include "tst_HostStandinProgram.moc"
