// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The request that a custom uploader sends for one file: its address with the query, its headers and
// its body of the kind the definition names.

#include "network/HttpMessage.h"
#include "platform/Result.h"
#include "upload/UploaderDefinition.h"

#include <QByteArray>
#include <QString>

namespace outside {
class HttpRequest;
}

namespace UploaderRequest {

// The file of a task: on disk at Path, or in Bytes when it was downloaded first.
struct Upload {
    QString FileName;
    QString MimeType;
    QString Path;
    QByteArray Bytes;
};

// Fills message and readies request for it (the address's scheme). A failure, with its message, when
// the address that the texts make is no http or https address or a header's value holds a line break.
outside::Result Build(const UploaderDefinition& definition, const UploaderTemplates& templates,
                      UploaderSyntax::Evaluation& evaluation, const Upload& upload,
                      outside::HttpRequest& request, outside::HttpMessage& message);

} // namespace UploaderRequest
