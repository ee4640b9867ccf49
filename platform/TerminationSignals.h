// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <array>
#include <csignal>
#include <memory>

class QSocketNotifier;

namespace outside {

// Turns SIGTERM, SIGHUP and SIGINT (a logout, a closed terminal, Ctrl+C) into a Qt signal in the event
// loop of the thread that made the object. The handler only writes the signal's number into a pipe; a
// socket notifier reads it, so nothing but write(2) runs inside the handler. A signal that was ignored
// when the program started (as under nohup) stays ignored; one that was blocked is unblocked, since it
// is handled now. One object at a time; the destructor puts the previous handlers back.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    // A signal has arrived since the object was made, whether or not anyone was connected yet.
    bool Received() const { return m_received; }

Q_SIGNALS:
    void Arrived(int signal);

private:
    void ReadPipe();

    static constexpr std::array<int, 3> Handled = {SIGTERM, SIGHUP, SIGINT};

    QSocketNotifier* m_notifier = nullptr;
    int m_readEnd = -1;
    std::array<struct sigaction, Handled.size()> m_previous{};
    std::array<bool, Handled.size()> m_installed{};
    bool m_received = false;
};

} // namespace outside
