#pragma once

#include "linkbase/CLink.h"

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <memory>
#include <vector>

class CLinks;
namespace modXML {
std::shared_ptr<CLinks> LoadLinks(const QString& path);
}

// An ordered, keyed collection of link entries. Keys are lower case and unique; entries are only ever
// added, and an entry may be shared with the collection it was merged from.
class CLinks {
public:
    qint32 Count() const { return static_cast<qint32>(entries_.size()); }
    // Both throw std::out_of_range for a position outside 0 to Count() - 1.
    std::shared_ptr<CLink> Item(qint32 Index) const;
    QString Key(qint32 Index) const;

    // EntryName is "key.field", matched without regard to case. A field name that names no field
    // still leaves the entry created; a name without "." carries no key and is ignored.
    void AddEntry(const QString& EntryName, QString Text);
    void SetCurrentLocation();
    // Appends the entries of TempLinks whose image_link (without regard to case) is not known yet,
    // and with a SyncPath copies their cache files from it. Answers the number of entries added.
    qint32 Update(const CLinks& TempLinks, const QString& SyncPath, qint32& PicturesUpdated,
                  qint32& ThumbsUpdated);

private:
    // The reader fills parts of a large file side by side and joins them.
    friend std::shared_ptr<CLinks> modXML::LoadLinks(const QString& path);
    // Moves the entries of part to the end; no key of part may be in use here.
    void Adopt(CLinks&& part);

    struct Entry {
        QString key;
        std::shared_ptr<CLink> link;
    };

    // Positions in entries_ by a hash of a text of each entry; the caller says how the text of a
    // position compares. The hashes are kept, so that texts are compared only where hashes are equal.
    class PositionIndex {
    public:
        void Clear();
        void Reserve(qsizetype count);
        // The position of an equal text, or -1.
        template <typename Equal> qint32 Find(size_t hash, Equal equal) const;
        // The position of an equal text, or -1 after position has been added under hash.
        template <typename Equal> qint32 FindOrAdd(size_t hash, qint32 position, Equal equal);

    private:
        // The hash's low half: it picks the slot as well, so the index stays small.
        struct Slot {
            quint32 hash = 0;
            qint32 position = -1; // -1: empty
        };
        void Rehash(size_t capacity);

        std::vector<Slot> slots_; // a power of two of them, at most 2^32, at most half used
        qsizetype used_ = 0;
    };

    // hash is that of link's address. Also counts the address as known from then on, at the
    // position where Update appends a new link.
    bool IsNewLink(const CLink& link, size_t hash);
    // The hashes of the addresses of entries, worked out side by side: a merge reads every address of
    // the base and of the incoming set, and most of that time is spent waiting for memory.
    static std::vector<size_t> AddressHashes(const std::vector<Entry>& entries);
    static size_t KeyHash(QStringView key);
    void Append(const QString& key, std::shared_ptr<CLink> link);
    // Appends under the next free key "new_history(Count() + 1)".
    void AppendNew(std::shared_ptr<CLink> link);
    // Adds the keys of the entries that Adopt brought in and that the index does not know yet.
    void CompleteIndex();
    const Entry& At(qint32 Index) const;

    std::vector<Entry> entries_;
    PositionIndex keys_; // of entries_[0, indexed_)
    qint32 indexed_ = 0;
    // Whether AddEntry made a key of the form that AppendNew makes.
    bool madeNewKeys_ = false;
    // Consecutive AddEntry calls mostly name the same entry; this spares the lookup.
    qint32 lastAdded_ = -1;
    // The lower-cased image_link of every entry, valid only inside Update: callers may change
    // image_link of any entry between calls, so the index is built afresh by each Update.
    PositionIndex addresses_;
};
