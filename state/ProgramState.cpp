// SPDX-License-Identifier: GPL-3.0-or-later
#include "state/ProgramState.h"

#include "platform/SupportLibrary.h"
#include "state/modMain.h"

QString ProgramState::PictureCachePath(const QString& address) const {
    return outside::qsBuildFileName(PicturesFolder, modMain::CacheFileName(address));
}

QString ProgramState::ThumbCachePath(const QString& address) const {
    return outside::qsBuildFileName(ThumbsFolder, modMain::CacheFileName(address));
}
