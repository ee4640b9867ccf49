// SPDX-License-Identifier: GPL-3.0-or-later
#include "program/modUpgrade.h"

#include "files/FileServices.h"
#include "platform/SupportLibrary.h"
#include "prompts/ErrorReporter.h"
#include "prompts/UiPort.h"
#include "state/ProgramState.h"
#include "state/modMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace modUpgrade {

namespace {

QString OldFolder(const ProgramState& state, const QString& name) {
    const QString program =
        state.ProgramFolder.isEmpty() ? QCoreApplication::applicationDirPath() : state.ProgramFolder;
    return outside::qsBuildFileName(program, name);
}

// The files directly inside a folder, hidden ones included; an absent folder has none.
QStringList FilesOf(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// A file of that name in target is replaced, and so is a link there (never what it points to). A folder
// in its way is not: the copy fails.
bool CopyReplacing(const QString& from, const QString& to, int mode) {
    const QFileInfo existing(to);
    if (existing.isDir() && !existing.isSymLink())
        return false;
    if (existing.isSymLink() && !QFile::remove(to))
        return false;
    QFile in(from);
    return in.open(QIODevice::ReadOnly) && outside::FileServices::ReplaceFileFrom(to, in.handle(), mode) == 0;
}

} // namespace

outside::Result MoveFolderFiles(const QString& source, const QString& target, int mode) {
    for (const QString& name : FilesOf(source)) {
        if (!CopyReplacing(outside::qsBuildFileName(source, name), outside::qsBuildFileName(target, name),
                           mode))
            return outside::Result::Failure(
                QStringLiteral("Не удалось переместить файлы из каталога \"") + source +
                QStringLiteral("\" в каталог \"") + target +
                QStringLiteral("\". Работа программы будет завершена. Рекомендуется попытаться перенести "
                               "файлы самостоятельно или обратиться за помощью к разработчику."));
    }
    for (const QString& name : FilesOf(source))
        QFile::remove(outside::qsBuildFileName(source, name));
    QDir().rmdir(source);
    return {};
}

bool UpgradeDataLocation(const ProgramState& state) {
    if (outside::qsIsFileExist(state.LinksXmlPath))
        return true;
    const QString oldXml = OldFolder(state, QStringLiteral("XML"));
    const QString oldThumbs = OldFolder(state, QStringLiteral("Thumbs"));
    const QString oldPictures = OldFolder(state, QStringLiteral("Pictures"));
    if (FilesOf(oldXml).isEmpty())
        return true;
    const outside::BoxAnswer answer = state.Ui().MessageBox(
        QStringLiteral(
            "В этой версии программы файлы данных хранятся не в каталоге программы, а в Application "
            "Data. Перенести данные на новое место? Если Вы откажитесь от этого, то программа будет "
            "запущена с пустой базой, а старые данные останутся в каталоге программы."),
        outside::mb::YesNo | outside::mb::Question);
    if (answer != outside::mb::Yes)
        return true;
    const struct {
        const QString& source;
        const QString& target;
        int mode;
    } moves[] = {{oldXml, state.XmlFolder, outside::FileServices::KeepMode},
                 {oldThumbs, state.ThumbsFolder, modMain::CacheFileMode},
                 {oldPictures, state.PicturesFolder, modMain::CacheFileMode}};
    for (const auto& move : moves) {
        const outside::Result moved = MoveFolderFiles(move.source, move.target, move.mode);
        if (!moved) {
            outside::ErrorReporter::Show(state.Ui(), moved, outside::mb::OkOnly | outside::mb::Critical);
            return false;
        }
    }
    return true;
}

} // namespace modUpgrade
