#include "linkbase/CLinks.h"

#include "app/modMain.h"
#include "outside/SupportLibrary.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cstdio>
#include <stdexcept>

namespace {

// Replaces target with a copy of source; a missing or unreadable source leaves target as it was.
bool CopyReplacing(const QString& source, const QString& target) {
    if (!outside::qsIsFileExist(source) || QFileInfo(target).isDir())
        return false;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QTemporaryFile out(target + QStringLiteral(".XXXXXX"));
    if (!out.open())
        return false;
    constexpr qint64 chunk = 1 << 20;
    while (!in.atEnd()) {
        const QByteArray block = in.read(chunk);
        if (block.isEmpty() || out.write(block) != block.size())
            return false;
    }
    if (in.error() != QFileDevice::NoError || !out.flush())
        return false;
    out.setPermissions(in.permissions() | QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // QFile::rename refuses an existing target; rename(2) replaces it in one step.
    if (std::rename(QFile::encodeName(out.fileName()).constData(), QFile::encodeName(target).constData()) !=
        0)
        return false;
    out.setAutoRemove(false);
    return true;
}

void CopyFromSync(const QString& source, const QString& target, qint32& counter) {
    // Normal attributes: a cached file that the user made read-only is replaced all the same.
    if (QFileInfo::exists(target))
        QFile::setPermissions(target,
                              QFile::permissions(target) | QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (CopyReplacing(source, target))
        ++counter;
}

} // namespace

const CLinks::Entry& CLinks::At(qint32 Index) const {
    if (Index < 0 || Index >= Count())
        throw std::out_of_range("CLinks: position " + std::to_string(Index) + " outside 0.." +
                                std::to_string(Count() - 1));
    return entries_[static_cast<size_t>(Index)];
}

std::shared_ptr<CLink> CLinks::Item(qint32 Index) const {
    return At(Index).link;
}

QString CLinks::Key(qint32 Index) const {
    return At(Index).key;
}

void CLinks::Append(const QString& key, std::shared_ptr<CLink> link) {
    positions_.insert(key, Count());
    entries_.push_back({key, std::move(link)});
}

void CLinks::AddEntry(const QString& EntryName, const QString& Text) {
    const QString name = EntryName.toLower();
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return;
    const QStringView key = QStringView(name).left(dot);
    const QStringView field = QStringView(name).mid(dot + 1);

    qint32 position = lastAdded_;
    if (position < 0 || position >= Count() || entries_[static_cast<size_t>(position)].key != key) {
        const QString keyText = key.toString();
        const auto found = positions_.constFind(keyText);
        if (found != positions_.constEnd()) {
            position = *found;
        } else {
            Append(keyText, std::make_shared<CLink>());
            position = Count() - 1;
        }
        lastAdded_ = position;
    }
    entries_[static_cast<size_t>(position)].link->SetField(field, Text);
}

void CLinks::SetCurrentLocation() {
    const QString name = outside::qsGetFullUserName(0);
    for (const Entry& entry : entries_)
        entry.link->Location = name;
}

bool CLinks::IsNewLink(const CLink& link) const {
    return !addresses_.contains(link.image_link.toLower());
}

QString CLinks::NewKey() const {
    // Count() + 1 is always free for a base that only grows through Update; a key that AddEntry
    // happened to make is stepped over, so that no entry is lost to a clash of names.
    qint32 number = Count() + 1;
    QString key;
    do {
        key = QStringLiteral("new_history(") + QString::number(number++) + QLatin1Char(')');
    } while (positions_.contains(key));
    return key;
}

qint32 CLinks::Update(const CLinks& TempLinks, const QString& SyncPath, qint32& PicturesUpdated,
                      qint32& ThumbsUpdated) {
    addresses_.clear();
    addresses_.reserve(Count() + TempLinks.Count());
    for (const Entry& entry : entries_)
        addresses_.insert(entry.link->image_link.toLower());

    qint32 added = 0;
    // TempLinks may be this very collection: the bound is taken once and entries are copied out.
    const qint32 incoming = TempLinks.Count();
    for (qint32 i = 0; i < incoming; ++i) {
        const std::shared_ptr<CLink> L = TempLinks.entries_[static_cast<size_t>(i)].link;
        if (IsNewLink(*L)) {
            Append(NewKey(), L);
            addresses_.insert(L->image_link.toLower());
            ++added;
        }
        if (!SyncPath.isEmpty()) {
            CopyFromSync(outside::qsBuildFileName(SyncPath, QStringLiteral("Pictures_") +
                                                                modMain::CacheFileName(L->image_link)),
                         modMain::PictureCachePath(L->image_link), PicturesUpdated);
            const QString thumb = L->thumb_link();
            CopyFromSync(
                outside::qsBuildFileName(SyncPath, QStringLiteral("Thumbs_") + modMain::CacheFileName(thumb)),
                modMain::ThumbCachePath(thumb), ThumbsUpdated);
        }
    }
    addresses_ = QSet<QString>();
    return added;
}
