// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QLocalServer;
class QLockFile;

namespace outside {

// Lets one copy of the program run per user. The running copy holds a lock file and listens on a
// local socket, both in the user's runtime folder and named after the identifier; a later start
// knocks on that socket with its arguments (so the first copy can bring its window forward and take
// them) and is told to end.
class SingleInstanceGuard : public QObject {
    Q_OBJECT
public:
    SingleInstanceGuard();
    ~SingleInstanceGuard() override;

    // True when no other running copy holds the identifier; from then on this object holds it
    // while it lives. A lock that a crashed copy left behind is taken over.
    bool CheckInstance(const QString& identifier);

    // What a start that is turned away hands to the running copy.
    QStringList Arguments;

Q_SIGNALS:
    // Another start of the program was turned away and asks this copy to show itself.
    void ActivationRequested(const QStringList& arguments);

private:
    void Listen(const QString& socketPath);

    std::unique_ptr<QLockFile> lock_;
    std::unique_ptr<QLocalServer> server_;
};

} // namespace outside
