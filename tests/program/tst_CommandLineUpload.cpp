// SPDX-License-Identifier: GPL-3.0-or-later
// The windowless commands, run as whole processes without a display against skellion-host-standin:
// its Tarnlow API and its JSON API through the custom uploader file it writes.

#include "linkbase/CLinks.h"
#include "tests/program/ProgramRuns.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestHome.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>

#include <array>
#include <csignal>

#include <poll.h>
#include <pty.h>
#include <unistd.h>

using skellion::test::BasePath;
using skellion::test::InstanceSocket;
using skellion::test::LoadBase;
using skellion::test::PutFile;
using skellion::test::Ran;
using skellion::test::ReadFile;
using skellion::test::RunProgram;
using skellion::test::StartStandIn;
using skellion::test::StopStandIn;
using skellion::test::TestHome;
using skellion::test::UseHost;
using skellion::test::WithoutDisplay;
using skellion::test::WriteFile;
using skellion::test::XmlFolder;

namespace {

QString Folder() {
    return TestHome::Current()->Path() + QStringLiteral("/pictures");
}

// Without a display: a platform that does not exist, so that anything of Qt Gui would end the run.
QProcessEnvironment Windowless() {
    return WithoutDisplay(QStringLiteral("no-display-here"));
}

Ran Run(const QStringList& arguments, const QByteArray& input = QByteArray()) {
    return RunProgram(Windowless(), arguments, input);
}

QString Picture(const QString& name) {
    const QString path = Folder() + QLatin1Char('/') + name;
    QFile::remove(path);
    QFile::copy(QStringLiteral(SKELLION_PICTURE), path);
    return path;
}

// The stand-in's number of the picture behind a direct link of it.
QString NumberIn(const QString& link) {
    return QRegularExpression(QStringLiteral("/images/(\\d+)/")).match(link).captured(1);
}

} // namespace

class tst_CommandLineUpload : public QObject {
    Q_OBJECT

    QProcess standin;
    QString host;
    QByteArray uploader; // the custom uploader file that the stand-in wrote

    // Imports the stand-in's uploader file under another name, with its key changed when one is given.
    Ran AddUploader(const QString& name, const QString& key = QString()) {
        QJsonObject definition = QJsonDocument::fromJson(uploader).object();
        definition[QStringLiteral("Name")] = name;
        if (!key.isEmpty())
            definition[QStringLiteral("Headers")] = QJsonObject{{QStringLiteral("X-Api-Key"), key}};
        const QString path = Folder() + QStringLiteral("/") + name + QStringLiteral(".sxcu");
        WriteFile(path, QJsonDocument(definition).toJson());
        return Run({QStringLiteral("--add-uploader"), path});
    }

    // A windowless upload of ten pictures to a slow stand-in, started in upload and waited for until it
    // holds the base. The caller returns when the test failed here.
    void StartHoldingUpload(QProcess& slow, QProcess& upload) {
        QString slowHost;
        StartStandIn(slow, {QStringLiteral("--slow"), QStringLiteral("1000")}, slowHost);
        if (QTest::currentTestFailed())
            return;
        UseHost(slowHost);
        QStringList many{QStringLiteral("--upload")};
        for (int i = 1; i <= 10; ++i)
            many << Picture(QStringLiteral("%1.png").arg(i));
        upload.setProcessEnvironment(Windowless());
        upload.start(QStringLiteral(SKELLION_PROGRAM), many);
        QVERIFY(upload.waitForStarted());
        const QString socket = InstanceSocket();
        QVERIFY(QTest::qWaitFor(
            [&] { return QFile::exists(socket) || upload.state() == QProcess::NotRunning; }, 60000));
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(QDir().mkpath(Folder()));
        const QString file = TestHome::Current()->Path() + QStringLiteral("/standin.sxcu");
        StartStandIn(
            standin,
            {QStringLiteral("--api-key"), QStringLiteral("test-key-1"), QStringLiteral("--write-sxcu"), file},
            host);
        if (QTest::currentTestFailed())
            return;
        uploader = ReadFile(file);
    }

    void cleanupTestCase() { StopStandIn(standin); }

    void init() {
        QDir(TestHome::Current()->ConfigHome()).removeRecursively();
        QDir(TestHome::Current()->DataHome()).removeRecursively();
        UseHost(host);
    }

