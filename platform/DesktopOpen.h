// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QProcess>
#include <QString>

namespace outside {

// Opens a file with the desktop's default application through xdg-open, and tells how that ended:
// xdg-open ends with a failure status when nothing on the desktop takes the file. Without a desktop
// environment xdg-open waits for the application it started, so the answer may come much later.
class DesktopOpen : public QObject {
    Q_OBJECT
public:
    // Starts at once; Ended follows from the event loop, and the object then deletes itself.
    DesktopOpen(const QString& path, QObject* parent);

Q_SIGNALS:
    // False when xdg-open could not be started or found no way to open the file.
    void Ended(bool opened);

private:
    void End(bool opened);

    QProcess process_;
    bool ended_ = false;
};

} // namespace outside
