// SPDX-License-Identifier: GPL-3.0-or-later
#include "linkbase/CLinks.h"

#include "files/FileServices.h"
#include "linkbase/FieldText.h"
#include "platform/SupportLibrary.h"
#include "state/ProgramState.h"
#include "state/modMain.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <deque>
#include <limits>
#include <stdexcept>
#include <string>

namespace {

// The lowered addresses that one Update has seen. With QSet<QStringView> the merge of 100,000 new
// entries into 100,000 took 157-166 ms, with this table 87-95 ms (one core, the same run): QHash keeps
// no hashes, so that its probes compare texts, and each comparison waits for memory far away.
class AddressIndex {
public:
    // Room for count addresses.
    explicit AddressIndex(qsizetype count) {
        size_t capacity = 16;
        while (capacity < 2 * static_cast<size_t>(count))
            capacity *= 2;
        slots_.resize(capacity);
        addresses_.reserve(static_cast<size_t>(count));
    }

    struct Address {
        QStringView text; // lowered
        size_t hash;
    };
    // The lowered image_link of every entry with its hash, in one pass before any look-up: the CPU
    // then runs ahead over many entries while it waits for memory.
    template <typename Entries> std::vector<Address> Addresses(const Entries& entries) {
        std::vector<Address> addresses(entries.size());
        for (size_t at = 0; at < entries.size(); ++at) {
            // Asks for the address of an entry some steps ahead while this one is looked at.
            if (at + 32 < entries.size())
                __builtin_prefetch(&entries[at + 32].link->image_link);
            if (at + 16 < entries.size())
                __builtin_prefetch(entries[at + 16].link->image_link.constData());
            QString storage;
            QStringView text = Lowered(entries[at].link->image_link, storage);
            if (!storage.isNull()) {
                lowered_.push_back(std::move(storage));
                text = lowered_.back();
            }
            addresses[at] = {text, qHash(text, QHashSeed::globalSeed())};
        }
        return addresses;
    }

    // Asks for the slot where IsNew starts to look for address.
    void Prefetch(const Address& address) const {
        __builtin_prefetch(&slots_[address.hash & (slots_.size() - 1)]);
    }
    // True when no equal address was seen before; it is seen from then on. Its text must outlive the
    // index.
    bool IsNew(const Address& address) {
        const auto tag = static_cast<quint32>(address.hash >> 32);
        const size_t mask = slots_.size() - 1;
        size_t at = address.hash & mask;
        for (; slots_[at].address >= 0; at = (at + 1) & mask) {
            const Slot& slot = slots_[at];
            if (slot.tag == tag && addresses_[static_cast<size_t>(slot.address)] == address.text)
                return false;
        }
        slots_[at] = {tag, static_cast<qint32>(addresses_.size())};
        addresses_.push_back(address.text);
        return true;
    }

private:
    struct Slot {
        quint32 tag = 0;     // the high half of the hash: the low one picks the slot
        qint32 address = -1; // in addresses_; -1: empty
    };
    std::vector<Slot> slots_; // a power of two of them, at most half used
    std::vector<QStringView> addresses_;
    std::deque<QString> lowered_; // the addresses that were not lower case already
};

void CopyFromSync(const QString& source, const QString& target, qint32& counter) {
    // Normal attributes: a cached file that the user made read-only is replaced all the same.
    if (QFileInfo::exists(target))
        QFile::setPermissions(target,
                              QFile::permissions(target) | QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (outside::FileServices::CopyOverCacheFile(source, target, modMain::CacheFileMode) == 0)
        ++counter;
}

// "history(" and "new_history(", the starts of the keys of the two kinds.
constexpr char HistoryStart[] = "history(";
constexpr char NewHistoryStart[] = "new_history(";

// Writes "start" number ")" at out; answers its end. out has room for 32 characters.
char16_t* SpellKey(const char* start, qint32 number, char16_t* out) {
    char text[32];
    const size_t length = std::strlen(start);
    std::memcpy(text, start, length);
    char* end = std::to_chars(text + length, text + sizeof text - 1, number).ptr;
    *end++ = ')';
    return std::copy(text, end, out);
}

// The number of a key "start" number ")", where number is spelt as SpellKey spells it; -1 for any
// other text.
qint32 KeyNumber(QStringView text, const char* start) {
    const auto length = static_cast<qsizetype>(std::strlen(start));
    if (text.size() < length + 2 || text.size() > length + 11 || text.back() != u')' ||
        !text.startsWith(QLatin1StringView(start, length)))
        return -1;
    const QStringView digits = text.sliced(length, text.size() - length - 1);
    if (digits.size() > 1 && digits.front() == u'0')
        return -1;
    qint64 number = 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return -1;
        number = number * 10 + (c.unicode() - u'0');
    }
    return number <= std::numeric_limits<qint32>::max() ? static_cast<qint32>(number) : -1;
}

} // namespace

