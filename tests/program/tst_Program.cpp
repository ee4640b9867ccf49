// SPDX-License-Identifier: GPL-3.0-or-later
// The program itself, started as a child process in the test's home.

#include "files/FileServices.h"
#include "linkbase/CLinks.h"
#include "tests/program/ProgramRuns.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestHome.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>

#include <csignal>
#include <memory>
#include <optional>

using skellion::test::BasePath;
using skellion::test::IniPath;
using skellion::test::InstanceSocket;
using skellion::test::LoadBase;
using skellion::test::PutFile;
using skellion::test::ReadFile;
using skellion::test::TestHome;
using skellion::test::WithoutDisplay;
using skellion::test::WrittenForm;

namespace {

// Waits for the program to end by itself; on failure says what it wrote.
bool Ended(QProcess& program) {
    const bool ended = program.waitForFinished(120000);
    if (!ended)
        program.kill();
    program.waitForFinished();
    if (!ended || program.exitStatus() != QProcess::NormalExit || program.exitCode() != 0)
        qWarning("skellion ended with %d: %s", program.exitCode(),
                 program.readAllStandardError().constData());
    return ended && program.exitStatus() == QProcess::NormalExit;
}

} // namespace

class tst_Program : public QObject {
    Q_OBJECT

    const QByteArray seedBase = "<?xml version=\"1.0\"?><Links>"
                                "<Link><image_link>http://i.tarnlow.example/a.jpg</image_link>"
                                "<image_name>a.jpg</image_name></Link>"
                                "<Link><image_link>http://i.tarnlow.example/b.jpg</image_link>"
                                "<image_name>b.jpg</image_name></Link></Links>";

    // The seed as the program writes it.
    static QByteArray OwnForm(const QString& path) {
        const std::shared_ptr<CLinks> links = LoadBase(path);
        return links ? WrittenForm(*links) : QByteArray();
    }

private Q_SLOTS:
    void init() {
        QDir(TestHome::Current()->ConfigHome()).removeRecursively();
        QDir(TestHome::Current()->DataHome()).removeRecursively();
        // A timeout below one second reads as three minutes: corrected in memory at start, written
        // only by the closing sequence.
        PutFile(IniPath(), "[HTTP]\nTimeout=500\n");
        PutFile(BasePath(), seedBase);
    }

