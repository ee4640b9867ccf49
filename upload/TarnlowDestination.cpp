// SPDX-License-Identifier: GPL-3.0-or-later
#include "upload/TarnlowDestination.h"

#include "state/ProgramState.h"
#include "upload/Destinations.h"
#include "upload/modTarnlowUpload.h"

QString TarnlowDestination::Name() const {
    return Destinations::TarnlowName;
}

bool TarnlowDestination::Send(ProgramState& state, outside::IHTTPRequestCallback& callback,
                              const QString& FullName, const QString& MimeType, qint32 Flags, CLinks& Links,
                              const outside::StopRequest* Stop) {
    return modTarnlowUpload::UploadTask(state, callback, FullName, MimeType, state.AccountLogin,
                                        state.AccountPassword, Flags, Links, Stop);
}
