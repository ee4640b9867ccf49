#include "linkbase/CLinks.h"

#include "app/modMain.h"
#include "linkbase/InParts.h"
#include "outside/FileServices.h"
#include "outside/SupportLibrary.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QVarLengthArray>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace {

// Replaces target with a copy of source; a missing or unreadable source leaves target as it was.
bool CopyReplacing(const QString& source, const QString& target) {
    if (!outside::qsIsFileExist(source) || QFileInfo(target).isDir())
        return false;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    return outside::FileServices::ReplaceFileFrom(target, in.handle(), modMain::CacheFileMode) == 0;
}

// Addresses are compared lower-cased, as QString::toLower lowers them. They are ASCII as a rule, and
// those are hashed and compared as they stand, without a lower-cased copy: a merge looks at every
// address of the base.
bool IsAsciiLower(QStringView text, bool& ascii) {
    // Branch-free, so that the compiler can take several characters at a time.
    unsigned high = 0;
    unsigned upper = 0;
    for (const QChar c : text) {
        high |= c.unicode() & 0xFF80u;
        upper |= static_cast<unsigned>(c.unicode() - u'A') < 26u;
    }
    ascii = high == 0;
    return ascii && upper == 0;
}

char16_t LowerAscii(char16_t c) {
    return static_cast<unsigned>(c - u'A') < 26u ? static_cast<char16_t>(c + 32) : c;
}

size_t AddressHash(QStringView address) {
    bool ascii = false;
    if (IsAsciiLower(address, ascii))
        return qHash(address, QHashSeed::globalSeed());
    if (!ascii)
        return qHash(address.toString().toLower(), QHashSeed::globalSeed());
    QVarLengthArray<char16_t, 128> lower(address.size());
    for (qsizetype i = 0; i < address.size(); ++i)
        lower[i] = LowerAscii(address[i].unicode());
    return qHash(QStringView(lower.constData(), lower.size()), QHashSeed::globalSeed());
}

bool SameAddress(QStringView a, QStringView b) {
    bool asciiA = false;
    bool asciiB = false;
    IsAsciiLower(a, asciiA);
    IsAsciiLower(b, asciiB);
    if (!asciiA || !asciiB)
        return a.toString().toLower() == b.toString().toLower();
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i].unicode()) != LowerAscii(b[i].unicode()))
            return false;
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

void CLinks::PositionIndex::Clear() {
    slots_ = std::vector<Slot>();
    used_ = 0;
}

void CLinks::PositionIndex::Reserve(qsizetype count) {
    size_t capacity = 16;
    while (capacity < 2 * static_cast<size_t>(count))
        capacity *= 2;
    if (capacity > slots_.size())
        Rehash(capacity);
}

void CLinks::PositionIndex::Rehash(size_t capacity) {
    std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(capacity));
    for (const Slot& slot : old) {
        if (slot.position < 0)
            continue;
        size_t at = slot.hash & (capacity - 1);
        while (slots_[at].position >= 0)
            at = (at + 1) & (capacity - 1);
        slots_[at] = slot;
    }
}

template <typename Equal> qint32 CLinks::PositionIndex::Find(size_t fullHash, Equal equal) const {
    if (slots_.empty())
        return -1;
    const quint32 hash = static_cast<quint32>(fullHash);
    const size_t mask = slots_.size() - 1;
    for (size_t at = hash & mask; slots_[at].position >= 0; at = (at + 1) & mask)
        if (slots_[at].hash == hash && equal(slots_[at].position))
            return slots_[at].position;
    return -1;
}

template <typename Equal>
qint32 CLinks::PositionIndex::FindOrAdd(size_t fullHash, qint32 position, Equal equal) {
    const quint32 hash = static_cast<quint32>(fullHash);
    if (2 * static_cast<size_t>(used_ + 1) > slots_.size())
        Rehash(std::max<size_t>(16, 2 * slots_.size()));
    const size_t mask = slots_.size() - 1;
    size_t at = hash & mask;
    for (; slots_[at].position >= 0; at = (at + 1) & mask)
        if (slots_[at].hash == hash && equal(slots_[at].position))
            return slots_[at].position;
    slots_[at] = {hash, position};
    ++used_;
    return -1;
}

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

size_t CLinks::KeyHash(QStringView key) {
    return qHash(key, QHashSeed::globalSeed());
}

void CLinks::Append(const QString& key, std::shared_ptr<CLink> link) {
    if (indexed_ == Count()) {
        keys_.FindOrAdd(KeyHash(key), Count(), [](qint32) { return false; });
        ++indexed_;
    }
    entries_.push_back({key, std::move(link)});
}

void CLinks::CompleteIndex() {
    if (indexed_ == Count())
        return;
    keys_.Reserve(Count());
    for (; indexed_ < Count(); ++indexed_)
        keys_.FindOrAdd(KeyHash(entries_[static_cast<size_t>(indexed_)].key), indexed_,
                        [](qint32) { return false; });
}

void CLinks::Adopt(CLinks&& part) {
    if (entries_.empty()) {
        *this = std::move(part);
        return;
    }
    madeNewKeys_ = madeNewKeys_ || part.madeNewKeys_;
    // The keys of part are indexed when a key is next looked for: a large base is joined from its
    // parts at start-up and is mostly never looked up by key again. The room grows geometrically, so
    // that joining many parts stays linear.
    const size_t room = entries_.size() + part.entries_.size();
    if (entries_.capacity() < room)
        entries_.reserve(std::max(room, 2 * entries_.capacity()));
    for (Entry& entry : part.entries_)
        entries_.push_back(std::move(entry));
    part = CLinks();
}

