// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The exchanges with the host when uploading: the login to the account host, the upload of a local
// picture file and the transload of a picture address to the main host.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

class CLinks;
class ProgramState;

namespace outside {
class IHTTPRequestCallback;
class UiPort;
class StopRequest;
} // namespace outside

namespace modTarnlowUpload {

// TaskFlags: bit values of a task.
constexpr qint32 FlagNotPublic = 1;
constexpr qint32 FlagNoBar = 2;

// The MIME type that marks an address task.
inline constexpr QLatin1StringView TransloadMark("--");

// FullName is a local file's path or, with MimeType "--", a picture's address. Logs in first with the
// account given while state holds no login cookie. Stop, when given, aborts the request that runs or
// ends the pause after a busy answer; the task then fails with the message of a stopped transfer.
bool UploadTask(ProgramState& state, outside::IHTTPRequestCallback& Callback, const QString& FullName,
                const QString& MimeType, const QString& UserName, const QString& Password, qint32 Flags,
                CLinks& Links, const outside::StopRequest* Stop = nullptr);
bool Login(ProgramState& state, const QString& UserName, const QString& Password, QString& Cookie,
           outside::IHTTPRequestCallback& Callback, const outside::StopRequest* Stop = nullptr);
bool TransloadPicture(ProgramState& state, const QString& Address, const QString& Cookie,
                      outside::IHTTPRequestCallback& Callback, qint32 Flags, CLinks& Links,
                      const outside::StopRequest* Stop = nullptr);
bool UploadPicture(ProgramState& state, const QByteArray& Data, const QString& FullName,
                   const QString& MimeType, const QString& Cookie, outside::IHTTPRequestCallback& Callback,
                   qint32 Flags, CLinks& Links, const outside::StopRequest* Stop = nullptr);
// Empty, after the message, for a file that is no supported picture.
QString GetMimeType(const QString& FilePath, outside::UiPort& ui);

// The header block as the host sent it, for the debug files: every line that carries a cookie is
// replaced by "Set-Cookie: (removed)", so that no cookie reaches a file.
QByteArray WithoutCookies(const QByteArray& headerText);

// The host names of the settings "Tarnlow": "name" or "name:port", read afresh at each call.
QString MainHost();
QString AccountHost();
QString Domain();
// What both hosts speak: "http" or "https", read afresh at each call.
QString Scheme();

} // namespace modTarnlowUpload
