// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QStringView>
#include <QtGlobal>

#include <memory>
#include <vector>

class CLink;
class CLinks;
class ProgramState;

// A text as find compares it: case folded, Ё and ё as Е and е, in UTF-8, without the control
// characters that no field holds. Whatever is looked for is folded the same way.
QByteArray SearchFolded(QStringView text);

enum class SearchDirection { Forward, Backward };

// Finds entries of the program's base by name (image_name), direct link (image_link) or owner
// (Location). It keeps the three fields of every entry folded, one after the other in one text, built
// when first needed and kept up to date from what the base tells.
class BaseSearch {
public:
    explicit BaseSearch(ProgramState& state);
    BaseSearch(const BaseSearch&) = delete;
    BaseSearch& operator=(const BaseSearch&) = delete;

    // Builds the folded copy now unless it is up to date; a find does so too.
    void Prepare();
    // The first entry, from start on forward or back and wrapping round the end, one of whose fields
    // contains needle (folded by SearchFolded); start counts round the base, so -1 is the last entry.
    // -1 when none does, for an empty needle and for an empty base.
    qint32 Find(QByteArrayView needle, qint32 start, SearchDirection direction);
    // The memory that the folded copy takes.
    qsizetype Bytes() const;

private:
    void Build(const CLinks& links);
    void Append(const CLinks& links, qint32 first, qint32 count);
    void Change(const CLinks& links, qint32 index);
    // The base that the copy was built from, when it is still the program's; null otherwise.
    const CLinks* Current() const;
    qsizetype Begin(qint32 index) const { return index == 0 ? 0 : m_ends[static_cast<size_t>(index) - 1]; }
    qsizetype End(qint32 index) const { return m_ends[static_cast<size_t>(index)]; }
    qint32 EntryAt(qsizetype position) const;
    qint32 FindForward(QByteArrayView needle, qsizetype from, qsizetype to) const;
    qint32 FindBackward(QByteArrayView needle, qint32 first, qint32 last) const;

    ProgramState& m_state;
    // The connections to the base's events live as long as this.
    QObject m_listener;
    std::weak_ptr<CLinks> m_of;
    bool m_stale = true;
    // The fields of entry i lie in m_text between m_ends[i - 1] (0 for the first) and m_ends[i], each
    // followed by the separator, which no field holds, so that no match spans two of them.
    QByteArray m_text;
    std::vector<qsizetype> m_ends;
};
