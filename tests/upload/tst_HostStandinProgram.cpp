// SPDX-License-Identifier: GPL-3.0-or-later
// The whole flow against skellion-host-standin: login, upload, transload of the picture it serves; and
// its JSON API through the custom uploader file that it serves.

#include "linkbase/CLinks.h"
#include "platform/SettingsStore.h"
#include "program/Startup.h"
#include "state/ProgramState.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/StandInProgram.h"
#include "tests/support/TestMain.h"
#include "upload/CustomUploaders.h"
#include "upload/Destinations.h"
#include "upload/UploadTasks.h"
#include "upload/modTarnlowUpload.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

struct Fetched {
    int status = 0;
    QByteArray body;
};

Fetched Fetch(const QString& address) {
    QNetworkAccessManager network;
    std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(address))));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    if (!reply->isFinished() && !finished.wait(30000))
        return {};
    return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
}

// A stand-in of its own, started with options; its "host:port", empty when it did not start.
QString Start(QProcess& standin, const QStringList& options) {
    standin.start(QStringLiteral(SKELLION_HOST_STANDIN),
                  QStringList{QStringLiteral("--port"), QStringLiteral("0")} + options);
    if (!standin.waitForStarted() || !standin.waitForReadyRead(30000))
        return {};
    const QByteArray line = standin.readLine().trimmed();
    return line.startsWith("listening on ") ? QString::fromLatin1(line.mid(13)) : QString();
}

} // namespace

using skellion::test::ScriptedUi;
using skellion::test::StartStandIn;
using skellion::test::StopStandIn;

class tst_HostStandinProgram : public QObject {
    Q_OBJECT

    ProgramState state;

    QProcess standin;
    // What the process printed after "listening on "; also used to build the expected links.
    QString host;

    // Runs the upload of a copy of the program's picture to the destination, as the window's run does.
    void UploadPicture(UploadTasks& tasks, const QString& destination) {
        const QString picture = QDir(state.DataFolder).filePath(QStringLiteral("A_MAIN.png"));
        QFile::remove(picture);
        QVERIFY(QFile::copy(QStringLiteral(SKELLION_PICTURE), picture));
        tasks.AddTaskFiles({picture});
        tasks.RunUpload(destination);
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(modMain::InitDataLocations(state));
        StartStandIn(standin,
                     {QStringLiteral("--user"), QStringLiteral("анна"), QStringLiteral("--password"),
                      QStringLiteral("p&ss word")},
                     host);
        if (QTest::currentTestFailed())
            return;
        outside::SettingsStore settings;
        settings.WriteSetting(QStringLiteral("Tarnlow"), QStringLiteral("MainHost"), 0, host);
        settings.WriteSetting(QStringLiteral("Tarnlow"), QStringLiteral("AccountHost"), 0, host);
        state.RequestTimeout = 30000;
    }

    void cleanupTestCase() { StopStandIn(standin); }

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

    void uploaderFileSendsToTheJsonApi() {
        QTemporaryDir folder;
        const QString written = folder.filePath(QStringLiteral("standin.sxcu"));
        QProcess json;
        const QString address = Start(json, {QStringLiteral("--api-key"), QStringLiteral("k-17"),
                                             QStringLiteral("--write-sxcu"), written});
        QVERIFY(!address.isEmpty());
        const auto stop = qScopeGuard([&json] { StopStandIn(json); });
        const Fetched served = Fetch(QStringLiteral("http://%1/skellion-standin.sxcu").arg(address));
        QCOMPARE(served.status, 200);
        QFile file(written);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), served.body);

        ScriptedUi ui(state);
        outside::Result result;
        const std::optional<CustomUploaders::Imported> imported = CustomUploaders::Read(served.body, result);
        QVERIFY2(imported, qPrintable(result.Text()));
        QVERIFY2(CustomUploaders::Add(state, *imported).Ok(), qPrintable(result.Text()));
        UploadTasks tasks(state);
        UploadPicture(tasks, imported->Name);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(ui.Texts(), QStringList());
        QCOMPARE(tasks.UploadedLinks->Count(), 1);
        const CLink& entry = *tasks.UploadedLinks->Item(0);
        QCOMPARE(entry.image_link, QStringLiteral("http://%1/images/1/A_MAIN.png").arg(address));
        QCOMPARE(entry.thumb_link(), QStringLiteral("http://%1/thumbs/1.png").arg(address));
        QCOMPARE(Fetch(entry.image_link).status, 200);
        QVERIFY(entry.delete_link.startsWith(QStringLiteral("http://%1/api/delete/1/").arg(address)));
        // Opening the deletion address, as a browser does, takes the picture away.
        QCOMPARE(Fetch(entry.delete_link).status, 200);
        QCOMPARE(Fetch(entry.image_link).status, 404);
        QCOMPARE(Fetch(entry.delete_link).status, 404);
        QVERIFY(CustomUploaders::Remove(state, imported->Name).Ok());
    }

    void jsonApiFaults_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("key"); // what the uploader file sends; empty: the right one
        QTest::addColumn<QString>("error");
        QTest::newRow("an error status with its text")
            << QStringList{QStringLiteral("--api-error"), QStringLiteral("Места нет")} << QString()
            << QStringLiteral("Места нет");
        QTest::newRow("a wrong key") << QStringList{} << QStringLiteral("не тот")
                                     << QStringLiteral("Неверный ключ API");
    }

    void jsonApiFaults() {
        QFETCH(QStringList, options);
        QFETCH(QString, key);
        QFETCH(QString, error);
        QProcess json;
        const QString address = Start(json, options);
        QVERIFY(!address.isEmpty());
        const auto stop = qScopeGuard([&json] { StopStandIn(json); });
        QByteArray uploader = Fetch(QStringLiteral("http://%1/skellion-standin.sxcu").arg(address)).body;
        if (!key.isEmpty())
            uploader.replace("standin-key", key.toUtf8());
        ScriptedUi ui(state);
        outside::Result result;
        const std::optional<CustomUploaders::Imported> imported = CustomUploaders::Read(uploader, result);
        QVERIFY2(imported, qPrintable(result.Text()));
        QVERIFY(CustomUploaders::Add(state, *imported).Ok());
        UploadTasks tasks(state);
        UploadPicture(tasks, imported->Name);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(tasks.UploadedLinks->Count(), 0);
        QCOMPARE(tasks.Count(), 1);
        QCOMPARE(ui.Texts().size(), 1);
        QVERIFY2(ui.Texts().at(0).contains(error), qPrintable(ui.Texts().at(0)));
        QVERIFY(CustomUploaders::Remove(state, imported->Name).Ok());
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
