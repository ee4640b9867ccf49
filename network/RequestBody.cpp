// SPDX-License-Identifier: GPL-3.0-or-later
#include "network/RequestBody.h"

#include "files/FileServices.h"

namespace outside {

RequestBody::RequestBody(const QByteArrayList& parts) {
    for (const QByteArray& part : parts)
        Append(part);
}

void RequestBody::Append(const QByteArray& bytes) {
    if (!bytes.isEmpty())
        Pieces_.append({bytes, QString()});
}

void RequestBody::AppendFile(const QString& path) {
    Pieces_.append({QByteArray(), path});
}

QByteArrayList RequestBody::InMemory() const {
    QByteArrayList parts;
    for (const Piece& piece : Pieces_)
        parts.append(piece.path.isEmpty() ? piece.bytes : FileServices::LoadFile(piece.path));
    return parts;
}

} // namespace outside
