// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The built-in destination: Tarnlow, with the account of the settings, its login, upload and transload
// as modTarnlowUpload does them.

#include "upload/Destination.h"

class TarnlowDestination : public Destination {
public:
    QString Name() const override;
    bool Send(ProgramState& state, outside::IHTTPRequestCallback& callback, const QString& FullName,
              const QString& MimeType, qint32 Flags, CLinks& Links,
              const outside::StopRequest* Stop) override;
};