CLinks::EntryKey::EntryKey(QStringView text) {
    if (const qint32 number = KeyNumber(text, HistoryStart); number >= 0)
        bits_ = (static_cast<quint64>(number) << 2) | History;
    else if (const qint32 newNumber = KeyNumber(text, NewHistoryStart); newNumber >= 0)
        bits_ = (static_cast<quint64>(newNumber) << 2) | NewHistory;
    else
        bits_ = reinterpret_cast<quintptr>(new QString(text.toString()));
}

QStringView CLinks::EntryKey::Spelt(char16_t (&room)[32]) const {
    const char16_t* end = SpellKey((bits_ & 3) == History ? HistoryStart : NewHistoryStart,
                                   static_cast<qint32>(bits_ >> 2), room);
    return QStringView(room, end - room);
}

QString CLinks::EntryKey::ToString() const {
    if (const QString* text = Text())
        return *text;
    char16_t room[32];
    return Spelt(room).toString();
}

bool CLinks::EntryKey::operator==(QStringView key) const {
    if (const QString* text = Text())
        return *text == key;
    char16_t room[32];
    return Spelt(room) == key;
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

const CLink& CLinks::Link(qint32 Index) const {
    return *At(Index).link;
}

QString CLinks::Key(qint32 Index) const {
    return At(Index).key.ToString();
}

void CLinks::AppendUnique(EntryKey key, std::shared_ptr<CLink> link) {
    entries_.push_back({std::move(key), std::move(link)});
}

void CLinks::CompleteIndex() {
    if (indexed_ == Count())
        return;
    keys_.reserve(Count());
    for (; indexed_ < Count(); ++indexed_)
        keys_.insert(entries_[static_cast<size_t>(indexed_)].key.ToString(), indexed_);
}

void CLinks::Adopt(CLinks&& part) {
    if (entries_.empty()) {
        const quint64 revision = revision_ + 1;
        *this = std::move(part);
        revision_ = std::max(revision_, revision);
        return;
    }
    ++revision_;
    newKeysMayClash_ = newKeysMayClash_ || part.newKeysMayClash_;
    packed_ = packed_ || part.packed_;
    // The room grows geometrically, so that joining many parts stays linear.
    const size_t room = entries_.size() + part.entries_.size();
    if (entries_.capacity() < room)
        entries_.reserve(std::max(room, 2 * entries_.capacity()));
    for (Entry& entry : part.entries_)
        entries_.push_back(std::move(entry));
    part = CLinks();
}

void CLinks::AddEntry(const QString& EntryName, QString Text) {
    QString storage;
    const QStringView name = Lowered(EntryName, storage);
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return;
    const QStringView key = name.left(dot);
    const QStringView field = name.mid(dot + 1);

    qint32 position = lastAdded_;
    if (position < 0 || position >= Count() || !(entries_[static_cast<size_t>(position)].key == key)) {
        CompleteIndex();
        const QString ownKey = key.toString();
        position = keys_.value(ownKey, -1);
        if (position < 0) {
            newKeysMayClash_ = newKeysMayClash_ || key.startsWith(u"new_history(");
            position = Count();
            keys_.insert(ownKey, position);
            ++indexed_;
            entries_.push_back({EntryKey(ownKey), std::make_shared<CLink>()});
        }
        lastAdded_ = position;
    }
    entries_[static_cast<size_t>(position)].link->SetField(field, std::move(Text));
    ++revision_;
}

void CLinks::Remove(qint32 Index) {
    const QString key = At(Index).key.ToString();
    entries_.erase(entries_.begin() + Index);
    if (Index < indexed_) {
        keys_.remove(key);
        for (auto position = keys_.begin(); position != keys_.end(); ++position)
            if (*position > Index)
                --*position;
        --indexed_;
    }
    lastAdded_ = -1;
    ++revision_;
    // "new_history(Count() + 1)" may now name an entry that stays.
    newKeysMayClash_ = true;
}

void CLinks::OwnTexts(CLink& link) {
    const auto own = [](QString& text) {
        if (!text.isEmpty())
            text = QString(text.constData(), text.size());
    };
    for (QString* text : {&link.ad_link, &link.image_link, &link.image_name, &link.Location,
                          &link.thumb_link_, &link.delete_link})
        own(*text);
    if (link.codes_)
        for (QString& code : *link.codes_)
            own(code);
}

void CLinks::SetCurrentLocation() {
    const QString name = outside::qsGetFullUserName(0);
    for (const Entry& entry : entries_)
        entry.link->Location = name;
    ++revision_;
}

void CLinks::AppendNew(std::shared_ptr<CLink> link) {
    ++revision_;
    // The numbers that this makes only grow, so its keys can only meet one that AddEntry made, or one
    // that stayed above the count when Remove lowered it. Without either the index is spared here, and
    // catches up when a key is next looked for.
    if (!newKeysMayClash_) {
        entries_.push_back({EntryKey(EntryKey::NewHistory, Count() + 1), std::move(link)});
        return;
    }
    // A key in use is stepped over, so that no entry is lost to a clash of names.
    CompleteIndex();
    for (qint32 number = Count() + 1;; ++number) {
        EntryKey key(EntryKey::NewHistory, number);
        QString text = key.ToString();
        if (keys_.contains(text))
            continue;
        keys_.insert(std::move(text), Count());
        ++indexed_;
        entries_.push_back({std::move(key), std::move(link)});
        return;
    }
}

qint32 CLinks::Update(const CLinks& TempLinks, const QString& SyncPath, qint32& PicturesUpdated,
                      qint32& ThumbsUpdated, const ProgramState& state) {
    const qsizetype room = qsizetype(Count()) + TempLinks.Count();
    // Geometric, so that many small merges into a large base stay linear.
    if (entries_.capacity() < static_cast<size_t>(room))
        entries_.reserve(std::max(static_cast<size_t>(room), 2 * entries_.capacity()));
    AddressIndex known(room);
    for (const AddressIndex::Address& address : known.Addresses(entries_))
        known.IsNew(address);
    const std::vector<AddressIndex::Address> incomingAddresses = known.Addresses(TempLinks.entries_);

    // TempLinks may be this very collection: the bound is taken once, and the room reserved above
    // keeps the reference valid while entries are appended.
    const qint32 incoming = TempLinks.Count();
    std::vector<qint32> fresh; // the positions of the entries to add
    fresh.reserve(static_cast<size_t>(incoming));
    for (qint32 i = 0; i < incoming; ++i) {
        // The slot of an address some steps ahead is fetched while this one is looked at.
        if (i + 16 < incoming)
            known.Prefetch(incomingAddresses[static_cast<size_t>(i + 16)]);
        if (known.IsNew(incomingAddresses[static_cast<size_t>(i)]))
            fresh.push_back(i);
    }
    size_t next = 0;
    for (qint32 i = 0; i < incoming; ++i) {
        const std::shared_ptr<CLink>& L = TempLinks.entries_[static_cast<size_t>(i)].link;
        if (next < fresh.size() && fresh[next] == i) {
            // The entry some steps ahead, whose count of owners goes up, is fetched meanwhile.
            if (next + 16 < fresh.size())
                __builtin_prefetch(TempLinks.entries_[static_cast<size_t>(fresh[next + 16])].link.get());
            ++next;
            // An entry read from a file shares its texts' memory with the rest of the file's entries:
            // merged, it gets texts of its own, so that the memory of the others goes with their
            // collection. The entry itself is the very object of the set.
            if (TempLinks.packed_)
                OwnTexts(*L);
            AppendNew(L);
        }
        if (!SyncPath.isEmpty()) {
            CopyFromSync(outside::qsBuildFileName(SyncPath, QStringLiteral("Pictures_") +
                                                                modMain::CacheFileName(L->image_link)),
                         state.PictureCachePath(L->image_link), PicturesUpdated);
            const QString thumb = L->thumb_link();
            CopyFromSync(
                outside::qsBuildFileName(SyncPath, QStringLiteral("Thumbs_") + modMain::CacheFileName(thumb)),
                state.ThumbCachePath(thumb), ThumbsUpdated);
        }
    }
    return static_cast<qint32>(fresh.size());
}
