// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/HangingUpHost.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace skellion::test {

bool ListenAndHangUp(QTcpServer& host) {
    if (!host.listen(QHostAddress::LocalHost))
        return false;
    QObject::connect(&host, &QTcpServer::newConnection, &host, [&host] {
        while (QTcpSocket* connection = host.nextPendingConnection())
            connection->abort();
    });
    return true;
}

} // namespace skellion::test