    void signalEndsItAsClosingTheWindowDoes_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGHUP") << SIGHUP;
        QTest::newRow("SIGINT") << SIGINT;
    }

    void signalEndsItAsClosingTheWindowDoes() {
        QFETCH(int, signal);
        const QByteArray own = OwnForm(BasePath());
        QProcess program;
        // Held back in the child until the program handles it, so it comes at any moment of the start.
        program.setChildProcessModifier([signal] {
            sigset_t set;
            sigemptyset(&set);
            sigaddset(&set, signal);
            ::sigprocmask(SIG_BLOCK, &set, nullptr);
        });
        program.start(QStringLiteral(SKELLION_PROGRAM), {});
        QVERIFY(program.waitForStarted());
        QCOMPARE(::kill(static_cast<pid_t>(program.processId()), signal), 0);
        QVERIFY(Ended(program));
        QCOMPARE(program.exitCode(), 0);

        const QSettings ini(IniPath(), QSettings::IniFormat);
        QCOMPARE(ini.value(QStringLiteral("HTTP/Timeout")).toInt(), 180000);
        QVERIFY(ini.contains(QStringLiteral("List/Last Selected")));
        // Nothing changed the base, but the program did not write the seed: the close writes it in the
        // program's own form.
        QCOMPARE(ReadFile(BasePath()), own);
        QVERIFY(own != seedBase);
    }

    void closesWhenShownIfAsked() {
        const QByteArray own = OwnForm(BasePath());
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("SKELLION_EXIT_WHEN_SHOWN"), QStringLiteral("1"));
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(SKELLION_PROGRAM), {});
        QVERIFY(Ended(program));
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(QSettings(IniPath(), QSettings::IniFormat).value(QStringLiteral("HTTP/Timeout")).toInt(),
                 180000);
        // The seed is written once in the program's own form; the next start and close leave it alone.
        QCOMPARE(ReadFile(BasePath()), own);
        const std::optional<outside::FileServices::Stamp> written =
            outside::FileServices::StampOf(BasePath());
        QVERIFY(written);
        QProcess again;
        again.setProcessEnvironment(environment);
        again.start(QStringLiteral(SKELLION_PROGRAM), {});
        QVERIFY(Ended(again));
        QCOMPARE(again.exitCode(), 0);
        QCOMPARE(ReadFile(BasePath()), own);
        QVERIFY(outside::FileServices::StampOf(BasePath()) == written);
    }

    void options_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArray>("err");
        QTest::newRow("unknown option: usage on standard error")
            << QStringList{QStringLiteral("--frobnicate")} << 2 << QByteArray()
            << QByteArray(
                   "skellion: неизвестный параметр «--frobnicate»\nИспользование: skellion [КАРТИНКА…]\n");
        QTest::newRow("unknown option after a picture")
            << QStringList{QStringLiteral("a.png"), QStringLiteral("-q")} << 2 << QByteArray()
            << QByteArray("skellion: неизвестный параметр «-q»\n");
        QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << 0
                                << QByteArray("Использование: skellion [КАРТИНКА…]\n") << QByteArray();
        QTest::newRow("--version") << QStringList{QStringLiteral("--version")} << 0
                                   << QByteArray("Skellion " SKELLION_VERSION "\n") << QByteArray();
        QTest::newRow("--help after toolkit options")
            << QStringList{QStringLiteral("-platform"), QStringLiteral("xcb"), QStringLiteral("--help")} << 0
            << QByteArray("Использование: skellion [КАРТИНКА…]\n") << QByteArray();
    }

    // Such a start ends at once: no window system touched, no running copy, nothing read or written.
    void options() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, err);
        QProcess program;
        program.setProcessEnvironment(WithoutDisplay(QStringLiteral("xcb")));
        program.start(QStringLiteral(SKELLION_PROGRAM), arguments);
        QVERIFY(program.waitForFinished(120000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), exitCode);
        const QByteArray stdOut = program.readAllStandardOutput();
        const QByteArray stdErr = program.readAllStandardError();
        QVERIFY2(out.isEmpty() ? stdOut.isEmpty() : stdOut.startsWith(out), stdOut.constData());
        QVERIFY2(err.isEmpty() ? !stdErr.contains("skellion") : stdErr.startsWith(err), stdErr.constData());
        QVERIFY(QDir(TestHome::Current()->RuntimeDir()).entryList(QDir::Files).isEmpty());
        QCOMPARE(ReadFile(IniPath()), QByteArray("[HTTP]\nTimeout=500\n"));
        QCOMPARE(ReadFile(BasePath()), seedBase);
    }

    // A second start hands its picture to the running copy and ends, every time with status 0, however
    // far the running copy or its own start has come.
    void secondStartEndsCleanly() {
        const QString picture = TestHome::Current()->Path() + QStringLiteral("/кот.png");
        QVERIFY(PutFile(picture, QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(64, 'p')));
        QProcess first;
        first.start(QStringLiteral(SKELLION_PROGRAM), {});
        QVERIFY(first.waitForStarted());
        const QString socket = InstanceSocket();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(socket), 60000);
        for (int start = 0; start < 25; ++start) {
            QProcess second;
            second.start(QStringLiteral(SKELLION_PROGRAM), {picture});
            QVERIFY(Ended(second));
            QVERIFY2(second.exitCode() == 0, qPrintable(QStringLiteral("start %1").arg(start)));
        }
        QCOMPARE(::kill(static_cast<pid_t>(first.processId()), SIGTERM), 0);
        QVERIFY(Ended(first));
        QCOMPARE(first.exitCode(), 0);
        QVERIFY(ReadFile(TestHome::Current()->DataHome() +
                         QStringLiteral("/Ashcombe Studios/Skellion/Uplods.LST"))
                    .contains("кот.png"));
    }

    // --debug is an option of a start that runs.
    void debugStartRuns() {
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("SKELLION_EXIT_WHEN_SHOWN"), QStringLiteral("1"));
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(SKELLION_PROGRAM), {QStringLiteral("--debug")});
        QVERIFY(Ended(program));
        QCOMPARE(program.exitCode(), 0);
    }
};

SKELLION_TEST_MAIN(tst_Program)
#include "tst_Program.moc"
