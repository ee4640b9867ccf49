// SPDX-License-Identifier: GPL-3.0-or-later
#include "sync/SyncCommands.h"

#include "linkbase/CLinks.h"
#include "linkbase/modXML.h"
#include "platform/Application.h"
#include "platform/SupportLibrary.h"
#include "prompts/UiPort.h"
#include "state/modMain.h"
#include "sync/modSyncFileWorks.h"

#include <QString>
#include <QtGlobal>

namespace SyncCommands {

namespace {

constexpr int InformationBox = outside::mb::OkOnly | outside::mb::Information;
constexpr int ErrorBox = outside::mb::OkOnly | outside::mb::Critical;
constexpr int QuestionBox = outside::mb::OkCancel | outside::mb::Question;

QString Quoted(const QString& path) {
    return QLatin1Char('"') + path + QLatin1Char('"');
}

void TellCannotOpen(const QString& path) {
    outside::Ui().MessageBox(QStringLiteral("Не удаётся открыть файл синхронизации ") + Quoted(path) +
                                 QStringLiteral(" либо он повреждён."),
                             ErrorBox);
}

// The hourglass for the rest of a scope, taken back on every way out of it.
class BusyPointer {
public:
    BusyPointer() { outside::Ui().SetBusy(true); }
    ~BusyPointer() { outside::Ui().SetBusy(false); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
};

// Loads the unpacked base and merges it with its cache files into the base in memory.
void MergeUnpacked(const QString& tempFolder, const QString& unpackedLinks, SyncCommandsWindow& window) {
    const std::shared_ptr<CLinks> tempLinks = modXML::LoadLinks(unpackedLinks);
    if (!tempLinks)
        return;
    qint32 picturesUpdated = 0;
    qint32 thumbsUpdated = 0;
    const qint32 added = modMain::BaseLinks->Update(*tempLinks, tempFolder, picturesUpdated, thumbsUpdated);
    // Links.XML follows the base at once: an export made before the program closes packs the file as it
    // lies on disk, and would otherwise leave out the links just merged; a crash would lose them too.
    if (added != 0)
        modXML::SaveLinks();
    if (added != 0 || picturesUpdated != 0 || thumbsUpdated != 0) {
        outside::Ui().MessageBox(QStringLiteral("Добавилось ссылок:         ") + QString::number(added) +
                                     QStringLiteral(".\r\nДобавилось картинок:       ") +
                                     QString::number(picturesUpdated) +
                                     QStringLiteral(".\r\nДобавилось предпросмотров: ") +
                                     QString::number(thumbsUpdated) + QLatin1Char('.'),
                                 InformationBox);
        window.RefreshList();
    } else {
        outside::Ui().MessageBox(QStringLiteral("Ни чего не добавилось."), InformationBox);
    }
    window.FocusPictureList();
}

} // namespace

void SyncExport() {
    const QString path = modSyncFileWorks::AskSaveSyncFileName();
    if (path.isEmpty())
        return;
    if (modSyncFileWorks::WriteSyncFile(path, modMain::LinksXmlPath, modMain::ThumbsFolder,
                                        modMain::PicturesFolder))
        outside::Ui().MessageBox(QStringLiteral("Экспорт успешно выполнен в файл синхронизации ") +
                                     Quoted(path) + QLatin1Char('.'),
                                 InformationBox);
    else
        outside::Ui().MessageBox(
            QStringLiteral("Не удалось экспортировать файл синхронизации. Возможно, на диске остался "
                           "повредлённый файл синхронизации ") +
                Quoted(path) + QLatin1Char('.'),
            ErrorBox);
}

void SyncCheck() {
    const QString path = modSyncFileWorks::AskOpenSyncFileName();
    if (path.isEmpty())
        return;
    if (modSyncFileWorks::CheckSyncFile(path))
        outside::Ui().MessageBox(QStringLiteral("Файл синхронизации ") + Quoted(path) +
                                     QStringLiteral(" не содержит ошибок."),
                                 InformationBox);
    else
        TellCannotOpen(path);
}

void SyncImport(SyncCommandsWindow& window) {
    const QString path = modSyncFileWorks::AskOpenSyncFileName();
    if (path.isEmpty())
        return;
    modXML::BackupLinksFile();
    modXML::SaveLinks();

    const BusyPointer busy;
    if (!modSyncFileWorks::CheckSyncFile(path)) {
        TellCannotOpen(path);
        return;
    }
    if (outside::Ui().MessageBox(
            QStringLiteral("Файл синхронизации ") + Quoted(path) +
                QStringLiteral(" не содержит ошибок. Импортировать его? Обратите внимание, "
                               "что старые картинки и предпросмотры будут заменены при "
                               "совпадении адресов."),
            QuestionBox) != outside::mb::Ok)
        return;

    const QString tempFolder =
        outside::qsBuildFileName(outside::qsGetTempPath(), QLatin1String(outside::ApplicationIdentifier));
    const QString unpackedLinks = outside::qsBuildFileName(tempFolder, modMain::LinksFileName);
    if (!modSyncFileWorks::UnpackSyncFile(path, tempFolder))
        outside::Ui().MessageBox(QStringLiteral("Не удаётся распаковать файл синхронизации ") + Quoted(path) +
                                     QStringLiteral(". Возможно он повреждён."),
                                 ErrorBox);
    else if (!outside::qsIsFileExist(unpackedLinks))
        outside::Ui().MessageBox(
            QStringLiteral(
                "Файл синхронизации успешно распаковался, но XML файл с самими ссылками не был найден."),
            ErrorBox);
    else
        MergeUnpacked(tempFolder, unpackedLinks, window);

    if (!modSyncFileWorks::ClearFolder(tempFolder))
        outside::Ui().MessageBox(QStringLiteral("Не удалось отчистить каталог временных файлов ") +
                                     Quoted(tempFolder) + QLatin1Char('.'),
                                 ErrorBox);
}

} // namespace SyncCommands
