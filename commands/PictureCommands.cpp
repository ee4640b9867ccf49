// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/PictureCommands.h"

#include "commands/BaseEdit.h"
#include "commands/CacheDownloads.h"
#include "commands/IPictureWindow.h"
#include "files/FileServices.h"
#include "linkbase/CLink.h"
#include "linkbase/CLinks.h"
#include "linkbase/LinkCodes.h"
#include "prompts/ErrorReporter.h"
#include "prompts/FileDialog.h"
#include "prompts/UiPort.h"
#include "state/ProgramState.h"
#include "state/modMain.h"

#include <QFile>
#include <QFileInfo>

#include <utility>

namespace {

QString ImportFilter() {
    return QStringLiteral("Картинки|*.JPG;*.JPE;*.JPEG;*.GIF;*.BMP;*.DIB;*.RLE;*.PNG|Все файлы|*.*");
}

// "Normal attributes": the owner may read and write the file.
void MakeWritable(const QString& path) {
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ReadOwner | QFile::WriteOwner);
}

// Only a plain file of the cache is handed to the desktop, and only as data: its execute bits go first, so
// that opening it can never run it.
void OpenAsData(const QString& path, const OpenFileFunction& open, const std::function<void(bool)>& ended) {
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile() || !open) {
        ended(false);
        return;
    }
    const QFile::Permissions execute = QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther;
    const QFile::Permissions permissions = QFile::permissions(path);
    if ((permissions & execute) && !QFile::setPermissions(path, permissions & ~execute)) {
        ended(false);
        return;
    }
    open(path, ended);
}

} // namespace

PictureCommands::PictureCommands(ProgramState& state, IPictureWindow& window, CacheDownloads& downloads,
                                 OpenFileFunction openWithDefaultApplication,
                                 OpenAddressFunction openInBrowser)
    : State_(state)
    , Window_(window)
    , Downloads_(downloads)
    , OpenWithDefaultApplication_(std::move(openWithDefaultApplication))
    , OpenInBrowser_(std::move(openInBrowser)) {}

std::shared_ptr<CLink> PictureCommands::SelectedEntry() const {
    const qint32 line = Window_.ListIndex();
    if (!State_.BaseLinks || line < 0 || line >= State_.BaseLinks->Count())
        return std::make_shared<CLink>();
    return State_.BaseLinks->Item(line);
}

void PictureCommands::mnuContext_Click(qint32 Index) {
    if (Window_.ListCount() == 0)
        return;
    const std::shared_ptr<CLink> entry = SelectedEntry();
    const QString thumbnail = State_.ThumbCachePath(entry->thumb_link());
    const QString picture = State_.PictureCachePath(entry->image_link);
    switch (Index) {
    case 0:
        OpenPicture();
        break;
    case 2:
        Downloads_.DownloadFile(entry->thumb_link(), thumbnail);
        break;
    case 3:
        Downloads_.DownloadFile(entry->image_link, picture);
        break;
    case 5:
        Downloads_.DownloadAll(CacheDownloads::AllThumbnails, false);
        break;
    case 6:
        Downloads_.DownloadAll(CacheDownloads::AllPictures, false);
        break;
    case 8:
        Downloads_.DownloadAll(CacheDownloads::MissingThumbnails, false);
        break;
    case 9:
        Downloads_.DownloadAll(CacheDownloads::MissingPictures, false);
        break;
    case 11:
        Downloads_.DownloadAll(CacheDownloads::MissingThumbnails, true);
        break;
    case 12:
        Downloads_.DownloadAll(CacheDownloads::MissingPictures, true);
        break;
    case 14:
        DeleteThumbnail();
        break;
    case 15:
        DeletePicture();
        break;
    case 17:
        ImportCacheFile(entry->image_name, thumbnail);
        break;
    case 18:
        ImportCacheFile(entry->image_name, picture);
        break;
    case RemoveItem:
        RemoveEntry();
        break;
    case DeleteFromServerItem:
        DeleteFromServer();
        break;
    default:
        break;
    }
}

void PictureCommands::DeleteFromServer() {
    if (Window_.ListCount() == 0)
        return;
    // The entry is held: the base may change while the person reads the question.
    const std::shared_ptr<CLink> entry = SelectedEntry();
    ServerDeletion::DeleteFromServer(State_.Ui(), *entry, OpenInBrowser_);
}

