#pragma once

#include "linkbase/CLink.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <vector>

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
    void AddEntry(const QString& EntryName, const QString& Text);
    void SetCurrentLocation();
    // Appends the entries of TempLinks whose image_link (without regard to case) is not known yet,
    // and with a SyncPath copies their cache files from it. Answers the number of entries added.
    qint32 Update(const CLinks& TempLinks, const QString& SyncPath, qint32& PicturesUpdated,
                  qint32& ThumbsUpdated);

private:
    struct Entry {
        QString key;
        std::shared_ptr<CLink> link;
    };

    bool IsNewLink(const CLink& link) const;
    void Append(const QString& key, std::shared_ptr<CLink> link);
    QString NewKey() const;
    const Entry& At(qint32 Index) const;

    std::vector<Entry> entries_;
    QHash<QString, qint32> positions_; // key -> position
    // Consecutive AddEntry calls mostly name the same entry; this spares the hash lookup.
    qint32 lastAdded_ = -1;
    // The lower-cased image_link of every entry, valid only inside Update: callers may change
    // image_link of any entry between calls, so the index is built afresh by each Update.
    QSet<QString> addresses_;
};
