// SPDX-License-Identifier: GPL-3.0-or-later
#include "linkbase/BaseSearch.h"

#include "linkbase/CLinks.h"
#include "linkbase/FieldText.h"
#include "state/ProgramState.h"

#include <QChar>

#include <algorithm>
#include <cstring>

namespace {

constexpr char Separator = '\x01';
static_assert(IsDroppedControl(Separator));

// The longest UTF-8 form of one UTF-16 unit: a surrogate pair takes four bytes for two units.
constexpr qsizetype MostBytesPerUnit = 3;

// How many entries ahead a build asks for the memory of an entry, and then of its texts.
constexpr qint32 PrefetchAhead = 8;

// The entries that a backward find looks through at a time, a few kilobytes of the folded text: the
// last match in them is the one wanted, and one forward search of so much costs little.
constexpr qint32 BackwardWindow = 64;

char32_t Folded(char32_t c) {
    c = QChar::toCaseFolded(c);
    return c == 0x0451 ? char32_t(0x0435) : c;
}

// The fold of a character of the Cyrillic block up to џ (0x045F) without the table: with ASCII, that
// block holds the texts of the base almost wholly.
constexpr char32_t FoldedCyrillic(char32_t c) {
    if (c < 0x0410)
        c += 0x50;
    else if (c < 0x0430)
        c += 0x20;
    return c == 0x0451 ? char32_t(0x0435) : c;
}
static_assert(FoldedCyrillic(u'Я') == u'я' && FoldedCyrillic(u'Ё') == u'е' && FoldedCyrillic(u'ё') == u'е' &&
              FoldedCyrillic(u'Ї') == u'ї' && FoldedCyrillic(u'ж') == u'ж');

char* PutUtf8(char32_t c, char* out) {
    // A few letters fold into ASCII, the Kelvin sign into k among them.
    if (c < 0x80) {
        *out++ = char(c);
        return out;
    }
    if (c < 0x800) {
        *out++ = char(0xC0 | (c >> 6));
    } else {
        if (c < 0x10000) {
            *out++ = char(0xE0 | (c >> 12));
        } else {
            *out++ = char(0xF0 | (c >> 18));
            *out++ = char(0x80 | ((c >> 12) & 0x3F));
        }
        *out++ = char(0x80 | ((c >> 6) & 0x3F));
    }
    *out++ = char(0x80 | (c & 0x3F));
    return out;
}

// Writes text folded at put, then the separator, and answers the end. One pass without a copy of the
// text: the base is folded whole when a find first needs it. The texts of the base hold no control
// characters that need dropping.
char* PutFolded(QStringView text, char* put) {
    const char16_t* const units = text.utf16();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        char32_t c = units[i];
        if (c < 0x80) {
            *put++ = char(c - u'A' < 26 ? c + 0x20 : c);
            continue;
        }
        if (c >= 0x0400 && c < 0x0460) {
            put = PutUtf8(FoldedCyrillic(c), put);
            continue;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(units[i + 1]))
            c = QChar::surrogateToUcs4(char16_t(c), units[++i]);
        else if (QChar::isSurrogate(c))
            c = QChar::ReplacementCharacter;
        put = PutUtf8(Folded(c), put);
    }
    *put++ = Separator;
    return put;
}

void AppendEntry(const CLink& link, QByteArray& out) {
    const qsizetype at = out.size();
    out.resize(at + (link.image_name.size() + link.image_link.size() + link.Location.size() + 3) *
                        MostBytesPerUnit);
    char* put = out.data() + at;
    put = PutFolded(link.image_name, put);
    put = PutFolded(link.image_link, put);
    put = PutFolded(link.Location, put);
    out.resize(put - out.constData());
}

} // namespace

QByteArray SearchFolded(QStringView text) {
    const QString kept = WithoutControlCharacters(text.toString());
    QByteArray folded(kept.size() * MostBytesPerUnit + 1, Qt::Uninitialized);
    folded.resize(PutFolded(kept, folded.data()) - folded.constData() - 1);
    return folded;
}

BaseSearch::BaseSearch(ProgramState& state)
    : m_state(state) {
    BaseEvents& events = state.Events();
    QObject::connect(&events, &BaseEvents::entriesAdded, &m_listener, [this](qint32 first, qint32 count) {
        const std::shared_ptr<CLinks> base = m_of.lock();
        // Entries are appended at the end; whatever else came makes the copy a new one.
        if (!m_stale && base && base == m_state.BaseLinks && first == static_cast<qint32>(m_ends.size()) &&
            count >= 0 && first + count <= base->Count())
            Append(*base, first, count);
        else
            m_stale = true;
    });
    QObject::connect(&events, &BaseEvents::entryChanged, &m_listener, [this](qint32 index) {
        const CLinks* base = Current();
        if (base && index >= 0 && index < base->Count())
            Change(*base, index);
        else
            m_stale = true;
    });
    // A removal is rare: the copy is built anew for the next find.
    QObject::connect(&events, &BaseEvents::entryRemoved, &m_listener, [this] { m_stale = true; });
    QObject::connect(&events, &BaseEvents::baseReplaced, &m_listener, [this] {
        m_stale = true;
        m_text.clear();
        m_ends = {};
    });
}

