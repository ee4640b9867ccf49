#pragma once

#include <QByteArray>
#include <QString>

namespace outside {

// One multipart/form-data post: the parts in the order they were added, a file part's bytes unchanged.
class FormData {
public:
    FormData();

    // The value travels as UTF-8.
    void AddField(const QString& name, const QString& value);
    void AddFile(const QString& field, const QString& fileName, const QString& contentType,
                 const QByteArray& data);

    // The header line that describes FormBody, ended by CR LF.
    QString FormHeaders() const;
    QByteArray FormBody() const { return Body_; }

private:
    void BeginPart(const QString& name, const QString* fileName, const QString& contentType,
                   qsizetype dataSize);
    void EndPart();

    QByteArray Boundary_;
    QByteArray Body_; // always a complete form, closing delimiter included
};

} // namespace outside
