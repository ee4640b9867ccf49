// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "linkbase/CLink.h"
#include "linkbase/TextBlocks.h"

#include <QHash>
#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <memory>
#include <utility>
#include <vector>

class ProgramState;

// An ordered, keyed collection of link entries. Keys are lower case and unique; an entry may be shared
// with the collection it was merged from.
class CLinks {
public:
    qint32 Count() const { return static_cast<qint32>(entries_.size()); }
    // Both throw std::out_of_range for a position outside 0 to Count() - 1.
    std::shared_ptr<CLink> Item(qint32 Index) const;
    // The entry at Index without taking a share of it, for a pass over the whole base; the same range.
    const CLink& Link(qint32 Index) const;
    QString Key(qint32 Index) const;

    // EntryName is "key.field", matched without regard to case. A field name that names no field
    // still leaves the entry created; a name without "." carries no key and is ignored.
    void AddEntry(const QString& EntryName, QString Text);
    void SetCurrentLocation();
    // Appends the entries of TempLinks whose image_link (without regard to case) is not known yet,
    // and with a SyncPath copies their cache files from it into the caches of state. Answers the number
    // of entries added.
    qint32 Update(const CLinks& TempLinks, const QString& SyncPath, qint32& PicturesUpdated,
                  qint32& ThumbsUpdated, const ProgramState& state);
    // Takes the entry at Index out; the entries after it move up one place. Throws std::out_of_range
    // for a position outside 0 to Count() - 1.
    void Remove(qint32 Index);

    // A number that every change of the entries made through this collection raises: what was saved at
    // one revision still holds the collection while the revision stays. An entry changed in place, through
    // Item() or through another collection that shares it, is not seen.
    quint64 Revision() const { return revision_; }

private:
    // The key of an entry in a word: the keys that the reader and AppendNew make, "history(N)" and
    // "new_history(N)", as their kind and number, spelt out only when asked for; any other as a text of
    // its own. Against a QString and its text, an entry so keeps some 48 bytes less.
    class EntryKey {
    public:
        enum Kind : quint64 { History = 1, NewHistory = 2 };
        EntryKey(Kind kind, qint32 number)
            : bits_((static_cast<quint64>(number) << 2) | kind) {}
        // The key text, lower case: a key of the two forms above, its number spelt without leading zeros,
        // becomes its number.
        explicit EntryKey(QStringView text);
        EntryKey(const EntryKey& other)
            : bits_(other.bits_) {
            if (const QString* text = Text())
                bits_ = reinterpret_cast<quintptr>(new QString(*text));
        }
        EntryKey(EntryKey&& other) noexcept
            : bits_(std::exchange(other.bits_, History)) {}
        EntryKey& operator=(EntryKey other) noexcept {
            std::swap(bits_, other.bits_);
            return *this;
        }
        ~EntryKey() { delete Text(); }

        QString ToString() const;
        bool operator==(QStringView key) const;

    private:
        // A key of the two forms, spelt out in room.
        QStringView Spelt(char16_t (&room)[32]) const;
        // A QString of the heap, or (number << 2) | kind.
        const QString* Text() const {
            return (bits_ & 3) == 0 ? reinterpret_cast<const QString*>(static_cast<quintptr>(bits_))
                                    : nullptr;
        }
        quint64 bits_;
    };

    // The reader builds the entries of a file itself and joins the parts that it read side by side.
    friend class LinksReader;
    // Appends under key, which no entry may carry yet.
    void AppendUnique(EntryKey key, std::shared_ptr<CLink> link);
    // Moves the entries of part to the end; no key of part may be in use here.
    void Adopt(CLinks&& part);

    struct Entry {
        EntryKey key;
        std::shared_ptr<CLink> link;
    };

    // Appends under the next free key "new_history(Count() + 1)".
    void AppendNew(std::shared_ptr<CLink> link);
    // Adds the keys of the entries that the index does not know yet.
    void CompleteIndex();
    const Entry& At(qint32 Index) const;
    // Gives each text of link a copy of its own, which shares its memory with no other text.
    static void OwnTexts(CLink& link);

    std::vector<Entry> entries_;
    quint64 revision_ = 0;
    // The position of every key of entries_[0, indexed_). Entries that the reader and Update append
    // are indexed when a key is next looked for: a large base is mostly never looked up by key.
    QHash<QString, qint32> keys_;
    qint32 indexed_ = 0;
    // Whether a key of the form that AppendNew makes may already be in use at the numbers it makes next:
    // AddEntry made one, or Remove lowered the count.
    bool newKeysMayClash_ = false;
    // Whether the texts of entries lie in blocks of memory shared with other entries, as the reader
    // keeps them.
    bool packed_ = false;
    // Consecutive AddEntry calls mostly name the same entry; this spares the lookup.
    qint32 lastAdded_ = -1;
};
