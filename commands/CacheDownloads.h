// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "network/HttpRequest.h"
#include "platform/StopRequest.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <memory>

class IPictureWindow;
class ProgramState;

namespace outside {
class UiPort;
} // namespace outside

// Fetches pictures and thumbnails of the link base into the caches: one file of the selected entry, or a
// batch over the list. Every transfer is one GET, run synchronously while the window's events run; its
// blocks move the progress text. Esc stops it: the window's stop request is taken at the next block, and
// Stop aborts the transfer at once.
class CacheDownloads : public outside::IHTTPRequestCallback {
public:
    // Answers that pass between the batch procedures: the message-box button codes.
    enum Answer : qint32 { Saved = 1, Stopped = 2, Abort = 3, Retry = 4, Ignore = 5 };

    // Batch modes: what DownloadAll fetches.
    enum Mode : qint32 { AllThumbnails = 0, AllPictures = 1, MissingThumbnails = 2, MissingPictures = 3 };

    // The whole answer is held in memory: a host that sends without end must not exhaust it.
    static constexpr qint64 MaxFileSize = qint64(256) * 1024 * 1024;

    CacheDownloads(ProgramState& state, IPictureWindow& window);

    void DownloadFile(const QString& url, const QString& fileName);
    void SaveDownloadedFile(const QByteArray& body, const QString& fileName);
    void DownloadAll(qint32 mode, bool fromCurrent);
    // One file of the batch, at the line that DownloadAll is on.
    qint32 DownloadBatchItem(const QString& url, const QString& fileName);
    qint32 SaveBatchItem(const QByteArray& body, const QString& fileName);

    void BlockSent(const QByteArray& Block, qint64 SentBytes, qint64 TotalBytes, bool& Cancel) override;
    void BlockReceived(const QByteArray& Block, const QByteArray& RemoveBlock, qint64 ReceivedBytes,
                       qint64 TotalBytes, bool& Cancel) override;
    // Aborts the transfer that runs, and ends the batch; the next download command starts afresh.
    void Stop();
    // A download command runs (its transfer, or a question of its batch).
    bool Running() const { return Running_; }
    // A stop was asked for during the command that runs.
    bool StopRequested() const { return Stop_.IsRequested(); }

    // Two lines: "{received} / {total}" ("???" for a total of 0), then forty "-" with a "#" at marker
    // (counted from 1).
    static QString ProgressText(qint64 received, qint64 total, qint32 marker);
    // A file, a folder or a link (also one that points nowhere) at the path.
    static bool CacheFileExists(const QString& path);

    // Place of the "#", 1 to 40 once a block came; it carries over from one transfer to the next.
    qint32 ProgressMarker = 0;

private:
    std::unique_ptr<outside::HttpRequest> Fetch(const QString& url, bool single);
    // The person, asked once the window shows where the transfer stands.
    outside::UiPort& Prompts();

    ProgramState& State_;
    IPictureWindow& Window_;
    // A download command that comes while another runs does nothing.
    bool Running_ = false;
    outside::StopRequest Stop_;
    // The line that the batch is on.
    qint32 BatchLine_ = -1;
};