bool PictureCommands::CanDeleteFromServer() const {
    return Window_.ListCount() != 0 && ServerDeletion::CanDelete(*SelectedEntry());
}

void PictureCommands::OpenPicture() {
    if (Window_.ListCount() == 0)
        return;
    const QString file = State_.PictureCachePath(SelectedEntry()->image_link);
    // The answer may come once this object is gone; the state outlives the window.
    ProgramState& state = State_;
    OpenAsData(file, OpenWithDefaultApplication_, [&state, file](bool opened) {
        if (!opened)
            state.Ui().MessageBox(QStringLiteral("Не удаётся открыть файл \"") + file +
                                      QStringLiteral("\". Возможно его ещё не скачали."),
                                  outside::mb::OkOnly | outside::mb::Critical);
    });
}

void PictureCommands::DeleteThumbnail() {
    DeleteCacheFile(QStringLiteral("Удалить предпросмотр?"),
                    State_.ThumbCachePath(SelectedEntry()->thumb_link()),
                    QStringLiteral("Предпросмотр ещё не загружен. Удалять нечего ^^"));
}

void PictureCommands::DeletePicture() {
    DeleteCacheFile(QStringLiteral("Удалить картинку?"), State_.PictureCachePath(SelectedEntry()->image_link),
                    QStringLiteral("Картинка ещё не загружена. Удалять нечего ^^"));
}

void PictureCommands::DeleteCacheFile(const QString& question, const QString& fileName,
                                      const QString& missing) {
    if (State_.Ui().MessageBox(question, outside::mb::OkCancel | outside::mb::Question) != outside::mb::Ok)
        return;
    if (Window_.ListCount() == 0)
        return;
    if (!CacheDownloads::CacheFileExists(fileName)) {
        State_.Ui().MessageBox(missing, outside::mb::OkOnly | outside::mb::Information);
        return;
    }
    if (QFile::remove(fileName))
        Window_.lstPictures_Click();
    else
        State_.Ui().MessageBox(QStringLiteral("Не удалось удалить файл \"") + fileName +
                                   QStringLiteral("\"."),
                               outside::mb::OkOnly | outside::mb::Critical);
}

void PictureCommands::CopyAs(qint32 Form) {
    const qint32 line = Window_.ListIndex();
    if (!State_.BaseLinks || line < 0 || line >= State_.BaseLinks->Count())
        return;
    const CLink& entry = *State_.BaseLinks->Item(line);
    switch (Form) {
    case CopyDirectLink:
        State_.Ui().SetClipboardText(entry.image_link);
        break;
    case CopyForumCode:
        State_.Ui().SetClipboardText(LinkCodes::Of(entry).BBThumb);
        break;
    case CopyHtml:
        State_.Ui().SetClipboardText(LinkCodes::Of(entry).HTMLThumb);
        break;
    case CopyMarkdown:
        State_.Ui().SetClipboardText(LinkCodes::Markdown(entry));
        break;
    default:
        break;
    }
}

void PictureCommands::RemoveEntry() {
    if (Downloads_.Running())
        return;
    BaseEdit::RemoveEntry(State_, Window_.ListIndex());
}

void PictureCommands::ImportCacheFile(const QString& title, const QString& target) {
    outside::FileDialog dialog;
    dialog.InitialFileName = title;
    dialog.Filter = ImportFilter();
    if (!dialog.ShowOpen(State_.Ui()))
        return;
    const QString chosen = dialog.FileName;
    if (CacheDownloads::CacheFileExists(target)) {
        const QString question =
            QStringLiteral("Файл \"") + target +
            QStringLiteral("\" уже существует в базе ссылок. Заменить его выбранным файлом \"") + chosen +
            QStringLiteral("\"?");
        if (State_.Ui().MessageBox(question, outside::mb::OkCancel | outside::mb::Question) !=
            outside::mb::Ok)
            return;
        MakeWritable(target);
    }
    const int error = outside::FileServices::CopyOverCacheFile(chosen, target, modMain::CacheFileMode);
    if (error == 0)
        State_.Ui().MessageBox(QStringLiteral("Картинка успешно скопирована."),
                               outside::mb::OkOnly | outside::mb::Information);
    else
        outside::ErrorReporter::ShowSystemError(State_.Ui(), error,
                                                outside::mb::OkOnly | outside::mb::Critical,
                                                QStringLiteral("Не удалось скопировать файл."));
}
