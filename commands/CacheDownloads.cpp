// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/CacheDownloads.h"

#include "commands/IPictureWindow.h"
#include "files/FileServices.h"
#include "linkbase/CLink.h"
#include "linkbase/CLinks.h"
#include "platform/EventWait.h"
#include "platform/SystemErrorText.h"
#include "prompts/ErrorReporter.h"
#include "prompts/UiPort.h"
#include "state/ProgramState.h"
#include "state/modMain.h"

#include <QFile>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

namespace {

QString DownloadFailedText(const QString& url) {
    return QStringLiteral("Не удалось скачать файл по адресу \"") + url + QStringLiteral("\".");
}

QString DeleteFailedText() {
    return QStringLiteral("Ошибка сохранения загруженного файла. Не удаётся удалить старый файл.");
}
QString SaveFailedText() {
    return QStringLiteral("Ошибка сохранения загруженного файла.");
}

// A downloaded file is created afresh (the old one was deleted), so nothing planted at the path is
// followed; a file that could not be written whole is taken away again.
bool WriteNewFile(const QString& path, const QByteArray& body, QString& error) {
    const int code = outside::FileServices::WriteNewFile(path, body, modMain::CacheFileMode);
    if (code != 0)
        error = outside::SystemErrorText(code);
    return code == 0;
}

// A download command from its start to its end: a stop asked for holds until the command ends, and
// one asked for outside a command is forgotten.
// The batch's answers are the buttons' codes, with Saved and Stopped beside them.
qint32 BatchAnswer(outside::BoxAnswer answer) {
    return static_cast<qint32>(answer);
}

class RunningCommand {
public:
    RunningCommand(bool& flag, outside::StopRequest& stop)
        : flag_(flag)
        , stop_(stop) {
        flag_ = true;
        stop_.Clear();
    }
    ~RunningCommand() {
        flag_ = false;
        stop_.Clear();
    }
    RunningCommand(const RunningCommand&) = delete;
    RunningCommand& operator=(const RunningCommand&) = delete;

private:
    bool& flag_;
    outside::StopRequest& stop_;
};

} // namespace

CacheDownloads::CacheDownloads(ProgramState& state, IPictureWindow& window)
    : State_(state)
    , Window_(window) {}

outside::UiPort& CacheDownloads::Prompts() {
    Window_.ShowPendingProgress();
    return State_.Ui();
}

std::unique_ptr<outside::HttpRequest> CacheDownloads::Fetch(const QString& url, bool single) {
    auto request = std::make_unique<outside::HttpRequest>(&State_.Sessions());
    request->SetProxy(State_.HttpProxy);
    outside::HttpMessage message;
    // An address that does not split is sent as it stands and fails in Send.
    request->ParseUrl(url, message.Host, message.Port, message.Path);
    request->MaxResponseSize = MaxFileSize;
    if (single)
        Window_.DownloadMode(true);
    message.Timeout = State_.RequestTimeout;
    message.UserAgent = outside::HttpRequest::MakeUserAgent(&State_.Sessions());
    request->Send(message, this, &Stop_);
    if (single)
        Window_.DownloadMode(false);
    return request;
}

void CacheDownloads::DownloadFile(const QString& url, const QString& fileName) {
    if (Window_.ListCount() == 0 || Running_)
        return;
    const RunningCommand running(Running_, Stop_);
    const auto request = Fetch(url, true);
    if (request->CompletionCode() == outside::HttpRequest::Cancelled)
        return;
    if (request->Failed()) {
        outside::ErrorReporter::ShowError(Prompts(), request->ErrorText(), outside::mb::Critical,
                                          DownloadFailedText(url));
        return;
    }
    SaveDownloadedFile(request->ResponseBody(), fileName);
    Window_.lstPictures_Click();
}

void CacheDownloads::SaveDownloadedFile(const QByteArray& body, const QString& fileName) {
    if (CacheFileExists(fileName) && !QFile::remove(fileName)) {
        Prompts().MessageBox(DeleteFailedText(), outside::mb::OkOnly | outside::mb::Critical);
        return;
    }
    if (body.isEmpty())
        return;
    QString error;
    if (!WriteNewFile(fileName, body, error))
        outside::ErrorReporter::ShowError(Prompts(), error, outside::mb::OkOnly | outside::mb::Critical,
                                          SaveFailedText());
}

