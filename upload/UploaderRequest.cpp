// SPDX-License-Identifier: GPL-3.0-or-later
#include "upload/UploaderRequest.h"

#include "network/FormData.h"
#include "network/HttpRequest.h"

#include <QUrl>

namespace UploaderRequest {

namespace {

using CustomUploaders::SentValue;

QByteArray QueryEncoded(const QString& text) {
    return QUrl::toPercentEncoding(text);
}

// application/x-www-form-urlencoded of the UTF-8 bytes: a space as "+", "~" encoded as forms have it.
QByteArray FormEncoded(const QString& text) {
    return QUrl::toPercentEncoding(text, "* ", "~").replace(' ', '+');
}

outside::Result Refused(const QString& name, const QString& why) {
    return outside::Result::Failure(
        QStringLiteral("Не удалось загрузить картинку на сервер %1. %2").arg(name, why));
}

} // namespace

outside::Result Build(const UploaderDefinition& definition, const UploaderTemplates& templates,
                      UploaderSyntax::Evaluation& evaluation, const Upload& upload,
                      outside::HttpRequest& request, outside::HttpMessage& message) {
    QString address = evaluation.Evaluate(templates.RequestURL).trimmed();
    QByteArray query;
    QString headers;
    QString userAgent;
    bool contentType = false;
    QList<std::pair<QString, QString>> fields;
    for (qsizetype i = 0; i < definition.Values.size(); ++i) {
        const QString name = evaluation.Evaluate(templates.Names[i]);
        const QString value = evaluation.Evaluate(templates.Values[i]);
        switch (definition.Values[i].Where) {
        case SentValue::Kind::Header:
            if (name.contains(u'\r') || name.contains(u'\n') || value.contains(u'\r') ||
                value.contains(u'\n') || value.contains(QChar(0)))
                return Refused(
                    definition.Name,
                    QStringLiteral("В заголовке «%1» получился перевод строки.").arg(name.simplified()));
            if (name.compare(u"User-Agent", Qt::CaseInsensitive) == 0) {
                userAgent = value;
                continue;
            }
            if (name.compare(u"Content-Type", Qt::CaseInsensitive) == 0) {
                // A multipart body names its own boundary.
                if (definition.Body == QLatin1String("MultipartFormData"))
                    continue;
                contentType = true;
            }
            headers += name + QStringLiteral(": ") + value + QStringLiteral("\r\n");
            break;
        case SentValue::Kind::Parameter:
            query += (query.isEmpty() ? "" : "&") + QueryEncoded(name) + '=' + QueryEncoded(value);
            break;
        case SentValue::Kind::Argument:
            fields.append({name, value});
            break;
        }
    }
    if (!query.isEmpty())
        address += (address.contains(u'?') ? u'&' : u'?') + QString::fromLatin1(query);
    if (!request.ParseUrl(address, message.Host, message.Port, message.Path)) {
        // The query may carry a key and a secret address a token: the refusal shows neither.
        if (definition.AddressSecret)
            return Refused(definition.Name,
                           QStringLiteral("Адрес запроса не является адресом http или https."));
        return Refused(definition.Name,
                       QStringLiteral("Адрес запроса «%1» не является адресом http или https.")
                           .arg(address.section(u'?', 0, 0)));
    }

    const QString& body = definition.Body;
    const auto type = [&](const QString& value) {
        if (!contentType)
            headers += QStringLiteral("Content-Type: ") + value + QStringLiteral("\r\n");
    };
    if (body == QLatin1String("MultipartFormData")) {
        outside::FormData form;
        for (const auto& [name, value] : fields)
            form.AddField(name, value);
        const QString field = evaluation.Evaluate(templates.FileFormName);
        if (upload.Path.isEmpty())
            form.AddFile(field, upload.FileName, upload.MimeType, upload.Bytes);
        else
            form.AddFileFromDisk(field, upload.FileName, upload.MimeType, upload.Path);
        headers += form.FormHeaders();
        message.Body = form.FormRequestBody();
    } else if (body == QLatin1String("FormURLEncoded")) {
        QByteArray encoded;
        for (const auto& [name, value] : fields)
            encoded += (encoded.isEmpty() ? "" : "&") + FormEncoded(name) + '=' + FormEncoded(value);
        type(QStringLiteral("application/x-www-form-urlencoded"));
        message.Body = encoded;
    } else if (body == QLatin1String("JSON")) {
        type(QStringLiteral("application/json"));
        message.Body = evaluation.Evaluate(templates.Data, UploaderSyntax::Escape::Json).toUtf8();
    } else if (body == QLatin1String("XML")) {
        type(QStringLiteral("application/xml"));
        message.Body = evaluation.Evaluate(templates.Data, UploaderSyntax::Escape::Xml).toUtf8();
    } else if (body == QLatin1String("Binary")) {
        type(upload.MimeType.isEmpty() ? QStringLiteral("application/octet-stream") : upload.MimeType);
        outside::RequestBody bytes;
        if (upload.Path.isEmpty())
            bytes.Append(upload.Bytes);
        else
            bytes.AppendFile(upload.Path);
        message.Body = bytes;
    }
    message.Verb = definition.Method;
    message.Headers = headers;
    message.UserAgent = userAgent;
    return {};
}

} // namespace UploaderRequest
