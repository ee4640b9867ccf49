// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Where an upload run sends its tasks: the built-in Tarnlow or a custom uploader. The run asks its
// destination to send one task at a time and finds the new entry in the run's collection.

#include <QString>
#include <QtGlobal>

class CLinks;
class ProgramState;

namespace outside {
class IHTTPRequestCallback;
class StopRequest;
} // namespace outside

class Destination {
public:
    virtual ~Destination() = default;

    // The name that the settings, the upload window and `--to` know it by.
    virtual QString Name() const = 0;
    // Called once when a run begins, before the first task (a definition's questions are asked once a
    // run). False: the run does not start; the person has been told why, or cancelled.
    virtual bool BeginRun(ProgramState& state) {
        (void)state;
        return true;
    }
    // One task. FullName is a local file's path or, with MimeType modTarnlowUpload::TransloadMark, a
    // picture's address. True when the host took it: the new entry has joined Links. A failure has been
    // shown through the state's UiPort, except after a stop, which fails without a message.
    virtual bool Send(ProgramState& state, outside::IHTTPRequestCallback& callback, const QString& FullName,
                      const QString& MimeType, qint32 Flags, CLinks& Links,
                      const outside::StopRequest* Stop) = 0;
};