void CacheDownloads::DownloadAll(qint32 mode, bool fromCurrent) {
    if (Window_.ListCount() == 0 || Running_ || mode < AllThumbnails || mode > MissingPictures)
        return;
    const RunningCommand running(Running_, Stop_);
    const bool thumbnails = mode == AllThumbnails || mode == MissingThumbnails;
    const bool skipExisting = mode == MissingThumbnails || mode == MissingPictures;
    qint32 i = fromCurrent ? std::max(Window_.ListIndex(), 0) : 0;

    Window_.DownloadMode(true);
    while (i < Window_.ListCount() && State_.BaseLinks && i < State_.BaseLinks->Count()) {
        BatchLine_ = i;
        Window_.ShowBatchLine(i);
        const std::shared_ptr<CLink> link = State_.BaseLinks->Item(i);
        const QString url = thumbnails ? link->thumb_link() : link->image_link;
        const QString fileName = thumbnails ? State_.ThumbCachePath(url) : State_.PictureCachePath(url);
        if (skipExisting && CacheFileExists(fileName)) {
            Window_.SetProgressText(QStringLiteral("File Ok!\r\n") + fileName);
            // A run of cached files sends nothing: the window's events run here, so that Esc reaches it.
            if (!outside::EventWait::Pause(0, &Stop_))
                break;
            ++i;
            continue;
        }
        const qint32 answer = DownloadBatchItem(url, fileName);
        if (answer == Saved || answer == Ignore)
            ++i;
        else if (answer == Stopped || answer == Abort)
            break;
        // Retry, and any other answer, takes the same line again.
    }
    Window_.DownloadMode(false);
}

qint32 CacheDownloads::DownloadBatchItem(const QString& url, const QString& fileName) {
    const auto request = Fetch(url, false);
    if (request->CompletionCode() == outside::HttpRequest::Cancelled)
        return Stopped;
    if (request->Failed())
        return BatchAnswer(outside::ErrorReporter::ShowError(
            Prompts(), request->ErrorText(), outside::mb::AbortRetryIgnore | outside::mb::Critical,
            DownloadFailedText(url)));
    const qint32 answer = SaveBatchItem(request->ResponseBody(), fileName);
    // Once more, so that the new thumbnail shows.
    Window_.ShowBatchLine(BatchLine_);
    return answer;
}

qint32 CacheDownloads::SaveBatchItem(const QByteArray& body, const QString& fileName) {
    const outside::BoxStyle style = outside::mb::AbortRetryIgnore | outside::mb::Critical;
    // A batch mostly fetches files that are not cached yet: the new file is tried first, and only a path
    // that is taken sends the batch to delete what is there.
    int code =
        body.isEmpty() ? EEXIST : outside::FileServices::WriteNewFile(fileName, body, modMain::CacheFileMode);
    if (code == EEXIST) {
        while (CacheFileExists(fileName)) {
            if (QFile::remove(fileName))
                continue;
            const qint32 answer = BatchAnswer(Prompts().MessageBox(DeleteFailedText(), style));
            if (answer == Abort || answer == Ignore)
                return answer;
        }
        if (body.isEmpty())
            return Saved;
        code = outside::FileServices::WriteNewFile(fileName, body, modMain::CacheFileMode);
    }
    while (code != 0) {
        const qint32 answer =
            BatchAnswer(outside::ErrorReporter::ShowSystemError(Prompts(), code, style, SaveFailedText()));
        if (answer == Abort || answer == Ignore)
            return answer;
        code = outside::FileServices::WriteNewFile(fileName, body, modMain::CacheFileMode);
    }
    return Saved;
}

void CacheDownloads::BlockSent(const QByteArray&, qint64, qint64, bool&) {}

void CacheDownloads::BlockReceived(const QByteArray&, const QByteArray&, qint64 ReceivedBytes,
                                   qint64 TotalBytes, bool& Cancel) {
    ProgressMarker = ProgressMarker + 1;
    if (ProgressMarker > 40)
        ProgressMarker = 1;
    Window_.SetProgressText(ProgressText(ReceivedBytes, TotalBytes, ProgressMarker));
    if (Stop_.IsRequested())
        Cancel = true;
}

void CacheDownloads::Stop() {
    Stop_.Request();
}

QString CacheDownloads::ProgressText(qint64 received, qint64 total, qint32 marker) {
    QString bar(40, QLatin1Char('-'));
    if (marker >= 1 && marker <= 40)
        bar[marker - 1] = QLatin1Char('#');
    return QString::number(received) + QStringLiteral(" / ") +
           (total == 0 ? QStringLiteral("???") : QString::number(total)) + QStringLiteral("\r\n") + bar;
}

bool CacheDownloads::CacheFileExists(const QString& path) {
    // One lstat: a link counts, whether or not it leads anywhere.
    struct stat entry {};
    return ::lstat(QFile::encodeName(path).constData(), &entry) == 0;
}
