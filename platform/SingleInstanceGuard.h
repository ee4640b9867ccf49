// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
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
// them) and is told to end, or that the running copy has no window to show. A windowless upload hands
// its new entries to the running copy the same way and waits for its answer.
class SingleInstanceGuard : public QObject {
    Q_OBJECT
public:
    SingleInstanceGuard();
    ~SingleInstanceGuard() override;

    // True when no other running copy holds the identifier; from then on this object holds it
    // while it lives. A lock that a crashed copy left behind is taken over, and so is one whose copy
    // ends as this one knocks.
    bool CheckInstance(const QString& identifier);
    // As CheckInstance, without the knock, for a copy without a window: false while another copy holds
    // the identifier. While this object holds it, a start that knocks is told that no window can show.
    bool Hold(const QString& identifier);
    // After CheckInstance was refused: the copy that holds the identifier has no window (a windowless
    // upload), so nothing of this start was shown.
    bool HolderHasNoWindow() const { return holderHasNoWindow_; }

    // Hands entries (the text of an upload journal, never empty) to the copy that holds the identifier,
    // which merges them into its base. True once it answered that its base holds them, saved.
    static bool HandEntries(const QString& identifier, const QByteArray& entries);

    // What a start that is turned away hands to the running copy.
    QStringList Arguments;

Q_SIGNALS:
    // Another start of the program was turned away and asks this copy to show itself.
    void ActivationRequested(const QStringList& arguments);
    // Another process hands entries to merge; a receiver sets taken once the base holds them, saved.
    void EntriesHanded(const QByteArray& entries, bool& taken);

private:
    enum class Holding { Taken, Unguarded, HeldElsewhere };
    // waitMs: how long a lock held elsewhere is waited for.
    Holding Take(const QString& identifier, int waitMs = 0);
    void Listen(const QString& socketPath);

    bool windowless_ = false;
    bool holderHasNoWindow_ = false;
    std::unique_ptr<QLockFile> lock_;
    std::unique_ptr<QLocalServer> server_;
};

} // namespace outside
