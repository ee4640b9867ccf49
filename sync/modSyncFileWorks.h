// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The ".Sync" container: a link base file and both cache folders framed one file after another.
//
// Layout (all integers 32-bit signed little-endian):
//   header  38 bytes signature (the application identifier in ASCII), entry count
//   entry   kind, name length in UTF-16 code units, name (UTF-16LE), data length, data
// Nothing here shows a message: every failure is a false result for the caller to report.

#include "files/FileServices.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace outside {
class UiPort;
} // namespace outside

namespace modSyncFileWorks {

enum SyncEntryKind : qint32 {
    LinkBase = 1,
    Thumbnail = 2,
    Picture = 3,
};

// A sync file open within one call: its descriptor, its length when opened and the position of
// the next byte to read or write. The fields are read through a window of the bytes ahead, so that
// a file of many small entries costs few system calls.
struct SyncFileHandle {
    int fd = -1;
    qint64 length = 0;
    qint64 position = 0;
    QByteArray window;
    qint64 windowStart = 0;
    qint64 readAhead = 64 * 1024;
    outside::SpliceCopier copier; // what file data passes through, kept from one entry to the next
    // Set by the first LinkBase entry of a check or an unpacking, so that a second one is refused.
    bool LinkBaseEntrySeen = false;
};

// Full paths of the files directly inside folder, hidden ones included, subfolders left out.
QStringList ListFolderFiles(const QString& folder);

// Writes the link base file and every file of both folders. The file appears under SyncPath only
// when it is complete; a failure leaves whatever stood there before.
bool WriteSyncFile(const QString& SyncPath, const QString& LinksPath, const QString& ThumbsFolder,
                   const QString& PicturesFolder);
bool WriteSyncEntry(SyncFileHandle& SyncFile, const QString& path, SyncEntryKind kind);

bool CheckSyncFile(const QString& path);
bool CheckSyncEntry(SyncFileHandle& SyncFile);

// Empties TargetFolder (creating it when its parent exists) and writes every entry into it, the files
// side by side on the cores at hand. Nothing is ever written outside TargetFolder, whatever the file
// holds. A file that is wrong from some entry on still has the entries before it written; after a
// failed write the folder holds what was written until then, for the caller to empty.
bool UnpackSyncFile(const QString& path, const QString& TargetFolder);
// The same; WriteError is the errno value of an unpacked file that could not be written, 0 when the
// unpacking failed for another reason or did not fail.
bool UnpackSyncFile(const QString& path, const QString& TargetFolder, int& WriteError);
bool UnpackSyncEntry(SyncFileHandle& SyncFile, const QString& TargetFolder);

// Deletes everything directly inside folder except subfolders; links are removed, never followed.
bool ClearFolder(const QString& folder);

// The file dialogs of the sync commands; an empty result when the person cancelled.
QString AskSaveSyncFileName(outside::UiPort& ui);
QString AskOpenSyncFileName(outside::UiPort& ui);

} // namespace modSyncFileWorks
