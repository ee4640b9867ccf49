// SPDX-License-Identifier: GPL-3.0-or-later
#include "network/FormData.h"

#include <QRandomGenerator>

namespace outside {

namespace {

// Names and file names are quoted; a quote or a line break inside is percent-encoded, as browsers do.
QByteArray Quoted(const QString& text) {
    QByteArray quoted = text.toUtf8();
    quoted.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
    return '"' + quoted + '"';
}

QByteArray HeaderValue(const QString& text) {
    QByteArray value = text.toUtf8();
    value.replace('\r', "").replace('\n', "");
    return value;
}

} // namespace

FormData::FormData() {
    // 128 random bits: the chance that a file holds the boundary is negligible, so the data is not searched.
    const quint64 high = QRandomGenerator::system()->generate64();
    const quint64 low = QRandomGenerator::system()->generate64();
    Boundary_ = "----SkellionFormBoundary" + QByteArray::number(high, 16).rightJustified(16, '0') +
                QByteArray::number(low, 16).rightJustified(16, '0');
}

void FormData::AppendText(const QByteArray& text) {
    if (Parts_.isEmpty() || LastIsData_)
        Parts_.append({text, QString()});
    else
        Parts_.last().bytes.append(text);
    LastIsData_ = false;
}

void FormData::Begin(const QString& name, const QString* fileName, const QString& contentType) {
    QByteArray head = "--" + Boundary_ + "\r\nContent-Disposition: form-data; name=" + Quoted(name);
    if (fileName)
        head += "; filename=" + Quoted(*fileName) + "\r\nContent-Type: " + HeaderValue(contentType);
    head += "\r\n\r\n";
    AppendText(head);
}

void FormData::AddField(const QString& name, const QString& value) {
    Begin(name, nullptr, QString());
    AppendText(value.toUtf8() + "\r\n");
}

void FormData::AddFile(const QString& field, const QString& fileName, const QString& contentType,
                       const QByteArray& data) {
    Begin(field, &fileName, contentType.isEmpty() ? QStringLiteral("application/octet-stream") : contentType);
    Parts_.append({data, QString()});
    LastIsData_ = true;
    AppendText("\r\n");
}

void FormData::AddFileFromDisk(const QString& field, const QString& fileName, const QString& contentType,
                               const QString& path) {
    Begin(field, &fileName, contentType.isEmpty() ? QStringLiteral("application/octet-stream") : contentType);
    Parts_.append({QByteArray(), path});
    LastIsData_ = true;
    AppendText("\r\n");
}

QString FormData::FormHeaders() const {
    return QStringLiteral("Content-Type: multipart/form-data; boundary=") + QString::fromLatin1(Boundary_) +
           QStringLiteral("\r\n");
}

RequestBody FormData::FormRequestBody() const {
    RequestBody body;
    for (const RequestBody::Piece& piece : Parts_) {
        if (piece.path.isEmpty())
            body.Append(piece.bytes);
        else
            body.AppendFile(piece.path);
    }
    body.Append("--" + Boundary_ + "--\r\n");
    return body;
}

QByteArrayList FormData::FormBodyParts() const {
    return FormRequestBody().InMemory();
}

} // namespace outside
