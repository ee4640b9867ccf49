#include "outside/FormData.h"

#include <QRandomGenerator>

namespace outside {

namespace {

// Names and file names are quoted; a quote or a line break inside is percent-encoded, as browsers do.
QByteArray Quoted(const QString& text) {
    QByteArray quoted = text.toUtf8();
    // A name such as a"b goes out as "a%22b": a bare quote would end the name early.
    quoted.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
    return '"' + quoted + '"';
}

// Line breaks are dropped, not encoded: one in a content type would end the header line and let
// the rest pass for another header or for the body.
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
    EndPart();
}

void FormData::BeginPart(const QString& name, const QString* fileName, const QString& contentType,
                         qsizetype dataSize) {
    Body_.chop(Boundary_.size() + 6); // the closing delimiter "--boundary--\r\n"
    QByteArray head = "--" + Boundary_ + "\r\nContent-Disposition: form-data; name=" + Quoted(name);
    if (fileName)
        head += "; filename=" + Quoted(*fileName) + "\r\nContent-Type: " + HeaderValue(contentType);
    head += "\r\n\r\n";
    Body_.reserve(Body_.size() + head.size() + dataSize + Boundary_.size() + 8);
    Body_ += head;
}

void FormData::EndPart() {
    if (!Body_.isEmpty())
        Body_ += "\r\n";
    Body_ += "--" + Boundary_ + "--\r\n";
}

void FormData::AddField(const QString& name, const QString& value) {
    const QByteArray data = value.toUtf8();
    BeginPart(name, nullptr, QString(), data.size());
    Body_ += data;
    EndPart();
}

void FormData::AddFile(const QString& field, const QString& fileName, const QString& contentType,
                       const QByteArray& data) {
    BeginPart(field, &fileName,
              contentType.isEmpty() ? QStringLiteral("application/octet-stream") : contentType, data.size());
    Body_ += data;
    EndPart();
}

QString FormData::FormHeaders() const {
    return QStringLiteral("Content-Type: multipart/form-data; boundary=") + QString::fromLatin1(Boundary_) +
           QStringLiteral("\r\n");
}

} // namespace outside
