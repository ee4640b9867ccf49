// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A custom uploader as the program holds it: the fields of the file, normalised, and its texts parsed.

#include "platform/Result.h"
#include "upload/CustomUploaders.h"
#include "upload/UploaderSyntax.h"

#include <QList>
#include <QString>
#include <QStringList>

struct UploaderDefinition {
    QString Name;
    UploaderSyntax::Form Syntax = UploaderSyntax::Form::Braces;
    QString Method = QStringLiteral("POST");
    QString RequestURL; // without a query: its parameters are among Values
    // The address's path holds a token, as a webhook's does: it is kept in the Secret Service whole.
    bool AddressSecret = false;
    QString Body = QStringLiteral("MultipartFormData");
    QString FileFormName;
    QString Data;
    // The body's text names a key, a token or a password: it is kept in the Secret Service whole.
    bool DataSecret = false;
    // The headers, then the query parameters, then the form fields, each in the file's order.
    QList<CustomUploaders::SentValue> Values;
    QStringList RegexList;
    QString URL;
    QString ThumbnailURL;
    QString DeletionURL;
    QString ErrorMessage;

    // The key under which the Secret Service keeps the value at that position of Values.
    QString SecretKey(qsizetype value) const;
    QString DataSecretKey() const;
    QString AddressSecretKey() const;
};

// The texts of a definition, parsed.
struct UploaderTemplates {
    UploaderSyntax::Template RequestURL;
    QList<UploaderSyntax::Template> Names;
    QList<UploaderSyntax::Template> Values;
    UploaderSyntax::Template FileFormName;
    UploaderSyntax::Template Data;
    UploaderSyntax::Template URL;
    UploaderSyntax::Template ThumbnailURL;
    UploaderSyntax::Template DeletionURL;
    UploaderSyntax::Template ErrorMessage;

    // The questions of a run, each once, in the order the texts ask them.
    QList<std::shared_ptr<const UploaderSyntax::Call>> Asked() const;
};

// Parses every text of the definition; a failure names the field at fault.
std::optional<UploaderTemplates> Compile(const UploaderDefinition& definition, outside::Result& result);

// A refusal of a field: "Поле «FIELD» ...".
outside::Result FieldRefused(const QString& field, const QString& why);
