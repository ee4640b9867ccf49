// SPDX-License-Identifier: GPL-3.0-or-later
#include "linkbase/LinksReader.h"

#include "linkbase/CLinks.h"
#include "linkbase/EntryBlocks.h"
#include "linkbase/FieldText.h"
#include "linkbase/InParts.h"
#include "linkbase/LinkElements.h"
#include "linkbase/LinksMarkup.h"
#include "linkbase/TextBlocks.h"
#include "linkbase/XmlEncoding.h"
#include "linkbase/modXML.h"

#include <QIODevice>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// Writes the text of a field's UTF-8 bytes to out, which has room for size characters: as
// QString::fromUtf8 reads them, but with a byte-order mark at the start kept as text (in a field it is
// text), and without the control characters that are dropped. Answers the end of the text.
char16_t* DecodeField(const char* __restrict text, qsizetype size, char16_t* __restrict out) {
    // Most fields are ASCII addresses: the bytes are widened, and looked at in the same pass for what
    // needs more (a byte above 127, a control character). Branch-free, so that the compiler takes many
    // bytes at a time.
    unsigned char high = 0;
    unsigned char lowest = 0xFF;
    for (qsizetype i = 0; i < size; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        high |= c;
        lowest = std::min(lowest, c);
        out[i] = c;
    }
    char16_t* end = out + size;
    if (high & 0x80) {
        // Letters of two bytes (Cyrillic, accented Latin) are taken here; anything else (a byte-order
        // mark, three or four bytes, a byte that is no UTF-8) by Qt's decoder, for the whole text.
        end = out;
        for (qsizetype i = 0; i < size; ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            if (c < 0x80) {
                *end++ = c;
                continue;
            }
            const auto next = i + 1 < size ? static_cast<unsigned char>(text[i + 1]) : 0;
            if (c < 0xC2 || c > 0xDF || (next & 0xC0) != 0x80) {
                QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                                 QStringDecoder::Flag::ConvertInitialBom);
                end = reinterpret_cast<char16_t*>(
                    decoder.appendToBuffer(reinterpret_cast<QChar*>(out), QByteArrayView(text, size)));
                break;
            }
            *end++ = static_cast<char16_t>((c & 0x1Fu) << 6 | (next & 0x3Fu));
            ++i;
        }
    }
    // Only a byte below 0x20 decodes to a control character.
    if (lowest < 0x20)
        end = std::remove_if(out, end, [](char16_t c) { return IsDroppedControl(c); });
    return end;
}

// The first text child (text or CDATA) of element, from which on FieldText looks.
pugi::xml_node FirstText(pugi::xml_node child) {
    while (child && child.type() != pugi::node_pcdata && child.type() != pugi::node_cdata)
        child = child.next_sibling();
    return child;
}

} // namespace

namespace modXML {

QString FieldText(const pugi::xml_node& element) {
    for (pugi::xml_node child = FirstText(element.first_child()); child;
         child = FirstText(child.next_sibling())) {
        const char* text = child.value();
        const auto size = static_cast<qsizetype>(std::strlen(text));
        QString value(size, Qt::Uninitialized);
        auto* const data = reinterpret_cast<char16_t*>(value.data());
        value.truncate(DecodeField(text, size, data) - data);
        if (!value.isEmpty())
            return value;
    }
    return QString();
}

} // namespace modXML

namespace {} // namespace

// What a part of the reading carries from one entry to the next.
struct LinksReader::ReadState {
    explicit ReadState(LinksReader::Entries made)
        : inBlocks(made == LinksReader::Entries::InBlocks) {}

    bool inBlocks;
    EntryBlocks entries; // takes no memory until the first entry it makes
    TextBlocks texts;
    // The Location of the last entry and the bytes it was read from: the user's name is mostly the
    // same in every entry, and kept once.
    QString location;
    QByteArray locationBytes; // a copy: the parsed text goes with its portion
};

