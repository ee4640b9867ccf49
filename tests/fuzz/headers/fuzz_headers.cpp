// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as the header block of the host's answer. Aborts when the cookie read from it could break
// the header it is sent back in, or reads otherwise when sent back; when a cookie can still be read
// from the header text written to the debug files; or when that text lost or changed any other line.

#include "network/HttpRequest.h"
#include "tests/fuzz/FuzzSupport.h"
#include "upload/modTarnlowUpload.h"

#include <QByteArrayList>

#include <cstdint>

using namespace skellion::fuzz;

namespace {
const QByteArray Removed = "Set-Cookie: (removed)\r";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray headers(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    const QString cookie = outside::HttpRequest::ExtractCookie(headers);
    for (const QChar c : cookie)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            Fail("the cookie holds a control character");
    // Each pair sent back on a Set-Cookie line of its own reads back as the same cookie.
    QByteArray again;
    for (const QString& pair : cookie.split(QStringLiteral("; "), Qt::SkipEmptyParts))
        again += "Set-Cookie: " + pair.toLatin1() + "\r\n";
    if (outside::HttpRequest::ExtractCookie(again) != cookie)
        Fail("the cookie, sent back, reads otherwise");

    const QByteArray written = modTarnlowUpload::WithoutCookies(headers);
    if (!outside::HttpRequest::ExtractCookie(written).isEmpty())
        Fail("a cookie reaches the debug file");
    QByteArrayList lines = headers.split('\n');
    lines.removeAll(QByteArray());
    QByteArrayList writtenLines = written.split('\n');
    if (writtenLines.takeLast() != QByteArray())
        Fail("the written text does not end with a line break");
    if (writtenLines.size() != lines.size())
        Fail("the written text has other lines than the header block");
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (writtenLines[i] != lines[i] && writtenLines[i] != Removed)
            Fail("a line of the header block was changed");
    return 0;
}
