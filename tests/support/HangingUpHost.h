// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QTcpServer;

namespace skellion::test {

// Makes host listen on 127.0.0.1 and hang up at once on every connection: for a test where only what a
// proxy was asked counts. False when it cannot listen.
bool ListenAndHangUp(QTcpServer& host);

} // namespace skellion::test
