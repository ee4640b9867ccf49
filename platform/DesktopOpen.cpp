// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/DesktopOpen.h"

#include <utility>

namespace outside {

DesktopOpen::DesktopOpen(const QString& path, QObject* parent)
    : QObject(parent) {
    // What it says goes where the program's own messages go; nothing waits for it to read.
    process_.setProcessChannelMode(QProcess::ForwardedChannels);
    process_.setStandardInputFile(QProcess::nullDevice());
    connect(&process_, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
        End(status == QProcess::NormalExit && exitCode == 0);
    });
    connect(&process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            End(false);
    });
    process_.start(QStringLiteral("xdg-open"), {path});
}

void DesktopOpen::End(bool opened) {
    if (std::exchange(ended_, true))
        return;
    Q_EMIT Ended(opened);
    deleteLater();
}

} // namespace outside
