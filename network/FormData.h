// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "network/RequestBody.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

namespace outside {

// One multipart/form-data post: the parts in the order they were added, a file part's bytes unchanged.
class FormData {
public:
    FormData();

    // The value travels as UTF-8.
    void AddField(const QString& name, const QString& value);
    // data is kept, not copied: it must not change while the form is in use.
    void AddFile(const QString& field, const QString& fileName, const QString& contentType,
                 const QByteArray& data);
    // A file part whose bytes are read from path while the request goes out, never whole in memory.
    void AddFileFromDisk(const QString& field, const QString& fileName, const QString& contentType,
                         const QString& path);

    // The header line that describes the body, ended by CR LF.
    QString FormHeaders() const;
    // The body in one piece.
    QByteArray FormBody() const { return FormBodyParts().join(); }
    // The same body in pieces, a file's bytes among them as they were given (a file on disk read whole).
    QByteArrayList FormBodyParts() const;
    // The body as it is sent: files on disk stay there until the request reads them.
    RequestBody FormRequestBody() const;

private:
    void Begin(const QString& name, const QString* fileName, const QString& contentType);
    void AppendText(const QByteArray& text);

    QByteArray Boundary_;
    QList<RequestBody::Piece> Parts_; // the body so far, without the closing delimiter
    bool LastIsData_ = false;
};

} // namespace outside
