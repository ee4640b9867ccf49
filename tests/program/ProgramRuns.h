// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program itself run as a child process in the test's home. The test's target defines
// SKELLION_PROGRAM, and SKELLION_HOST_STANDIN where the program uploads to the stand-in program.

#include "tests/support/StandInProgram.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestHome.h"

#include <QByteArray>
#include <QProcess>
#include <QSignalSpy>
#include <QString>
#include <QStringList>
#include <QTest>

namespace skellion::test {

inline QString IniPath() {
    return TestHome::Current()->ConfigHome() + QStringLiteral("/Ashcombe Studios/Skellion.ini");
}

inline QString XmlFolder() {
    return TestHome::Current()->DataHome() + QStringLiteral("/Ashcombe Studios/Skellion/XML");
}

inline QString BasePath() {
    return XmlFolder() + QStringLiteral("/Links.XML");
}

// No window system can be reached: no display, and the platform given, one that needs a display or one
// that does not exist.
inline QProcessEnvironment WithoutDisplay(const QString& platform) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    return environment;
}

// Where a running copy of the program listens for another one.
inline QString InstanceSocket() {
    return TestHome::Current()->RuntimeDir() +
           QStringLiteral("/{FC48249E-44AC-4141-A6B4-E910D7AB87BC}.socket");
}

// The settings that send the uploads to the stand-in listening at host.
inline void UseHost(const QString& host) {
    PutFile(
        IniPath(),
        QStringLiteral("[HTTP]\nTimeout=30000\n[Tarnlow]\nMainHost=%1\nAccountHost=%1\n").arg(host).toUtf8());
}

// How a run of the program ended: status -1 when it did not start, did not end or crashed.
struct Ran {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

enum class Waiting {
    Blocked,   // the test's own events wait meanwhile
    WithEvents // the test's events run meanwhile, so that its own servers answer the program
};

// One run of the program with the arguments; input is its standard input, closed after it.
inline Ran RunProgram(const QProcessEnvironment& environment, const QStringList& arguments,
                      const QByteArray& input = QByteArray(), Waiting waiting = Waiting::Blocked) {
    QProcess program;
    program.setProcessEnvironment(environment);
    QSignalSpy finished(&program, &QProcess::finished);
    program.start(QStringLiteral(SKELLION_PROGRAM), arguments);
    Ran ran;
    if (!program.waitForStarted())
        return ran;
    if (!input.isEmpty())
        program.write(input);
    program.closeWriteChannel();
    const bool ended =
        waiting == Waiting::WithEvents ? finished.wait(120000) : program.waitForFinished(120000);
    if (!ended) {
        program.kill();
        program.waitForFinished();
        return ran;
    }
    ran.status = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    ran.out = program.readAllStandardOutput();
    ran.err = program.readAllStandardError();
    return ran;
}

} // namespace skellion::test
