// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A custom uploader as a destination of the upload run: each file goes out in the request that its
// definition describes; a picture's address is downloaded first and then sent as a file.

#include "upload/Destination.h"
#include "upload/UploaderDefinition.h"

#include <QHash>

class CustomDestination : public Destination {
public:
    CustomDestination(UploaderDefinition definition, UploaderTemplates templates);

    QString Name() const override { return Definition_.Name; }
    // Asks the definition's questions (prompt, inputbox, select), each once; false when one is cancelled.
    bool BeginRun(ProgramState& state) override;
    bool Send(ProgramState& state, outside::IHTTPRequestCallback& callback, const QString& FullName,
              const QString& MimeType, qint32 Flags, CLinks& Links,
              const outside::StopRequest* Stop) override;

private:
    bool Download(ProgramState& state, outside::IHTTPRequestCallback& callback, const QString& address,
                  QByteArray& bytes, QString& mimeType, const outside::StopRequest* Stop);

    UploaderDefinition Definition_;
    UploaderTemplates Templates_;
    QHash<QString, QString> Answers_;
};
