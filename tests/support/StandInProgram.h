// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The host stand-in as a program of its own, skellion-host-standin, started beside the test. The test's
// target defines SKELLION_HOST_STANDIN, the stand-in program's path.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>

#ifdef SKELLION_HOST_STANDIN

namespace skellion::test {

// Starts skellion-host-standin on a free port with the options given; host is where it listens.
// The caller returns when the test failed here.
inline void StartStandIn(QProcess& standin, const QStringList& options, QString& host) {
    standin.start(QStringLiteral(SKELLION_HOST_STANDIN),
                  QStringList{QStringLiteral("--port"), QStringLiteral("0")} + options);
    QVERIFY(standin.waitForStarted());
    QVERIFY(standin.waitForReadyRead(30000));
    const QByteArray line = standin.readLine().trimmed();
    QVERIFY2(line.startsWith("listening on "), line.constData());
    host = QString::fromLatin1(line.mid(13));
}

inline void StopStandIn(QProcess& standin) {
    standin.kill();
    standin.waitForFinished();
}

} // namespace skellion::test

#endif
