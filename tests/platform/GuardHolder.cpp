// SPDX-License-Identifier: GPL-3.0-or-later
// Holds the single-instance guard in a process of its own: prints "ready" once it holds it,
// "activated" for every activation request, "entries N" for N bytes of entries handed to it (taken
// unless they are "refuse"), and ends when its standard input closes. With "--windowless" it holds the
// guard as a copy without a window does.

#include "platform/Application.h"
#include "platform/SingleInstanceGuard.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    outside::SetupApplication();
    outside::SingleInstanceGuard guard;
    const QString identifier = QLatin1String(outside::ApplicationIdentifier);
    const bool windowless = QCoreApplication::arguments().contains(QStringLiteral("--windowless"));
    if (!(windowless ? guard.Hold(identifier) : guard.CheckInstance(identifier)))
        return 2;
    QObject::connect(&guard, &outside::SingleInstanceGuard::ActivationRequested, [] {
        std::fputs("activated\n", stdout);
        std::fflush(stdout);
    });
    QObject::connect(&guard, &outside::SingleInstanceGuard::EntriesHanded,
                     [](const QByteArray& entries, bool& taken) {
                         std::printf("entries %lld\n", static_cast<long long>(entries.size()));
                         std::fflush(stdout);
                         taken = entries != "refuse";
                     });
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&input] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
        }
    });
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    return QCoreApplication::exec();
}
