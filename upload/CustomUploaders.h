// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Custom uploaders: destinations read from custom uploader files (.sxcu, JSON), kept under the data
// folder in the program's own normalised form, with their secret values in the Secret Service.

#include "platform/Result.h"
#include "upload/Destination.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace CustomUploaders {

// One value that a definition sends: a header, a query parameter or a form field.
struct SentValue {
    enum class Kind { Header, Parameter, Argument };
    Kind Where = Kind::Header;
    QString Name;
    QString Value;
    // Guessed from the name when the file is read (an Authorization header, a key, a token...); the
    // person may mark more before the import is added.
    bool Secret = false;
};

// A file read and checked, not yet stored.
struct Imported {
    QString Name; // the destination's name: the file's Name, else the request address's host
    QString Method;
    QString RequestURL;
    // The request address is kept in the Secret Service whole: guessed when its path looks like it
    // holds a token; the person may mark it too.
    bool AddressSecret = false;
    QString Body; // MultipartFormData, FormURLEncoded, JSON, XML, Binary or None
    QString FileFormName;
    QList<SentValue> Values;
    // A JSON or XML body is kept in the Secret Service whole: guessed from the names in its text when
    // the file is read; the person may mark it too.
    bool DataSecret = false;
    QByteArray Definition; // the normalised definition, for Add alone
};

// Whether a file's name says that it is a custom uploader file (".sxcu", in any case).
bool IsUploaderFile(const QString& path);
// Takes the custom uploader files out of files and answers them, both in their order.
QStringList TakeUploaderFiles(QStringList& files);
// Reads a custom uploader file (at most 1 MB). A refusal names the field at fault.
std::optional<Imported> Read(const QByteArray& bytes, outside::Result& result);
std::optional<Imported> ReadFile(const QString& path, outside::Result& result);
// What it sends and where, with the secret values masked: the text shown before an import is added.
QString Summary(const Imported& imported);
// Stores it under its name, replacing a destination of that name; the values marked Secret, and the
// body and the address where marked (as the person left the marks), go to the Secret Service, and the
// stored definition holds references.
outside::Result Add(const ProgramState& state, const Imported& imported);
outside::Result Remove(const ProgramState& state, const QString& name);
// The stored names, in name order.
QStringList Names(const ProgramState& state);
// A destination that sends to the stored uploader of that name; null, with the reason, when it cannot
// be read or its secrets cannot be had.
std::unique_ptr<Destination> Open(const ProgramState& state, const QString& name, outside::Result& result);

} // namespace CustomUploaders
