// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The state of one run of the program. main makes one and hands it by reference to the windows, the
// commands and the upload run; a test makes one per case.

#include "files/FileServices.h"
#include "network/HttpSessions.h"
#include "platform/DesktopNotifications.h"
#include "prompts/UiPort.h"
#include "state/BaseEvents.h"

#include <QHash>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>
#include <utility>

class CLinks;

// What goes to the clipboard when an upload run ends, numbered as the settings store it.
enum class UploadCopy : qint32 { Nothing = 0, DirectLink = 1, ForumCode = 2, HtmlCode = 3, Markdown = 4 };

namespace outside {
class ProxySettings;
class SingleInstanceGuard;
} // namespace outside

class ProgramState {
public:
    // The person in front of the program; a state without a port of its own answers every question as a
    // closed box would.
    outside::UiPort& Ui() const { return ui_ ? *ui_ : closed_; }
    // Answers the port installed before; nullptr for none.
    outside::UiPort* SetUi(outside::UiPort* ui) { return std::exchange(ui_, ui); }

    // Set by InitDataLocations; never changed afterwards.
    QString DataFolder;
    QString ThumbsFolder;
    QString PicturesFolder;
    QString TempFolder;
    QString XmlFolder;
    QString LinksFileName;
    QString LinksXmlPath;
    // The folder that holds the data folders of older versions; empty means the program's own folder.
    QString ProgramFolder;

    // The link base of the run, loaded once at start-up. Whatever changes it tells Events().
    std::shared_ptr<CLinks> BaseLinks;
    BaseEvents& Events() { return events_; }
    // What LinksXmlPath held when the base was last read from it or written to it: the collection, its
    // revision then, and the file's stamp then; none for a file read that the program did not write in
    // its own form (modXML::LoadBase, modXML::LinksFileHoldsBase).
    struct LinksOnDisk {
        std::weak_ptr<const CLinks> base;
        quint64 revision = 0;
        std::optional<outside::FileServices::Stamp> file;
    };
    LinksOnDisk BaseOnDisk;
    // Null sends without a proxy.
    std::shared_ptr<outside::ProxySettings> HttpProxy;
    // The connections that the run's requests leave open for the next ones.
    outside::HttpSessions& Sessions() { return sessions_; }
    // The notices on the desktop; their buttons work as long as the program runs.
    outside::DesktopNotifications& Notifications() { return notifications_; }

    qint32 RequestTimeout = 180000; // milliseconds, at least 1000
    UploadCopy CopyAfterUpload = UploadCopy::Nothing;
    QString AccountLogin;
    QString AccountPassword;
    // What LoadAccount found, so that SaveAccount writes the Secret Service only when there is something
    // new for it and never wipes a password it could not read.
    QString LoadedPassword;
    bool PasswordFromOldForm = false;
    // The person is told once a run that the password could not be stored.
    bool ToldPasswordNotStored = false;
    // The cookie of the last successful login; in memory only, never written anywhere.
    QString LoginCookie;
    // The debug copies of the host's answers written so far, by their kind, so that a copy of the same
    // second writes over the file of the last one.
    QHash<QString, outside::FileServices::Written> DebugFilesWritten;

    // Held from start-up to the end of the process; the window connects to its activation request.
    std::shared_ptr<outside::SingleInstanceGuard> InstanceGuard;

    QString PictureCachePath(const QString& address) const;
    QString ThumbCachePath(const QString& address) const;

private:
    outside::UiPort* ui_ = nullptr;
    mutable outside::UiPort closed_;
    BaseEvents events_;
    outside::HttpSessions sessions_;
    outside::DesktopNotifications notifications_;
};
