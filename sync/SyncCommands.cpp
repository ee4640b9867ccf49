// SPDX-License-Identifier: GPL-3.0-or-later
#include "sync/SyncCommands.h"

#include "commands/BaseMerge.h"
#include "files/FileServices.h"
#include "linkbase/CLinks.h"
#include "linkbase/modXML.h"
#include "platform/Application.h"
#include "platform/Result.h"
#include "platform/SupportLibrary.h"
#include "prompts/ErrorReporter.h"
#include "prompts/UiPort.h"
#include "state/ProgramState.h"
#include "sync/modSyncFileWorks.h"

#include <QFile>
#include <QString>
#include <QtGlobal>

namespace SyncCommands {

namespace {

constexpr outside::BoxStyle InformationBox = outside::mb::OkOnly | outside::mb::Information;
constexpr outside::BoxStyle ErrorBox = outside::mb::OkOnly | outside::mb::Critical;
constexpr outside::BoxStyle QuestionBox = outside::mb::OkCancel | outside::mb::Question;

QString Quoted(const QString& path) {
    return QLatin1Char('"') + path + QLatin1Char('"');
}

void TellCannotOpen(outside::UiPort& ui, const QString& path) {
    ui.MessageBox(QStringLiteral("Не удаётся открыть файл синхронизации ") + Quoted(path) +
                      QStringLiteral(" либо он повреждён."),
                  ErrorBox);
}

// The window's hourglass for the rest of a scope, taken back on every way out of it.
class BusyPointer {
public:
    explicit BusyPointer(SyncCommandsWindow& window)
        : window_(window) {
        window_.ShowBusy(true);
    }
    ~BusyPointer() { window_.ShowBusy(false); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;

private:
    SyncCommandsWindow& window_;
};

// Whether two files hold the same bytes.
bool SameBytes(const QString& a, const QString& b) {
    QFile first(a);
    QFile second(b);
    if (!first.open(QIODevice::ReadOnly) || !second.open(QIODevice::ReadOnly) ||
        first.size() != second.size())
        return false;
    constexpr qint64 step = 1024 * 1024;
    while (!first.atEnd()) {
        const QByteArray piece = first.read(step);
        if (piece.isEmpty() || piece != second.read(step))
            return false;
    }
    return true;
}

// The backup that an import made as it began goes again when the import ends before its merge, so
// that failed imports do not fill the disk with copies of the base. One that differs from Links.XML
// (the save in between wrote other bytes) is kept: it alone holds the old file.
void TakeBackBackup(const ProgramState& state, const QString& backup) {
    if (!backup.isEmpty() && SameBytes(backup, state.LinksXmlPath))
        QFile::remove(backup);
}

// Loads the unpacked base and merges it with its cache files into the base in memory; false when it
// could not be loaded, which the person is told.
bool MergeUnpacked(ProgramState& state, const QString& tempFolder, const QString& unpackedLinks,
                   SyncCommandsWindow& window) {
    outside::Result failure;
    const std::shared_ptr<CLinks> tempLinks = modXML::LoadLinks(unpackedLinks, failure);
    if (!tempLinks) {
        outside::ErrorReporter::Show(state.Ui(), failure, outside::mb::Critical | outside::mb::OkOnly);
        return false;
    }
    // Links.XML follows the base at once: an export made before the program closes packs the file as it
    // lies on disk, and would otherwise leave out the links just merged; a crash would lose them too.
    {
        // The window shows what came once the person has read how much it was.
        const BaseEvents::Hold hold(state.Events());
        const BaseMerge::Added added =
            BaseMerge::Merge(state, *tempLinks, tempFolder, BaseMerge::Steps::SaveWhenAdded);
        if (added.Anything())
            state.Ui().MessageBox(
                QStringLiteral("Добавилось ссылок:         ") + QString::number(added.Links) +
                    QStringLiteral(".\r\nДобавилось картинок:       ") + QString::number(added.Pictures) +
                    QStringLiteral(".\r\nДобавилось предпросмотров: ") + QString::number(added.Thumbs) +
                    QLatin1Char('.'),
                InformationBox);
        else
            state.Ui().MessageBox(QStringLiteral("Ни чего не добавилось."), InformationBox);
    }
    window.FocusPictureList();
    return true;
}

} // namespace

void SyncExport(ProgramState& state) {
    const QString path = modSyncFileWorks::AskSaveSyncFileName(state.Ui());
    if (path.isEmpty())
        return;
    if (modSyncFileWorks::WriteSyncFile(path, state.LinksXmlPath, state.ThumbsFolder, state.PicturesFolder))
        state.Ui().MessageBox(QStringLiteral("Экспорт успешно выполнен в файл синхронизации ") +
                                  Quoted(path) + QLatin1Char('.'),
                              InformationBox);
    else
        state.Ui().MessageBox(
            QStringLiteral("Не удалось экспортировать файл синхронизации. Возможно, на диске остался "
                           "повредлённый файл синхронизации ") +
                Quoted(path) + QLatin1Char('.'),
            ErrorBox);
}

void SyncCheck(ProgramState& state) {
    const QString path = modSyncFileWorks::AskOpenSyncFileName(state.Ui());
    if (path.isEmpty())
        return;
    if (modSyncFileWorks::CheckSyncFile(path))
        state.Ui().MessageBox(QStringLiteral("Файл синхронизации ") + Quoted(path) +
                                  QStringLiteral(" не содержит ошибок."),
                              InformationBox);
    else
        TellCannotOpen(state.Ui(), path);
}

void SyncImport(ProgramState& state, SyncCommandsWindow& window) {
    const QString path = modSyncFileWorks::AskOpenSyncFileName(state.Ui());
    if (path.isEmpty())
        return;
    const QString backup = BaseMerge::BackUp(state);
    BaseMerge::SaveChangedBase(state);

    const BusyPointer busy(window);
    if (!modSyncFileWorks::CheckSyncFile(path)) {
        TellCannotOpen(state.Ui(), path);
        TakeBackBackup(state, backup);
        return;
    }
    if (state.Ui().MessageBox(QStringLiteral("Файл синхронизации ") + Quoted(path) +
                                  QStringLiteral(" не содержит ошибок. Импортировать его? Обратите внимание, "
                                                 "что старые картинки и предпросмотры будут заменены при "
                                                 "совпадении адресов."),
                              QuestionBox) != outside::mb::Ok)
        return;

    const QString& tempFolder = state.TempFolder;
    const QString unpackedLinks = outside::qsBuildFileName(tempFolder, state.LinksFileName);
    int writeError = 0;
    bool merged = false;
    if (!modSyncFileWorks::UnpackSyncFile(path, tempFolder, writeError))
        state.Ui().MessageBox(
            QStringLiteral("Не удаётся распаковать файл синхронизации ") + Quoted(path) +
                (outside::FileServices::IsOutOfSpace(writeError)
                     ? QStringLiteral(": на диске не хватает места для распакованных файлов в каталоге ") +
                           Quoted(tempFolder) + QStringLiteral(". Освободите место и повторите импорт.")
                     : QStringLiteral(". Возможно он повреждён.")),
            ErrorBox);
    else if (!outside::qsIsFileExist(unpackedLinks))
        state.Ui().MessageBox(
            QStringLiteral(
                "Файл синхронизации успешно распаковался, но XML файл с самими ссылками не был найден."),
            ErrorBox);
    else
        merged = MergeUnpacked(state, tempFolder, unpackedLinks, window);
    if (!merged)
        TakeBackBackup(state, backup);

    if (!modSyncFileWorks::ClearFolder(tempFolder))
        state.Ui().MessageBox(QStringLiteral("Не удалось отчистить каталог временных файлов ") +
                                  Quoted(tempFolder) + QLatin1Char('.'),
                              ErrorBox);
}

} // namespace SyncCommands
