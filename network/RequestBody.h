// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <QString>

namespace outside {

// The body of a request: pieces of bytes and files on disk, sent one after the other and never joined.
// A file's bytes are read while the request goes out, in bounded pieces, so a file of any size costs
// no more memory than one piece.
class RequestBody {
public:
    struct Piece {
        QByteArray bytes; // kept, not copied: it must not change while the body is in use
        QString path;     // a file on disk when not empty
    };

    RequestBody() = default;
    // One piece of bytes; empty bytes make an empty body.
    RequestBody(const QByteArray& bytes) { Append(bytes); }
    RequestBody(const QByteArrayList& parts);

    void Append(const QByteArray& bytes);
    void AppendFile(const QString& path);

    const QList<Piece>& Pieces() const { return Pieces_; }
    // The pieces in memory, files read whole: only for bodies known to be small.
    QByteArrayList InMemory() const;

private:
    QList<Piece> Pieces_;
};

} // namespace outside
