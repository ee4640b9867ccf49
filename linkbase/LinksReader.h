// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

#include <pugixml.hpp>

#include <memory>
#include <vector>

class CLinks;
class QIODevice;

namespace modXML {

// The value of a field element: its first text child (text or CDATA) that still holds a character
// once the control characters are dropped; a null text when it has none.
QString FieldText(const pugi::xml_node& element);

} // namespace modXML

// Builds the entries of a parsed Links.XML.
class LinksReader {
public:
    // How the entries of a read are made: each in an allocation of its own, or side by side in shared
    // blocks (EntryBlocks), for the base that the program keeps while it runs. An entry merged into
    // another collection stays the same object and keeps its block: a file read only to be merged
    // makes each of its own.
    enum class Entries { EachOwn, InBlocks };

    // One entry for every Link child of root that has a field with text, under the key "history(N)",
    // N being the element's position among the Link children. Each entry is built once from its
    // element; fileSize, in bytes, says how much work there is to share out.
    static std::shared_ptr<CLinks> Read(const pugi::xml_node& root, qint64 fileSize,
                                        Entries entries = Entries::EachOwn);
    // The same entries, read from file a portion of whole Link elements at a time, so that the file is
    // never held whole and the memory of one portion's nodes serves the next. nullptr when the file is
    // not one that portions fit (not UTF-8, anything but elements and text inside the document element,
    // or not well-formed): a parse of the whole file then decides what it is.
    static std::shared_ptr<CLinks> ReadInPortions(QIODevice& file, qint64 fileSize,
                                                  Entries entries = Entries::EachOwn,
                                                  qsizetype portionBytes = 1024 * 1024);

    struct ReadState;
    struct Batch;

private:
    // Reads at most most Link elements from link on into batch, each under the key of its position;
    // answers how many it read.
    static qint32 ReadLinks(pugi::xml_node link, Batch& batch, ReadState& state, qint32 most);
    // The batches of all parts joined in the order of their elements.
    static std::shared_ptr<CLinks> Join(std::vector<std::vector<Batch>>& batches);
};
