// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Custom uploader files (.sxcu, JSON) read and checked, and the program's own form of a definition:
// the same fields normalised, the values in lists that keep their order, and the Secret marks.

#include "platform/Result.h"
#include "upload/UploaderDefinition.h"

#include <QByteArray>

#include <optional>

namespace UploaderFile {

// Bytes of a custom uploader file at most.
constexpr qint64 MaxSize = 1024 * 1024;

// A refusal names the field at fault; every text of the result parses.
std::optional<UploaderDefinition> Read(const QByteArray& bytes, outside::Result& result);

// The program's own form. Without secret values, a value marked Secret is written as its mark alone.
QByteArray Stored(const UploaderDefinition& definition, bool withSecretValues);
// The program's own form read back, checked as a file is; a value marked Secret and written without
// its value comes back empty.
std::optional<UploaderDefinition> ReadStored(const QByteArray& bytes, outside::Result& result);

// Whether a value that a definition sends carries a key, a token or a password, by its name (an
// Authorization header; names with key, token, secret, password, auth) or its form ("Bearer ...").
bool LooksSecret(CustomUploaders::SentValue::Kind where, const QString& name, const QString& value);
// Whether a JSON or XML body's text names a member or an element that LooksSecret would take for one.
bool DataLooksSecret(const QString& data);
// Whether a request address (without its query) holds a token in its path, as webhooks' addresses do.
bool AddressLooksSecret(const QString& address);

} // namespace UploaderFile
