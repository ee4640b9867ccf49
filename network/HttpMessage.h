// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "network/RequestBody.h"

#include <QString>
#include <QtGlobal>

namespace outside {

// What one HTTP request sends, as HttpRequest takes it.
struct HttpMessage {
    QString Host{};
    quint16 Port = 80;
    QString Verb = QStringLiteral("GET");
    // Keeps the query, percent-encoded.
    QString Path = QStringLiteral("/");
    // "HTTP/1.1" (also when empty), "HTTP/1.0" or "HTTP/2".
    QString Version = QStringLiteral("HTTP/1.1");
    QString Referer{};
    // Header lines "Name: value", each ended by CR LF.
    QString Headers{};
    RequestBody Body{};
    // Milliseconds for the connection and the answer's header block, and of silence afterwards, before
    // the exchange is given up; 0 for none.
    qint32 Timeout = 0;
    QString UserAgent{};
};

} // namespace outside
