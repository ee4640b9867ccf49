// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

#include <pugixml.hpp>

#include <memory>

class CLinks;

namespace modXML {

// The value of a field element: its first text child (text or CDATA) that still holds a character
// once the control characters are dropped; a null text when it has none.
QString FieldText(const pugi::xml_node& element);

} // namespace modXML

// Builds the entries of a parsed Links.XML.
class LinksReader {
public:
    // One entry for every Link child of root that has a field with text, under the key "history(N)",
    // N being the element's position among the Link children. Each entry is built once from its
    // element; fileSize, in bytes, says how much work there is to share out.
    static std::shared_ptr<CLinks> Read(const pugi::xml_node& root, qint64 fileSize);
};
