// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/DragCopy.h"

#include "files/FileServices.h"
#include "linkbase/CLink.h"
#include "platform/SupportLibrary.h"
#include "state/ProgramState.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

constexpr QLatin1StringView DragFolderName("Drag");
// The longest name that a Linux file system takes, in bytes.
constexpr qsizetype MaxNameBytes = 255;

bool IsPlainFileName(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(0)) &&
           QFile::encodeName(name).size() <= MaxNameBytes;
}

} // namespace

QString DragCopy::FileName(const QString& imageName, const QString& cacheFile) {
    return IsPlainFileName(imageName) ? imageName : QFileInfo(cacheFile).fileName();
}

QString DragCopy::Make(const ProgramState& state, const CLink& link) {
    const QString cacheFile = state.PictureCachePath(link.image_link);
    const QFileInfo cached(cacheFile);
    if (link.image_link.isEmpty() || !cached.isFile())
        return {};
    const QString folder = outside::qsBuildFileName(state.TempFolder, DragFolderName);
    const QFileInfo there(folder);
    if (there.isSymLink() || (there.exists() && !there.isDir()))
        return {};
    if (!there.exists() && !QDir().mkdir(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return {};
    const QString target = outside::qsBuildFileName(folder, FileName(link.image_name, cacheFile));
    if (outside::FileServices::CopyOverCacheFile(cacheFile, target, 0600, outside::Durability::Unflushed) !=
        0)
        return {};
    return target;
}
