// SPDX-License-Identifier: GPL-3.0-or-later
// The destinations a run chooses from, and the run through one of them.

#include "linkbase/CLinks.h"
#include "program/Startup.h"
#include "state/ProgramState.h"
#include "tests/support/HostStandIn.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestMain.h"
#include "tests/support/UploadFixture.h"
#include "upload/CustomUploaders.h"
#include "upload/Destinations.h"
#include "upload/TarnlowDestination.h"
#include "upload/UploadJournal.h"
#include "upload/UploadTasks.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>

using skellion::test::HostStandIn;
using skellion::test::WritePicture;

namespace {

QByteArray Answer(int n) {
    return "<links><image_link>http://i.tarnlow.example/" + QByteArray::number(n) +
           ".png</image_link><thumb_link>http://t.tarnlow.example/" + QByteArray::number(n) +
           ".png</thumb_link></links>";
}

QString SettingsPath() {
    return QSettings().fileName();
}

} // namespace

class tst_Destinations : public QObject, protected skellion::test::UploadGround {
    Q_OBJECT

    QString Picture(const QString& name) { return WritePicture(state.DataFolder, name); }

private Q_SLOTS:
    void initTestCase() { QVERIFY(modMain::InitDataLocations(state)); }

    void init() {
        QFile::remove(SettingsPath());
        QFile::remove(UploadJournal::Path(state));
        QVERIFY(StartUploadGround());
    }

    void cleanup() { EndUploadGround(); }

    void tarnlowComesFirstAndIsChosenByDefault() {
        QCOMPARE(Destinations::Names(state).value(0), QStringLiteral("Tarnlow"));
        QCOMPARE(Destinations::Chosen(state), QStringLiteral("Tarnlow"));
        outside::Result result;
        const std::unique_ptr<Destination> tarnlow =
            Destinations::Open(state, QStringLiteral("Tarnlow"), result);
        QVERIFY(result.Ok());
        QVERIFY(tarnlow);
        QCOMPARE(tarnlow->Name(), QStringLiteral("Tarnlow"));
    }

    void choiceIsRememberedWhileItExists() {
        Destinations::Choose(QStringLiteral("Tarnlow"));
        QCOMPARE(QSettings().value(QStringLiteral("Upload/Destination")).toString(),
                 QStringLiteral("Tarnlow"));
        // A destination removed since it was chosen leaves Tarnlow chosen.
        Destinations::Choose(QStringLiteral("Удалённый сервер"));
        QCOMPARE(Destinations::Chosen(state), QStringLiteral("Tarnlow"));
    }

    void customUploadersFollowTarnlowAndStayChosenWhileStored() {
        for (const char* name : {"Яблоко", "Apple"}) {
            outside::Result result;
            const std::optional<CustomUploaders::Imported> imported = CustomUploaders::Read(
                QByteArray("{\"Name\": \"") + name +
                    "\", \"RequestURL\": \"http://127.0.0.1:9/up\", \"Body\": \"MultipartFormData\", "
                    "\"FileFormName\": \"file\", \"URL\": \"{json:url}\"}",
                result);
            QVERIFY2(imported, qPrintable(result.Text()));
            QVERIFY(CustomUploaders::Add(state, *imported).Ok());
        }
        const QStringList names = Destinations::Names(state);
        QCOMPARE(names.value(0), QStringLiteral("Tarnlow"));
        QCOMPARE(names.mid(1), CustomUploaders::Names(state));
        QVERIFY(names.contains(QStringLiteral("Яблоко")) && names.contains(QStringLiteral("Apple")));

        Destinations::Choose(QStringLiteral("Яблоко"));
        QCOMPARE(Destinations::Chosen(state), QStringLiteral("Яблоко"));
        outside::Result result;
        const std::unique_ptr<Destination> chosen =
            Destinations::Open(state, Destinations::Chosen(state), result);
        QVERIFY2(chosen, qPrintable(result.Text()));
        QCOMPARE(chosen->Name(), QStringLiteral("Яблоко"));

        QVERIFY(CustomUploaders::Remove(state, QStringLiteral("Яблоко")).Ok());
        QVERIFY(CustomUploaders::Remove(state, QStringLiteral("Apple")).Ok());
        QCOMPARE(Destinations::Chosen(state), QStringLiteral("Tarnlow"));
        QCOMPARE(Destinations::Names(state), QStringList{QStringLiteral("Tarnlow")});
    }

    void unknownNameOpensNone() {
        outside::Result result;
        QVERIFY(!Destinations::Open(state, QStringLiteral("Нет такого"), result));
        QCOMPARE(result.Text(), QStringLiteral("Сервер «Нет такого» не найден среди серверов для загрузки."));
    }

