// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/TerminationSignals.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace outside {

namespace {

constexpr std::array<int, 3> Handled = {SIGTERM, SIGHUP, SIGINT};

// The pipe's ends; written by the handler, so plain ints that it can read at any moment.
volatile sig_atomic_t writeEnd = -1;
int readEnd = -1;
std::array<struct sigaction, Handled.size()> previous{};
std::array<bool, Handled.size()> installed{};

extern "C" void OnSignal(int signal) {
    const int savedErrno = errno;
    const auto byte = static_cast<unsigned char>(signal);
    // The pipe does not block: when it is full, a signal is waiting to be read anyway.
    [[maybe_unused]] const ssize_t written = ::write(writeEnd, &byte, 1);
    errno = savedErrno;
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent)
    : QObject(parent) {
    Q_ASSERT(readEnd < 0);
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        qWarning("No pipe for the termination signals: %s", strerror(errno));
        return;
    }
    readEnd = ends[0];
    writeEnd = ends[1];
    m_notifier = new QSocketNotifier(readEnd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::ReadPipe);

    sigset_t unblock;
    sigemptyset(&unblock);
    for (std::size_t i = 0; i < Handled.size(); ++i) {
        struct sigaction action {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        if (::sigaction(Handled[i], nullptr, &previous[i]) != 0 || previous[i].sa_handler == SIG_IGN)
            continue;
        installed[i] = ::sigaction(Handled[i], &action, nullptr) == 0;
        if (installed[i])
            sigaddset(&unblock, Handled[i]);
    }
    ::pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
}

TerminationSignals::~TerminationSignals() {
    for (std::size_t i = 0; i < Handled.size(); ++i) {
        if (installed[i])
            ::sigaction(Handled[i], &previous[i], nullptr);
        installed[i] = false;
    }
    if (readEnd < 0)
        return;
    delete m_notifier;
    ::close(writeEnd);
    ::close(readEnd);
    writeEnd = -1;
    readEnd = -1;
}

void TerminationSignals::ReadPipe() {
    unsigned char bytes[16];
    ssize_t count;
    while ((count = ::read(readEnd, bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < count; ++i) {
            m_received = true;
            Q_EMIT Arrived(bytes[i]);
        }
    }
}

} // namespace outside
