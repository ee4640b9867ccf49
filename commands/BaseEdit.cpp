// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/BaseEdit.h"

#include "commands/BaseMerge.h"
#include "commands/CacheDownloads.h"
#include "linkbase/CLink.h"
#include "linkbase/CLinks.h"
#include "prompts/UiPort.h"
#include "state/ProgramState.h"
#include "state/modMain.h"

#include <QFile>

#include <memory>

namespace BaseEdit {

namespace {

// Whether an entry of links has its cache file under the same name as address.
bool NamedByAnEntry(const CLinks& links, const QString& address, QString (*addressOf)(const CLink&)) {
    const QString name = modMain::CacheFileName(address);
    for (qint32 i = 0; i < links.Count(); ++i) {
        const QString other = addressOf(*links.Item(i));
        if (other.size() == address.size() && modMain::CacheFileName(other) == name)
            return true;
    }
    return false;
}

// A file that is not there is fine. QFile::remove unlinks a link itself, never what it points to.
void DeleteCacheFile(ProgramState& state, const QString& path) {
    if (!CacheDownloads::CacheFileExists(path) || QFile::remove(path))
        return;
    state.Ui().MessageBox(QStringLiteral("Не удалось удалить файл \"") + path + QStringLiteral("\"."),
                          outside::mb::OkOnly | outside::mb::Critical);
}

} // namespace

QString RemoveQuestion(const CLink& entry) {
    const QString name = entry.image_name.isEmpty() ? entry.image_link : entry.image_name;
    return QStringLiteral("Удалить из базы картинку \"") + name +
           QStringLiteral("\"? Картинка и её предпросмотр будут удалены из кэша.");
}

bool RemoveEntry(ProgramState& state, qint32 index) {
    if (!state.BaseLinks || index < 0 || index >= state.BaseLinks->Count())
        return false;
    const std::shared_ptr<CLink> entry = state.BaseLinks->Item(index);
    if (state.Ui().MessageBox(RemoveQuestion(*entry), outside::mb::YesNo | outside::mb::Question) !=
        outside::mb::Yes)
        return false;
    // The backup keeps the entry, so that a removal can be undone by hand.
    BaseMerge::BackUp(state);
    CLinks& links = *state.BaseLinks;
    links.Remove(index);
    BaseMerge::SaveBase(state);
    const QString picture = entry->image_link;
    const QString thumb = entry->thumb_link();
    if (!NamedByAnEntry(links, picture, [](const CLink& link) { return link.image_link; }))
        DeleteCacheFile(state, state.PictureCachePath(picture));
    if (!NamedByAnEntry(links, thumb, [](const CLink& link) { return link.thumb_link(); }))
        DeleteCacheFile(state, state.ThumbCachePath(thumb));
    state.Events().TellEntryRemoved(index);
    return true;
}

} // namespace BaseEdit