    void runToAnUnknownDestinationSendsNothing() {
        const QString picture = Picture(QStringLiteral("1.png"));
        UploadTasks tasks(state);
        tasks.AddTaskFiles({picture});
        tasks.RunUpload(QStringLiteral("Нет такого"));
        QCOMPARE(ui->Texts(),
                 QStringList{QStringLiteral("Сервер «Нет такого» не найден среди серверов для загрузки.")});
        QCOMPARE(tasks.StatusText(), QStringLiteral("Загрузка картинок завершена с ошибками"));
        QCOMPARE(tasks.Count(), 1);
        QVERIFY(!tasks.Uploading);
        QCOMPARE(host->RequestCount(), 0);
    }

    void tarnlowDestinationSendsAsTheHostProtocolDoes() {
        host->Enqueue("/index.php", HostStandIn::Ok(Answer(1)));
        CLinks links;
        TarnlowDestination tarnlow;
        UploadTasks callback(state);
        QVERIFY(tarnlow.BeginRun(state));
        QVERIFY(tarnlow.Send(state, callback, Picture(QStringLiteral("1.png")), QStringLiteral("image/png"),
                             0, links, nullptr));
        QCOMPARE(links.Count(), 1);
        QCOMPARE(links.Item(0)->image_link, QStringLiteral("http://i.tarnlow.example/1.png"));
        const QList<HostStandIn::Part> parts = HostStandIn::ParseMultipart(host->Requests().at(0));
        QVERIFY(!parts.isEmpty());
    }

    void keepingOnSendsTheTasksAfterAFailedOne() {
        host->Enqueue("/index.php", HostStandIn::Ok(Answer(1)));
        host->Enqueue("/index.php", HostStandIn::Ok("<links><error>Too big</error></links>"));
        host->Enqueue("/index.php", HostStandIn::Ok(Answer(3)));
        const QStringList files{Picture(QStringLiteral("1.png")), Picture(QStringLiteral("2.png")),
                                Picture(QStringLiteral("3.png"))};
        UploadTasks tasks(state);
        tasks.KeepGoing = true;
        tasks.AddTaskFiles(files);
        QSignalSpy sent(&tasks, &UploadTasks::taskSent);
        tasks.RunUpload();
        QCOMPARE(sent.size(), 3);
        QCOMPARE(sent.at(0), (QVariantList{files.at(0), 0}));
        QCOMPARE(sent.at(1), (QVariantList{files.at(1), -1}));
        QCOMPARE(sent.at(2), (QVariantList{files.at(2), 1}));
        QCOMPARE(tasks.Count(), 1);
        QCOMPARE(tasks.At(0).FullName, files.at(1));
        QCOMPARE(tasks.StatusText(), QStringLiteral("Загрузка картинок завершена с ошибками"));
        QCOMPARE(ui->beeps, 0);
        const std::shared_ptr<CLinks> journal =
            UploadJournal::Entries(skellion::test::ReadFile(UploadJournal::Path(state)));
        QVERIFY(journal);
        QCOMPARE(journal->Count(), 2);
    }

    void journalMayBeLeftToAnotherProcess() {
        host->Enqueue("/index.php", HostStandIn::Ok(Answer(1)));
        UploadTasks tasks(state);
        tasks.KeepJournal = false;
        tasks.AddTaskFiles({Picture(QStringLiteral("1.png"))});
        tasks.RunUpload();
        QCOMPARE(tasks.UploadedLinks->Count(), 1);
        QVERIFY(!QFile::exists(UploadJournal::Path(state)));
    }

    void handedEntriesComeBackWhole() {
        CLinks links;
        links.AddEntry(QStringLiteral("1.image_link"), QStringLiteral("http://i.example/1.png"));
        links.AddEntry(QStringLiteral("1.image_name"), QStringLiteral("Кот <1>.png"));
        links.AddEntry(QStringLiteral("2.image_link"), QStringLiteral("http://i.example/2.png"));
        const QByteArray text = UploadJournal::Text(links);
        const std::shared_ptr<CLinks> back = UploadJournal::Entries(text);
        QVERIFY(back);
        QCOMPARE(back->Count(), 2);
        QCOMPARE(back->Item(0)->image_name, QStringLiteral("Кот <1>.png"));
        QCOMPARE(back->Item(1)->image_link, QStringLiteral("http://i.example/2.png"));
        // A text cut inside an entry is refused whole: a hand-over is all or nothing.
        QVERIFY(!UploadJournal::Entries(text.left(text.lastIndexOf("<image_link>"))));
        QVERIFY(!UploadJournal::Entries("not a journal"));
    }
};

SKELLION_TEST_MAIN(tst_Destinations)
#include "tst_Destinations.moc"