const CLinks* BaseSearch::Current() const {
    const std::shared_ptr<CLinks> base = m_of.lock();
    if (m_stale || !base || base != m_state.BaseLinks || base->Count() != static_cast<qint32>(m_ends.size()))
        return nullptr;
    return base.get();
}

void BaseSearch::Prepare() {
    if (Current())
        return;
    m_text.clear();
    m_ends = {};
    m_of = m_state.BaseLinks;
    if (m_state.BaseLinks)
        Build(*m_state.BaseLinks);
    m_stale = false;
}

void BaseSearch::Build(const CLinks& links) {
    Append(links, 0, links.Count());
    // Growing by half again as it fills, the text would keep up to a third of its memory unused.
    m_text.squeeze();
    m_ends.shrink_to_fit();
}

void BaseSearch::Append(const CLinks& links, qint32 first, qint32 count) {
    m_ends.reserve(m_ends.size() + static_cast<size_t>(count));
    const qint32 end = first + count;
    for (qint32 i = first; i < end; ++i) {
        // The entries and their texts lie all over the memory: asked for ahead, they are there in time.
        if (i + 2 * PrefetchAhead < end) {
            const CLink& later = links.Link(i + 2 * PrefetchAhead);
            __builtin_prefetch(&later.image_link);
            __builtin_prefetch(&later.image_name);
            __builtin_prefetch(&later.Location);
        }
        if (i + PrefetchAhead < end) {
            const CLink& next = links.Link(i + PrefetchAhead);
            __builtin_prefetch(next.image_name.constData());
            __builtin_prefetch(next.image_link.constData());
            __builtin_prefetch(next.Location.constData());
        }
        AppendEntry(links.Link(i), m_text);
        m_ends.push_back(m_text.size());
    }
}

void BaseSearch::Change(const CLinks& links, qint32 index) {
    QByteArray entry;
    AppendEntry(links.Link(index), entry);
    const qsizetype begin = Begin(index);
    const qsizetype grown = entry.size() - (End(index) - begin);
    m_text.replace(begin, End(index) - begin, entry);
    for (auto end = m_ends.begin() + index; end != m_ends.end(); ++end)
        *end += grown;
}

qsizetype BaseSearch::Bytes() const {
    return m_text.capacity() + static_cast<qsizetype>(m_ends.capacity() * sizeof(qsizetype));
}

qint32 BaseSearch::EntryAt(qsizetype position) const {
    return static_cast<qint32>(std::upper_bound(m_ends.begin(), m_ends.end(), position) - m_ends.begin());
}

qint32 BaseSearch::FindForward(QByteArrayView needle, qsizetype from, qsizetype to) const {
    const char* const text = m_text.constData();
    const void* found = ::memmem(text + from, static_cast<size_t>(to - from), needle.data(),
                                 static_cast<size_t>(needle.size()));
    return found ? EntryAt(static_cast<const char*>(found) - text) : -1;
}

qint32 BaseSearch::FindBackward(QByteArrayView needle, qint32 first, qint32 last) const {
    const char* const text = m_text.constData();
    for (qint32 high = last; high >= first; high -= BackwardWindow) {
        const qint32 low = std::max(first, high - BackwardWindow + 1);
        const char* from = text + Begin(low);
        const char* const to = text + End(high);
        const char* match = nullptr;
        while (const void* found = ::memmem(from, static_cast<size_t>(to - from), needle.data(),
                                            static_cast<size_t>(needle.size()))) {
            match = static_cast<const char*>(found);
            from = match + 1;
        }
        if (match)
            return EntryAt(match - text);
    }
    return -1;
}

qint32 BaseSearch::Find(QByteArrayView needle, qint32 start, SearchDirection direction) {
    Prepare();
    const auto count = static_cast<qint32>(m_ends.size());
    if (needle.isEmpty() || count == 0 || needle.contains(Separator))
        return -1;
    start = (start % count + count) % count;
    if (direction == SearchDirection::Forward) {
        const qint32 found = FindForward(needle, Begin(start), m_text.size());
        return found >= 0 ? found : FindForward(needle, 0, Begin(start));
    }
    const qint32 found = FindBackward(needle, 0, start);
    return found >= 0 ? found : FindBackward(needle, start + 1, count - 1);
}
