// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Small helpers of the test servers that work on plain sockets.

#include <QByteArray>

namespace skellion::test::sockets {

enum class Ready { Readable, Timeout, Gone };

// Waits up to ms (-1: without end) for bytes from the peer (forBytes), or only for it to leave;
// Gone when it left or wake became readable.
Ready WaitFor(int socket, int wake, int ms, bool forBytes);
// A listening socket on 127.0.0.1 with a free port, or -1.
int ListenOnLoopback(quint16& port);
// A connection to 127.0.0.1 at port, or -1.
int ConnectToLoopback(quint16 port);
// Appends what the peer sends next; false when it left.
bool Receive(int socket, int wake, QByteArray& into);
bool SendAll(int socket, const QByteArray& bytes);

} // namespace skellion::test::sockets
