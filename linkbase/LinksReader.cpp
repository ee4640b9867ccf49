// SPDX-License-Identifier: GPL-3.0-or-later
#include "linkbase/LinksReader.h"

#include "linkbase/CLinks.h"
#include "linkbase/FieldText.h"
#include "linkbase/InParts.h"
#include "linkbase/LinkElements.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <mutex>
#include <vector>

namespace modXML {

QString FieldText(const pugi::xml_node& element) {
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_pcdata && child.type() != pugi::node_cdata)
            continue;
        const char* text = child.value();
        const auto size = static_cast<qsizetype>(std::strlen(text));
        // The lowest byte tells whether a control character may be there; branch-free, so that the
        // compiler takes many bytes at a time.
        unsigned char lowest = 0xFF;
        for (qsizetype i = 0; i < size; ++i)
            lowest = std::min(lowest, static_cast<unsigned char>(text[i]));
        QString value = QString::fromUtf8(text, size);
        // fromUtf8 takes a byte-order mark at the start for one; in a field it is text.
        if (size >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0)
            value.prepend(QChar(0xFEFF));
        if (lowest < 0x20)
            value = WithoutControlCharacters(std::move(value));
        if (!value.isEmpty())
            return value;
    }
    return QString();
}

} // namespace modXML

namespace {

// Texts that many entries share (the user's name, an address that is also the thumbnail's) are kept
// once: a large base holds hundreds of thousands of them.
void ShareEqual(QString& text, const QString& other) {
    if (!text.isNull() && text == other)
        text = other;
}

// The entry of one Link element, its children read in one pass; nullptr when no field has text.
std::shared_ptr<CLink> ReadLink(const pugi::xml_node& element, const QString& lastLocation) {
    std::shared_ptr<CLink> link;
    unsigned found = 0; // a bit for each position in FieldNames
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        const int position = modXML::FieldPosition(child.name());
        if (position < 0 || (found & (1u << position)))
            continue;
        QString text = modXML::FieldText(child);
        if (text.isNull())
            continue;
        found |= 1u << position;
        if (!link)
            link = std::make_shared<CLink>();
        modXML::SetFieldAt(*link, position, std::move(text));
    }
    if (link) {
        ShareEqual(link->Location, lastLocation);
        // The writer writes out the address of the picture when no thumbnail address is stored: an equal
        // stored one shares its text.
        constexpr unsigned thumbLink = 1u << (modXML::FieldNames.size() - 1);
        if ((found & thumbLink) && link->thumb_link() == link->image_link)
            link->set_thumb_link(link->image_link);
    }
    return link;
}

QString HistoryKey(qint32 position) {
    char text[32] = "history(";
    char* end = std::to_chars(text + 8, text + sizeof text - 1, position).ptr;
    *end++ = ')';
    return QString::fromLatin1(text, end - text);
}

} // namespace

std::shared_ptr<CLinks> LinksReader::Read(const pugi::xml_node& root, qint64 fileSize) {
    // Turning a large file's texts into entries costs as much as parsing it: the document is only read
    // from here on, so batches of its Link elements are read side by side into collections of their own
    // and joined in order. Taking the next batch walks the elements under a lock; that walk is short
    // beside the reading of a batch.
    struct Batch {
        qint32 first;
        CLinks links;
    };
    constexpr int batchSize = 1024;
    std::mutex mutex;
    pugi::xml_node next = root.child("Link");
    qint32 nextIndex = 0;
    const qint64 parts = PartsFor(fileSize / 1024, 4096); // about a kilobyte per entry
    std::vector<std::vector<Batch>> batches(static_cast<size_t>(parts));
    InParts(parts, parts, [&](qint64 part, qint64, qint64) {
        std::array<pugi::xml_node, batchSize> nodes;
        QString lastLocation;
        for (;;) {
            Batch batch{0, {}};
            int taken = 0;
            {
                const std::lock_guard lock(mutex);
                batch.first = nextIndex;
                for (; next && taken < batchSize; next = next.next_sibling("Link"))
                    nodes[static_cast<size_t>(taken++)] = next;
                nextIndex += taken;
            }
            if (taken == 0)
                return;
            batch.links.entries_.reserve(static_cast<size_t>(taken));
            for (int i = 0; i < taken; ++i) {
                std::shared_ptr<CLink> link = ReadLink(nodes[static_cast<size_t>(i)], lastLocation);
                if (!link)
                    continue;
                lastLocation = link->Location;
                batch.links.AppendUnique(HistoryKey(batch.first + i), std::move(link));
            }
            batches[static_cast<size_t>(part)].push_back(std::move(batch));
        }
    });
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
