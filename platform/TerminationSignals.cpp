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

// The pipe's write end: a handler is handed nothing but the signal's number, so this one word is all
// of the object that it can reach.
volatile sig_atomic_t SignalPipeWriteEnd = -1;

extern "C" void OnSignal(int signal) {
    const int savedErrno = errno;
    const auto byte = static_cast<unsigned char>(signal);
    // The pipe does not block: when it is full, a signal is waiting to be read anyway.
    [[maybe_unused]] const ssize_t written = ::write(SignalPipeWriteEnd, &byte, 1);
    errno = savedErrno;
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent)
    : QObject(parent) {
    Q_ASSERT(SignalPipeWriteEnd < 0);
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        qWarning("No pipe for the termination signals: %s", strerror(errno));
        return;
    }
    m_readEnd = ends[0];
    SignalPipeWriteEnd = ends[1];
    m_notifier = new QSocketNotifier(m_readEnd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::ReadPipe);

    sigset_t unblock;
    sigemptyset(&unblock);
    for (std::size_t i = 0; i < Handled.size(); ++i) {
        struct sigaction action {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        if (::sigaction(Handled[i], nullptr, &m_previous[i]) != 0 || m_previous[i].sa_handler == SIG_IGN)
            continue;
        m_installed[i] = ::sigaction(Handled[i], &action, nullptr) == 0;
        if (m_installed[i])
            sigaddset(&unblock, Handled[i]);
    }
    ::pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
}

TerminationSignals::~TerminationSignals() {
    for (std::size_t i = 0; i < Handled.size(); ++i) {
        if (m_installed[i])
            ::sigaction(Handled[i], &m_previous[i], nullptr);
        m_installed[i] = false;
    }
    if (m_readEnd < 0)
        return;
    delete m_notifier;
    ::close(SignalPipeWriteEnd);
    ::close(m_readEnd);
    SignalPipeWriteEnd = -1;
}

void TerminationSignals::ReadPipe() {
    unsigned char bytes[16];
    ssize_t count;
    while ((count = ::read(m_readEnd, bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < count; ++i) {
            m_received = true;
            Q_EMIT Arrived(bytes[i]);
        }
    }
}

} // namespace outside