namespace {

using ReadState = LinksReader::ReadState;

// The text of the UTF-8 bytes of a field of FieldNames' position, in the blocks of state; a null text
// when nothing is left of them.
QString ReadText(const char* text, int position, ReadState& state) {
    const size_t size = std::strlen(text);
    const bool location = position == 0;
    if (location && !state.location.isEmpty() &&
        QByteArrayView(text, static_cast<qsizetype>(size)) == QByteArrayView(state.locationBytes))
        return state.location;
    char16_t* const out = state.texts.Room(static_cast<qsizetype>(size));
    char16_t* const end = DecodeField(text, static_cast<qsizetype>(size), out);
    if (end == out)
        return QString();
    QString value = state.texts.Take(end);
    if (location) {
        // Equal texts of other bytes are kept once all the same.
        if (value == state.location)
            value = state.location;
        state.location = value;
        state.locationBytes = QByteArray(text, static_cast<qsizetype>(size));
    }
    return value;
}

// The text of a field element as modXML::FieldText reads it.
QString ReadField(const pugi::xml_node& element, int position, ReadState& state) {
    // Mostly the first text child holds the value, which pugixml finds in one call.
    QString value = ReadText(element.child_value(), position, state);
    for (pugi::xml_node child = FirstText(element.first_child()); value.isNull() && child;
         child = FirstText(child.next_sibling()))
        value = ReadText(child.value(), position, state);
    return value;
}

// The entry of one Link element, its children read in one pass; nullptr when no field has text.
std::shared_ptr<CLink> ReadLink(const pugi::xml_node& element, ReadState& state) {
    std::shared_ptr<CLink> link;
    unsigned found = 0; // a bit for each position in FieldNames
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        const int position = modXML::FieldPosition(child.name());
        if (position < 0 || (found & (1u << position)))
            continue;
        QString text = ReadField(child, position, state);
        if (text.isNull())
            continue;
        found |= 1u << position;
        if (!link)
            link = state.inBlocks ? state.entries.Make() : std::make_shared<CLink>();
        modXML::SetFieldAt(*link, position, std::move(text));
    }
    // The writer writes out the address of the picture when no thumbnail address is stored: an equal
    // stored one shares its text.
    constexpr unsigned thumbLink = 1u << modXML::ThumbLinkPosition;
    if ((found & thumbLink) && link->thumb_link() == link->image_link)
        link->set_thumb_link(link->image_link);
    return link;
}

} // namespace

// The entries of one run of Link elements, the first of them at position first among all.
struct LinksReader::Batch {
    qint32 first;
    CLinks links;
};

qint32 LinksReader::ReadLinks(pugi::xml_node link, Batch& batch, ReadState& state, qint32 most) {
    qint32 read = 0;
    batch.links.packed_ = true;
    for (; link && read < most; link = link.next_sibling("Link"), ++read) {
        std::shared_ptr<CLink> entry = ReadLink(link, state);
        if (entry)
            batch.links.AppendUnique(CLinks::EntryKey(CLinks::EntryKey::History, batch.first + read),
                                     std::move(entry));
    }
    return read;
}

std::shared_ptr<CLinks> LinksReader::Join(std::vector<std::vector<Batch>>& batches) {
    std::vector<Batch*> results;
    for (std::vector<Batch>& ofPart : batches)
        for (Batch& batch : ofPart)
            results.push_back(&batch);
    std::sort(results.begin(), results.end(),
              [](const Batch* a, const Batch* b) { return a->first < b->first; });
    auto links = std::make_shared<CLinks>();
    for (Batch* batch : results)
        links->Adopt(std::move(batch->links));
    return links;
}

namespace {

// A Links file taken a portion of whole Link elements at a time, by the parts that read them side by
// side. What stands before and after the elements is kept, to be parsed as a document of its own.
class Portions {
public:
    Portions(QIODevice& file, qsizetype portionBytes)
        : file_(file)
        , portionBytes_(portionBytes) {}

    // Fills portion with the next run of whole children of the document element, a line break after
    // them for the parser to drop; first is the position of their first Link element among all, count
    // how many they hold. False when no portion is left, or the file is not one that portions fit.
    bool Take(QByteArray& portion, qint32& first, qint32& count) {
        const std::lock_guard lock(mutex_);
        while (!failed_ && !ended_) {
            if (pending_.size() < want_ && !atEnd_) {
                failed_ = !ReadMore();
                continue;
            }
            if (!inside_) {
                TakeHead();
                continue;
            }
            const LinksMarkup::Children scan =
                LinksMarkup::ScanChildren(pending_.constData(), static_cast<size_t>(pending_.size()));
            const bool rootEnds = scan.found == LinksMarkup::Found::Yes;
            const auto cut = static_cast<qsizetype>(rootEnds ? scan.rootEnd : scan.cut);
            if (scan.found == LinksMarkup::Found::Unusual || (!rootEnds && atEnd_)) {
                failed_ = true;
            } else if (!rootEnds && cut == 0) {
                WantMore(); // a child larger than what was read
            } else {
                // The rest goes into the buffer that portion brings, and portion takes the read bytes.
                portion.resize(0);
                portion.append(pending_.constData() + cut, pending_.size() - cut);
                std::swap(portion, pending_);
                portion.truncate(cut);
                portion.append('\n');
                first = links_;
                count = scan.links;
                links_ += scan.links;
                want_ = portionBytes_;
                if (rootEnds)
                    TakeTail();
                return true;
            }
        }
        return false;
    }

    void Fail() {
        const std::lock_guard lock(mutex_);
        failed_ = true;
    }
    // Once no portion is left: whether every portion was taken and read.
    bool Whole() const { return ended_ && !failed_; }
    // The text before the first child and after the last, as one document.
    QByteArray Envelope() const { return head_ + tail_; }

private:
    void WantMore() { want_ = pending_.size() + std::max(pending_.size(), portionBytes_); }