void CLinks::AddEntry(const QString& EntryName, QString Text) {
    // Lower-cased as QString::toLower does; the names that the program makes are ASCII, and those are
    // lowered on the stack, since the reader calls this for every field of every entry.
    QVarLengthArray<char16_t, 64> buffer;
    QString spill;
    QStringView name = EntryName;
    bool ascii = false;
    if (!IsAsciiLower(name, ascii)) {
        if (!ascii) {
            spill = EntryName.toLower();
            name = spill;
        } else {
            buffer.resize(name.size());
            for (qsizetype i = 0; i < name.size(); ++i)
                buffer[i] = LowerAscii(name[i].unicode());
            name = QStringView(buffer.constData(), buffer.size());
        }
    }

    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return;
    const QStringView key = name.left(dot);
    const QStringView field = name.mid(dot + 1);

    qint32 position = lastAdded_;
    const auto isKey = [&key](const QString& other) {
        return other.size() == key.size() &&
               std::char_traits<char16_t>::compare(reinterpret_cast<const char16_t*>(other.constData()),
                                                   reinterpret_cast<const char16_t*>(key.data()),
                                                   static_cast<size_t>(key.size())) == 0;
    };
    if (position < 0 || position >= Count() || !isKey(entries_[static_cast<size_t>(position)].key)) {
        CompleteIndex();
        position =
            keys_.Find(KeyHash(key), [&](qint32 at) { return entries_[static_cast<size_t>(at)].key == key; });
        if (position < 0) {
            madeNewKeys_ = madeNewKeys_ || key.startsWith(u"new_history(");
            Append(key.toString(), std::make_shared<CLink>());
            position = Count() - 1;
        }
        lastAdded_ = position;
    }
    entries_[static_cast<size_t>(position)].link->SetField(field, std::move(Text));
}

void CLinks::SetCurrentLocation() {
    const QString name = outside::qsGetFullUserName(0);
    for (const Entry& entry : entries_)
        entry.link->Location = name;
}

std::vector<size_t> CLinks::AddressHashes(const std::vector<Entry>& entries) {
    std::vector<size_t> hashes(entries.size());
    const auto count = static_cast<qint64>(entries.size());
    InParts(count, PartsFor(count, 16384), [&](qint64, qint64 begin, qint64 end) {
        for (qint64 at = begin; at < end; ++at)
            hashes[static_cast<size_t>(at)] = AddressHash(entries[static_cast<size_t>(at)].link->image_link);
    });
    return hashes;
}

bool CLinks::IsNewLink(const CLink& link, size_t hash) {
    return addresses_.FindOrAdd(hash, Count(), [&](qint32 at) {
        return SameAddress(entries_[static_cast<size_t>(at)].link->image_link, link.image_link);
    }) < 0;
}

void CLinks::AppendNew(std::shared_ptr<CLink> link) {
    const auto keyOf = [](qint32 number) {
        char text[32] = "new_history(";
        char* end = std::to_chars(text + 12, text + sizeof text - 1, number).ptr;
        *end++ = ')';
        // Widened by hand: a merge makes one key per new entry, and this is several times faster
        // than a concatenation of Latin-1 views.
        QString key(end - text, Qt::Uninitialized);
        std::copy(text, end, reinterpret_cast<char16_t*>(key.data()));
        return key;
    };
    // The numbers that this makes only grow, so its keys can only meet one that AddEntry made. Without
    // such a key the index is spared here, and catches up when a key is next looked for.
    if (!madeNewKeys_) {
        entries_.push_back({keyOf(Count() + 1), std::move(link)});
        return;
    }
    // A key in use is stepped over, so that no entry is lost to a clash of names.
    CompleteIndex();
    for (qint32 number = Count() + 1;; ++number) {
        const QString key = keyOf(number);
        const auto same = [&](qint32 at) { return entries_[static_cast<size_t>(at)].key == key; };
        if (keys_.FindOrAdd(KeyHash(key), Count(), same) >= 0)
            continue;
        ++indexed_;
        entries_.push_back({key, std::move(link)});
        return;
    }
}

qint32 CLinks::Update(const CLinks& TempLinks, const QString& SyncPath, qint32& PicturesUpdated,
                      qint32& ThumbsUpdated) {
    const qsizetype room = qsizetype(Count()) + TempLinks.Count();
    // Geometric, so that many small merges into a large base stay linear.
    if (entries_.capacity() < static_cast<size_t>(room))
        entries_.reserve(std::max(static_cast<size_t>(room), 2 * entries_.capacity()));
    addresses_.Clear();
    addresses_.Reserve(room);
    const std::vector<size_t> known = AddressHashes(entries_);
    const std::vector<size_t> hashes = AddressHashes(TempLinks.entries_);
    for (qint32 at = 0; at < Count(); ++at) {
        const QString& address = entries_[static_cast<size_t>(at)].link->image_link;
        addresses_.FindOrAdd(known[static_cast<size_t>(at)], at, [&](qint32 other) {
            return SameAddress(entries_[static_cast<size_t>(other)].link->image_link, address);
        });
    }

    qint32 added = 0;
    // TempLinks may be this very collection: the bound is taken once, and the room reserved above
    // keeps the reference valid while entries are appended.
    const qint32 incoming = TempLinks.Count();
    for (qint32 i = 0; i < incoming; ++i) {
        const std::shared_ptr<CLink>& L = TempLinks.entries_[static_cast<size_t>(i)].link;
        if (IsNewLink(*L, hashes[static_cast<size_t>(i)])) {
            AppendNew(L);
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
    addresses_.Clear();
    return added;
}
