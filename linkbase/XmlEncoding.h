// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The bytes of an XML file made ready for the parser.

#include <QByteArray>

#include <pugixml.hpp>

namespace modXML {

// Chooses how pugixml is to read the bytes of an XML file: by their byte-order mark, else by the
// encoding that the declaration names. Encodings that pugixml does not know are converted to UTF-8;
// false when the named encoding is unknown or the bytes are not of it.
bool PrepareEncoding(QByteArray& bytes, pugi::xml_encoding& encoding);
// Whether PrepareEncoding has the bytes of a file that begins with start read as UTF-8 as they stand.
// start must hold the declaration, if the file has one.
bool ReadAsUtf8(const QByteArray& start);

// Removes the character references to the control characters that XML cannot hold ("&#0;", "&#x1F;")
// from the bytes of a file in UTF-8 or another encoding that is ASCII's in its first half, outside
// CDATA sections, comments and processing instructions. The parser would take them in, and a NUL
// would end the text that holds it; an earlier build wrote such references.
void DropControlReferences(QByteArray& bytes);

} // namespace modXML
