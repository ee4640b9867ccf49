// SPDX-License-Identifier: GPL-3.0-or-later
#include "upload/UploadNotice.h"

#include "linkbase/CLink.h"
#include "linkbase/CLinks.h"
#include "state/ProgramState.h"
#include "state/modMain.h"
#include "upload/UploadClipboard.h"

#include <QFileInfo>

namespace UploadNotice {

namespace {

constexpr QLatin1StringView OpenKey("open");
constexpr QLatin1StringView CopyKey("copy");

// The first picture as the caches hold it: its thumbnail, else the picture; empty when neither is there.
QString CachedPicture(const ProgramState& state, const CLink& link) {
    for (const QString& path :
         {state.ThumbCachePath(link.thumb_link()), state.PictureCachePath(link.image_link)}) {
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

} // namespace

QString CountText(qint32 count) {
    const qint32 last = count % 10;
    const qint32 lastTwo = count % 100;
    const bool one = last == 1 && lastTwo != 11;
    const bool few = last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14);
    return (one ? QStringLiteral("Закачана ") : QStringLiteral("Закачано ")) + QString::number(count) +
           (one   ? QStringLiteral(" картинка")
            : few ? QStringLiteral(" картинки")
                  : QStringLiteral(" картинок"));
}

outside::DesktopNotifications::Notice Of(ProgramState& state, const CLinks& links,
                                         const UploadTasks::RunResult& run,
                                         std::function<void(const QString& address)> open) {
    outside::DesktopNotifications::Notice notice;
    if (run.Failed) {
        notice.Summary = run.Added > 0 ? QStringLiteral("Закачка завершена с ошибками")
                                       : QStringLiteral("Картинки не закачаны");
        notice.Body = run.Message.isEmpty() ? QStringLiteral("Закачка остановлена.") : run.Message;
        if (run.Added > 0)
            notice.Body = CountText(run.Added) + QStringLiteral(", затем ошибка:\n") + notice.Body;
    } else {
        notice.Summary = QStringLiteral("Закачка завершена");
        notice.Body = CountText(run.Added) + QLatin1Char('.');
    }
    if (run.Added <= 0 || run.First < 0 || run.First >= links.Count())
        return notice;
    const std::shared_ptr<CLink> first = links.Item(run.First);
    notice.Body += QLatin1Char('\n') + first->image_link;
    notice.ImagePath = CachedPicture(state, *first);
    const UploadCopy form =
        state.CopyAfterUpload == UploadCopy::Nothing ? UploadCopy::DirectLink : state.CopyAfterUpload;
    const QString lines = UploadClipboard::Text(links, run.First, form);
    const QString address = first->image_link;
    const bool web = modMain::IsWebAddress(address);
    if (web)
        notice.Actions.append({OpenKey, QStringLiteral("Открыть")});
    notice.Actions.append({CopyKey, QStringLiteral("Копировать")});
    notice.OnAction = [&state, web, address, lines, open = std::move(open)](const QString& key) {
        if (key == OpenKey && web && open)
            open(address);
        else if (key == CopyKey)
            state.Ui().SetClipboardText(lines);
    };
    return notice;
}

} // namespace UploadNotice