    bool ReadMore() {
        const qsizetype old = pending_.size();
        const qsizetype more = want_ - old;
        pending_.reserve(old + more + 1); // and the line break of the portion
        pending_.resize(old + more);
        const qint64 read = file_.read(pending_.data() + old, more);
        pending_.truncate(old + std::max<qint64>(read, 0));
        atEnd_ = read == 0;
        return read >= 0;
    }

    // Up to the start tag of the document element, which must be in UTF-8 as it stands.
    void TakeHead() {
        const LinksMarkup::Head head =
            LinksMarkup::FindHead(pending_.constData(), static_cast<size_t>(pending_.size()));
        if (head.found == LinksMarkup::Found::NeedMore) {
            failed_ = atEnd_;
            WantMore();
            return;
        }
        head_ = pending_.left(static_cast<qsizetype>(head.end));
        failed_ =
            head.found == LinksMarkup::Found::Unusual || !modXML::ReadAsUtf8(head_) || head_.contains('\0');
        pending_.remove(0, head_.size());
        inside_ = true;
    }

    // From the end tag of the document element to the end of the file.
    void TakeTail() {
        tail_ = std::move(pending_);
        pending_ = QByteArray();
        tail_ += file_.readAll();
        ended_ = true;
    }

    QIODevice& file_;
    const qsizetype portionBytes_;
    std::mutex mutex_;
    QByteArray pending_; // read and not yet taken
    qsizetype want_ = portionBytes_;
    QByteArray head_;
    QByteArray tail_;
    qint32 links_ = 0;
    bool inside_ = false; // the head has been taken
    bool atEnd_ = false;
    bool ended_ = false;
    bool failed_ = false;
};

} // namespace

std::shared_ptr<CLinks> LinksReader::Read(const pugi::xml_node& root, qint64 fileSize, Entries entries) {
    // Turning a large file's texts into entries costs as much as parsing it: the document is only read
    // from here on, so batches of its Link elements are read side by side into collections of their own
    // and joined in order. Taking the next batch walks the elements under a lock; that walk is short
    // beside the reading of a batch.
    constexpr qint32 batchSize = 1024;
    std::mutex mutex;
    pugi::xml_node next = root.child("Link");
    qint32 nextIndex = 0;
    const qint64 parts = PartsFor(fileSize / 1024, 4096); // about a kilobyte per entry
    std::vector<std::vector<Batch>> batches(static_cast<size_t>(parts));
    InParts(parts, parts, [&](qint64 part, qint64, qint64) {
        ReadState state(entries);
        for (;;) {
            Batch batch{0, {}};
            pugi::xml_node first;
            {
                const std::lock_guard lock(mutex);
                first = next;
                batch.first = nextIndex;
                qint32 taken = 0;
                for (; next && taken < batchSize; next = next.next_sibling("Link"))
                    ++taken;
                nextIndex += taken;
            }
            if (!first || ReadLinks(first, batch, state, batchSize) == 0)
                return;
            batches[static_cast<size_t>(part)].push_back(std::move(batch));
        }
    });
    return Join(batches);
}

std::shared_ptr<CLinks> LinksReader::ReadInPortions(QIODevice& file, qint64 fileSize, Entries entries,
                                                    qsizetype portionBytes) {
    Portions portions(file, portionBytes);
    const qint64 parts = PartsFor(fileSize / 1024, 4096);
    std::vector<std::vector<Batch>> batches(static_cast<size_t>(parts));
    InParts(parts, parts, [&](qint64 part, qint64, qint64) {
        // The document's nodes and the portion's bytes are made again in the same memory each time.
        pugi::xml_document document;
        QByteArray portion;
        ReadState state(entries);
        Batch batch{0, {}};
        qint32 count = 0;
        while (portions.Take(portion, batch.first, count)) {
            modXML::DropControlReferences(portion);
            // The parser takes a NUL for the end of its text, which in a portion is not the file's end.
            if (std::memchr(portion.constData(), 0, static_cast<size_t>(portion.size())) ||
                !document.load_buffer_inplace(portion.data(), static_cast<size_t>(portion.size()),
                                              modXML::ParseOptions | pugi::parse_fragment,
                                              pugi::encoding_utf8) ||
                ReadLinks(document.child("Link"), batch, state, count + 1) != count) {
                portions.Fail();
                return;
            }
            batches[static_cast<size_t>(part)].push_back(std::move(batch));
            batch = Batch{0, {}};
        }
    });
    // The text around the elements decides, as in a document read whole, whether the file is one.
    if (!portions.Whole() || !modXML::ParseXmlText(portions.Envelope()))
        return nullptr;
    return Join(batches);
}
