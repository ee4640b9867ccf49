// SPDX-License-Identifier: GPL-3.0-or-later
// The whole flow against skellion-host-standin: login, upload, transload of the picture it serves.

#include "linkbase/CLinks.h"
#include "platform/SettingsStore.h"
#include "program/Startup.h"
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

    QProcess standin;
    QString host;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(modMain::InitDataLocations());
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
        modMain::RequestTimeout = 30000;
    }

    void cleanupTestCase() {
        standin.kill();
        standin.waitForFinished();
    }

    void loginUploadAndTransload() {
        ScriptedUi ui;
        modMain::BaseLinks = std::make_shared<CLinks>();
        modMain::AccountLogin = QStringLiteral("анна");
        modMain::AccountPassword = QStringLiteral("p&ss word");
        const QString picture = QDir(modMain::DataFolder).filePath(QStringLiteral("A_MAIN.png"));
        QFile::remove(picture);
        QVERIFY(QFile::copy(QStringLiteral(SKELLION_PICTURE), picture));

        UploadTasks tasks;
        tasks.AddTaskFiles({picture});
        tasks.RunUpload();
        QCOMPARE(ui.Texts(), QStringList());
        QVERIFY(!modTarnlowUpload::LoginCookie.isEmpty());
        QCOMPARE(tasks.UploadedLinks->Count(), 1);
        const QString image = tasks.UploadedLinks->Item(0)->image_link;
        QCOMPARE(image, QStringLiteral("http://%1/images/1/A_MAIN.png").arg(host));
        QCOMPARE(tasks.UploadedLinks->Item(0)->thumb_link(),
                 QStringLiteral("http://%1/thumbs/1.png").arg(host));
        QVERIFY(QFile::exists(modMain::PictureCachePath(image)));

        tasks.AddTaskFromText(image);
        tasks.RunUpload();
        QCOMPARE(tasks.StatusText(), QStringLiteral("Загрузка картинок успешно завершена ^_^"));
        QCOMPARE(tasks.UploadedLinks->Count(), 2);
        QCOMPARE(tasks.UploadedLinks->Item(1)->image_name, QStringLiteral("A_MAIN.png"));
    }

    void wrongPasswordFails() {
        ScriptedUi ui;
        modTarnlowUpload::LoginCookie.clear();
        modMain::AccountPassword = QStringLiteral("wrong");
        UploadTasks tasks;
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