    void uploadPrintsTheChosenCode_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("line"); // {h} the host, {n} the picture's number
        const QString image = QStringLiteral("http://{h}/images/{n}/pic.png");
        const QString thumb = QStringLiteral("http://{h}/thumbs/{n}.png");
        QTest::newRow("the direct link by default") << QStringList{} << image;
        QTest::newRow("direct") << QStringList{QStringLiteral("--code"), QStringLiteral("direct")} << image;
        QTest::newRow("forum") << QStringList{QStringLiteral("--code=forum")}
                               << QStringLiteral("[URL=%1][IMG]%2[/IMG][/URL]").arg(image, thumb);
        QTest::newRow("html")
            << QStringList{QStringLiteral("--code"), QStringLiteral("html")}
            << QStringLiteral("<A HREF=\"%1\"><IMG SRC=\"%2\" BORDER=\"0\"></A>").arg(image, thumb);
        QTest::newRow("markdown") << QStringList{QStringLiteral("--code"), QStringLiteral("markdown")}
                                  << QStringLiteral("[![pic.png](%1)](%2)").arg(thumb, image);
    }

    void uploadPrintsTheChosenCode() {
        QFETCH(QStringList, options);
        QFETCH(QString, line);
        const Ran ran = Run(QStringList{QStringLiteral("--upload")} + options +
                            QStringList{Picture(QStringLiteral("pic.png"))});
        QVERIFY2(ran.status == 0, ran.err.constData());
        // Progress goes to a terminal only, and nothing went wrong.
        QCOMPARE(ran.err, QByteArray());
        const std::shared_ptr<CLinks> base = LoadBase(BasePath());
        QVERIFY(base);
        QCOMPARE(base->Count(), 1);
        const CLink& entry = *base->Item(0);
        QCOMPARE(QString::fromUtf8(ran.out),
                 QString(line)
                         .replace(QStringLiteral("{h}"), host)
                         .replace(QStringLiteral("{n}"), NumberIn(entry.image_link)) +
                     QLatin1Char('\n'));
        QCOMPARE(entry.image_name, QStringLiteral("pic.png"));
        QVERIFY(!entry.Location.isEmpty());
        // Saved as the window saves: the journal is gone, the picture is in the cache.
        QVERIFY(!QFile::exists(XmlFolder() + QStringLiteral("/Uploaded.XML")));
        QCOMPARE(QDir(TestHome::Current()->DataHome() + QStringLiteral("/Ashcombe Studios/Skellion/Pictures"))
                     .entryList(QDir::Files)
                     .size(),
                 1);
    }

    // On a terminal the run shows its progress on standard error, each line over the last.
    void progressGoesToATerminal() {
        int terminal = -1;
        int child = -1;
        QVERIFY(::openpty(&terminal, &child, nullptr, nullptr, nullptr) == 0);
        const auto close = qScopeGuard([&] {
            ::close(terminal);
            ::close(child);
        });
        QProcess program;
        program.setProcessEnvironment(Windowless());
        program.setChildProcessModifier([child] { ::dup2(child, STDERR_FILENO); });
        program.start(QStringLiteral(SKELLION_PROGRAM),
                      {QStringLiteral("--upload"), Picture(QStringLiteral("pic.png"))});
        QVERIFY(program.waitForFinished(120000));
        QCOMPARE(program.exitCode(), 0);
        QVERIFY(program.readAllStandardOutput().endsWith("/pic.png\n"));
        QByteArray shown;
        char buffer[4096];
        while (::poll(std::array{pollfd{terminal, POLLIN, 0}}.data(), 1, 0) > 0) {
            const ssize_t n = ::read(terminal, buffer, sizeof buffer);
            if (n <= 0)
                break;
            shown.append(buffer, n);
        }
        QVERIFY2(shown.contains("\rОтправлено: "), shown.constData());
        QVERIFY2(shown.contains("\rЗагрузка картинок успешно завершена ^_^"), shown.constData());
        // The last progress line is cleared before the end: only messages stay.
        QVERIFY2(shown.endsWith("\r\x1b[K"), shown.constData());
    }

    void everyFileIsTriedAndAFailureGivesStatusOne() {
        const QString missing = Folder() + QStringLiteral("/нет такого.png");
        const QString notAPicture = Folder() + QStringLiteral("/text.png");
        QVERIFY(WriteFile(notAPicture, "no picture at all"));
        const Ran ran =
            Run({QStringLiteral("--upload"), missing, notAPicture, Picture(QStringLiteral("pic.png"))});
        QCOMPARE(ran.status, 1);
        const QString err = QString::fromUtf8(ran.err);
        QVERIFY2(err.contains(QStringLiteral("Файл не найден.\n\nИмя файла: ") + missing),
                 ran.err.constData());
        // The host's own words.
        QVERIFY2(err.contains(QStringLiteral("Файл не является картинкой")), ran.err.constData());
        const QList<QByteArray> lines = ran.out.split('\n');
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.at(0).endsWith("/pic.png"));
        const std::shared_ptr<CLinks> base = LoadBase(BasePath());
        QVERIFY(base);
        QCOMPARE(base->Count(), 1);
        QCOMPARE(base->Item(0)->image_link.toUtf8(), lines.at(0));
    }

    void namesComeFromStandardInput() {
        const QByteArray names = Picture(QStringLiteral("один.png")).toUtf8() + "\r\n\n" +
                                 Picture(QStringLiteral("два.png")).toUtf8() + "\n";
        const Ran ran = Run({QStringLiteral("--upload"), QStringLiteral("-")}, names);
        QVERIFY2(ran.status == 0, ran.err.constData());
        const QList<QByteArray> lines = ran.out.split('\n');
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines.at(0).endsWith(QUrl::toPercentEncoding(QStringLiteral("один.png"), "._-")));
        QVERIFY(lines.at(1).endsWith(QUrl::toPercentEncoding(QStringLiteral("два.png"), "._-")));
        QCOMPARE(LoadBase(BasePath())->Count(), 2);
    }

    void unknownDestinationUploadsNothing() {
        const Ran ran = Run({QStringLiteral("--upload"), QStringLiteral("--to"), QStringLiteral("Нет такого"),
                             Picture(QStringLiteral("pic.png"))});
        QCOMPARE(ran.status, 1);
        QCOMPARE(ran.out, QByteArray());
        QVERIFY2(QString::fromUtf8(ran.err).contains(
                     QStringLiteral("Сервер «Нет такого» не найден среди серверов для загрузки.")),
                 ran.err.constData());
        QCOMPARE(LoadBase(BasePath())->Count(), 0);
    }

    void usageErrorsEndBeforeAnythingRuns() {
        const Ran ran = Run({QStringLiteral("--upload"), QStringLiteral("--code"), QStringLiteral("bbcode"),
                             Picture(QStringLiteral("pic.png"))});
        QCOMPARE(ran.status, 2);
        QVERIFY(ran.err.startsWith("skellion: неизвестный код «bbcode»"));
        QVERIFY(!QFile::exists(BasePath()));
    }

    void customHostFromItsUploaderFile() {
        Ran ran = AddUploader(QStringLiteral("Своя площадка"));
        QVERIFY2(ran.status == 0, ran.err.constData());
        const QString out = QString::fromUtf8(ran.out);
        QVERIFY2(out.contains(QStringLiteral("POST http://%1/api/upload").arg(host)), ran.out.constData());
        // The key is shown masked and kept out of the stored definition.
        QVERIFY(!out.contains(QStringLiteral("test-key-1")));
        QVERIFY(out.endsWith(QStringLiteral("Сервер «Своя площадка» добавлен.\n")));
        const QString uploaders =
            TestHome::Current()->DataHome() + QStringLiteral("/Ashcombe Studios/Skellion/Uploaders");
        for (const QString& name : QDir(uploaders).entryList(QDir::Files))
            QVERIFY(!ReadFile(uploaders + QLatin1Char('/') + name).contains("test-key-1"));

        ran = Run({QStringLiteral("--list-destinations")});
        QCOMPARE(ran.status, 0);
        QCOMPARE(QString::fromUtf8(ran.out), QStringLiteral("Tarnlow\nСвоя площадка\n"));

        ran = Run({QStringLiteral("--upload"), QStringLiteral("--to"), QStringLiteral("Своя площадка"),
                   Picture(QStringLiteral("pic.png"))});
        QVERIFY2(ran.status == 0, ran.err.constData());
        const std::shared_ptr<CLinks> base = LoadBase(BasePath());
        QVERIFY(base);
        QCOMPARE(base->Count(), 1);
        const CLink& entry = *base->Item(0);
        QCOMPARE(ran.out, entry.image_link.toUtf8() + '\n');
        QCOMPARE(entry.image_link,
                 QStringLiteral("http://%1/images/%2/pic.png").arg(host, NumberIn(entry.image_link)));
        QCOMPARE(entry.thumb_link(),
                 QStringLiteral("http://%1/thumbs/%2.png").arg(host, NumberIn(entry.image_link)));
    }

    void customHostRefusalsGiveTheirText_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("message");
        QTest::newRow("a wrong key") << QStringLiteral("wrong-key") << QStringLiteral("Неверный ключ API");
        QTest::newRow("no picture") << QString() << QStringLiteral("Файл не является картинкой");
    }

    void customHostRefusalsGiveTheirText() {
        QFETCH(QString, key);
        QFETCH(QString, message);
        QVERIFY(AddUploader(QStringLiteral("площадка"), key).status == 0);
        QString picture = Picture(QStringLiteral("pic.png"));
        if (key.isEmpty()) {
            picture = Folder() + QStringLiteral("/text.png");
            QVERIFY(WriteFile(picture, "no picture at all"));
        }
        const Ran ran = Run({QStringLiteral("--upload"), QStringLiteral("--to=площадка"), picture});
        QCOMPARE(ran.status, 1);
        QCOMPARE(ran.out, QByteArray());
        QVERIFY2(QString::fromUtf8(ran.err).contains(message), ran.err.constData());
        const std::shared_ptr<CLinks> base = LoadBase(BasePath());
        QVERIFY(!base || base->Count() == 0);
    }

    void addingABrokenFileFails() {
        const QString path = Folder() + QStringLiteral("/broken.sxcu");
        QVERIFY(WriteFile(path, "{\"RequestURL\": \"ftp://example.org/\"}"));
        const Ran ran = Run({QStringLiteral("--add-uploader"), path});
        QCOMPARE(ran.status, 1);
        QVERIFY(ran.err.startsWith("skellion: "));
        QVERIFY2(ran.err.contains("RequestURL"), ran.err.constData());
        QCOMPARE(Run({QStringLiteral("--list-destinations")}).out, QByteArray("Tarnlow\n"));
    }

    void unreadableFileIsToldInRussian_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes"); // none: the name is not written
        QTest::addColumn<QString>("detail");
        QTest::newRow("a file that is not there")
            << QStringLiteral("missing.sxcu") << QByteArray() << QStringLiteral("Файл не найден.");
        QTest::newRow("a folder") << QStringLiteral("folder.sxcu") << QByteArray()
                                  << QStringLiteral("Это не файл, а папка или устройство.");
        QTest::newRow("JSON cut short, in the toolkit's words")
            << QStringLiteral("cut.sxcu") << QByteArray("{\"RequestURL\":")
            << QStringLiteral("незавершённый объект");
    }

    void unreadableFileIsToldInRussian() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, detail);
        const QString path = Folder() + QStringLiteral("/") + name;
        if (name.startsWith(u"folder"))
            QVERIFY(QDir().mkpath(path));
        else if (!bytes.isEmpty())
            QVERIFY(WriteFile(path, bytes));
        const Ran ran = Run({QStringLiteral("--add-uploader"), path});
        QCOMPARE(ran.status, 1);
        QVERIFY2(QString::fromUtf8(ran.err).contains(detail), ran.err.constData());
    }

    // A windowless upload that holds the base takes the entries of another one that runs meanwhile.
    void secondWindowlessUploadHandsOverToTheFirst() {
        QProcess slow;
        const auto stopSlow = qScopeGuard([&slow] { StopStandIn(slow); });
        QProcess first;
        StartHoldingUpload(slow, first);
        if (QTest::currentTestFailed())
            return;

        const Ran second = Run({QStringLiteral("--upload"), Picture(QStringLiteral("pic.png"))});
        QVERIFY2(second.status == 0, second.err.constData());
        // Handed over: the first still held the base when the second ended.
        QCOMPARE(first.state(), QProcess::Running);
        QVERIFY(first.waitForFinished(120000));
        QVERIFY2(first.exitCode() == 0, first.readAllStandardError().constData());
        QCOMPARE(first.readAllStandardOutput().count('\n'), 10);
        const std::shared_ptr<CLinks> base = LoadBase(BasePath());
        QVERIFY(base);
        QCOMPARE(base->Count(), 11);
        bool found = false;
        for (qint32 i = 0; i < base->Count(); ++i)
            found = found || base->Item(i)->image_link.toUtf8() + '\n' == second.out;
        QVERIFY(found);
        QVERIFY(!QFile::exists(XmlFolder() + QStringLiteral("/Uploaded.XML")));
    }

    // While a windowless upload holds the base the window cannot come: the person is told, and that start
    // fails; once the upload has ended the window comes.
    void windowStartDuringAWindowlessUploadIsTold() {
        QProcess slow;
        const auto stopSlow = qScopeGuard([&slow] { StopStandIn(slow); });
        QProcess upload;
        const auto stopUpload = qScopeGuard([&upload] {
            if (upload.state() != QProcess::NotRunning)
                upload.kill();
            upload.waitForFinished();
        });
        StartHoldingUpload(slow, upload);
        if (QTest::currentTestFailed())
            return;

        QProcessEnvironment offscreen = QProcessEnvironment::systemEnvironment();
        offscreen.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess window;
        window.setProcessEnvironment(offscreen);
        window.start(QStringLiteral(SKELLION_PROGRAM), {});
        QVERIFY(window.waitForStarted());
        const QByteArray told =
            "skellion: Сейчас из командной строки идёт загрузка картинок (skellion --upload). "
            "Окно Skellion можно будет открыть, когда она закончится.\n";
        QByteArray said;
        QVERIFY(QTest::qWaitFor(
            [&] {
                said += window.readAllStandardError();
                return said.contains(told) || window.state() == QProcess::NotRunning;
            },
            60000));
        QVERIFY2(said.contains(told), said.constData());
        QCOMPARE(upload.state(), QProcess::Running);
        // Its message box waits for the person; a termination signal answers it as a closed box.
        QCOMPARE(::kill(static_cast<pid_t>(window.processId()), SIGTERM), 0);
        QVERIFY(window.waitForFinished(120000));
        QCOMPARE(window.exitStatus(), QProcess::NormalExit);
        QCOMPARE(window.exitCode(), 1);

        QVERIFY(upload.waitForFinished(120000));
        QVERIFY2(upload.exitCode() == 0, upload.readAllStandardError().constData());
        QCOMPARE(upload.readAllStandardOutput().count('\n'), 10);
        offscreen.insert(QStringLiteral("SKELLION_EXIT_WHEN_SHOWN"), QStringLiteral("1"));
        window.setProcessEnvironment(offscreen);
        window.start(QStringLiteral(SKELLION_PROGRAM), {});
        QVERIFY(window.waitForFinished(120000));
        QVERIFY2(window.exitCode() == 0, window.readAllStandardError().constData());
        QCOMPARE(LoadBase(BasePath())->Count(), 10);
    }

    // Beside a running copy the entries go over to it, and it saves them at once.
    void runningCopyTakesTheEntries() {
        PutFile(BasePath(), "<?xml version=\"1.0\"?><Links><Link><image_link>http://i.tarnlow.example/a.jpg"
                            "</image_link><image_name>a.jpg</image_name></Link></Links>");
        QProcess window;
        window.start(QStringLiteral(SKELLION_PROGRAM), {});
        QVERIFY(window.waitForStarted());
        const auto stopWindow = qScopeGuard([&window] {
            if (window.state() != QProcess::NotRunning)
                ::kill(static_cast<pid_t>(window.processId()), SIGTERM);
            window.waitForFinished(120000);
        });
        const QString socket = InstanceSocket();
        QVERIFY(QTest::qWaitFor(
            [&] { return QFile::exists(socket) || window.state() == QProcess::NotRunning; }, 60000));
        QVERIFY2(window.state() == QProcess::Running, window.readAllStandardError().constData());

        const Ran ran = Run({QStringLiteral("--upload"), Picture(QStringLiteral("pic.png"))});
        QVERIFY2(ran.status == 0, ran.err.constData());
        // The running copy owns the journal; this run never wrote one.
        QVERIFY(!QFile::exists(XmlFolder() + QStringLiteral("/Uploaded.XML")));
        std::shared_ptr<CLinks> base = LoadBase(BasePath());
        QVERIFY(base);
        QCOMPARE(base->Count(), 2);
        QCOMPARE(base->Item(1)->image_link.toUtf8() + '\n', ran.out);
        QVERIFY(!base->Item(1)->Location.isEmpty());

        QVERIFY2(window.state() == QProcess::Running, window.readAllStandardError().constData());
        QCOMPARE(::kill(static_cast<pid_t>(window.processId()), SIGTERM), 0);
        QVERIFY(window.waitForFinished(120000));
        QCOMPARE(window.exitCode(), 0);
        base = LoadBase(BasePath());
        QCOMPARE(base->Count(), 2);
    }
};

SKELLION_TEST_MAIN(tst_CommandLineUpload)
#include "tst_CommandLineUpload.moc"
