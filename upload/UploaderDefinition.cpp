// SPDX-License-Identifier: GPL-3.0-or-later
#include "upload/UploaderDefinition.h"

#include <QSet>

namespace {

QString FieldOf(CustomUploaders::SentValue::Kind kind) {
    switch (kind) {
    case CustomUploaders::SentValue::Kind::Header:
        return QStringLiteral("Headers");
    case CustomUploaders::SentValue::Kind::Parameter:
        return QStringLiteral("Parameters");
    case CustomUploaders::SentValue::Kind::Argument:
        return QStringLiteral("Arguments");
    }
    return QString();
}

} // namespace

QString UploaderDefinition::SecretKey(qsizetype value) const {
    qsizetype position = 0;
    for (qsizetype i = 0; i < value; ++i)
        position += Values[i].Where == Values[value].Where ? 1 : 0;
    // The kind and the position come last, so that no name can make two values share a key.
    return QStringLiteral("uploader/%1/%2/%3").arg(Name, FieldOf(Values[value].Where)).arg(position);
}

QString UploaderDefinition::DataSecretKey() const {
    return QStringLiteral("uploader/%1/Data").arg(Name);
}

QString UploaderDefinition::AddressSecretKey() const {
    return QStringLiteral("uploader/%1/RequestURL").arg(Name);
}

QList<std::shared_ptr<const UploaderSyntax::Call>> UploaderTemplates::Asked() const {
    QList<std::shared_ptr<const UploaderSyntax::Call>> calls;
    UploaderSyntax::AskedCalls(RequestURL, calls);
    for (const UploaderSyntax::Template& text : Names)
        UploaderSyntax::AskedCalls(text, calls);
    for (const UploaderSyntax::Template& text : Values)
        UploaderSyntax::AskedCalls(text, calls);
    UploaderSyntax::AskedCalls(FileFormName, calls);
    UploaderSyntax::AskedCalls(Data, calls);
    for (const UploaderSyntax::Template* text : {&URL, &ThumbnailURL, &DeletionURL, &ErrorMessage})
        UploaderSyntax::AskedCalls(*text, calls);
    QList<std::shared_ptr<const UploaderSyntax::Call>> once;
    QSet<QString> seen;
    for (const auto& call : calls)
        if (!seen.contains(call->source)) {
            seen.insert(call->source);
            once.append(call);
        }
    return once;
}

outside::Result FieldRefused(const QString& field, const QString& why) {
    return outside::Result::Failure(QStringLiteral("Поле «%1» файла загрузчика: %2.").arg(field, why));
}

std::optional<UploaderTemplates> Compile(const UploaderDefinition& definition, outside::Result& result) {
    UploaderTemplates templates;
    bool ok = true;
    const auto parse = [&](const QString& field, const QString& text, UploaderSyntax::Template& into) {
        if (!ok)
            return;
        QString error;
        std::optional<UploaderSyntax::Template> parsed =
            UploaderSyntax::Parse(text, definition.Syntax, definition.RegexList, error);
        if (!parsed) {
            result = FieldRefused(field, error);
            ok = false;
            return;
        }
        into = std::move(*parsed);
    };
    parse(QStringLiteral("RequestURL"), definition.RequestURL, templates.RequestURL);
    for (const CustomUploaders::SentValue& value : definition.Values) {
        const QString field = FieldOf(value.Where);
        parse(field, value.Name, templates.Names.emplaceBack());
        parse(field, value.Value, templates.Values.emplaceBack());
    }
    parse(QStringLiteral("FileFormName"), definition.FileFormName, templates.FileFormName);
    parse(QStringLiteral("Data"), definition.Data, templates.Data);
    parse(QStringLiteral("URL"), definition.URL, templates.URL);
    parse(QStringLiteral("ThumbnailURL"), definition.ThumbnailURL, templates.ThumbnailURL);
    parse(QStringLiteral("DeletionURL"), definition.DeletionURL, templates.DeletionURL);
    parse(QStringLiteral("ErrorMessage"), definition.ErrorMessage, templates.ErrorMessage);
    if (!ok)
        return std::nullopt;
    return templates;
}
