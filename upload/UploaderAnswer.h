// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A custom host's answer to one file: the new entry's addresses read out of it, or the failure with the
// host's own message where the definition tells how to find one.

#include "platform/Result.h"
#include "upload/UploaderDefinition.h"

#include <QString>

class CLinks;

namespace outside {
class HttpRequest;
}

namespace UploaderAnswer {

// Bytes of an answer at most: it is a short text, a JSON or an XML document.
constexpr qint64 MaxSize = 4 * 1024 * 1024;

QString UploadFailed(const QString& name);

// The exchange that request ended adds one entry to Links (image_link the URL, thumb_link the
// ThumbnailURL, delete_link the DeletionURL, image_name fileName), or fails with the message: no answer,
// a status of 400 or more, an answer that is no document of the kind the texts read, or no address.
outside::Result Read(const UploaderDefinition& definition, const UploaderTemplates& templates,
                     UploaderSyntax::Evaluation& evaluation, const outside::HttpRequest& request,
                     const QString& fileName, CLinks& Links);

} // namespace UploaderAnswer
