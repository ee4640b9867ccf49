#pragma once

#include <QByteArray>

#include <pugixml.hpp>

namespace modXML {

// Chooses how pugixml is to read the bytes of an XML file: by their byte-order mark, else by the
// encoding that the declaration names. Encodings that pugixml does not know are converted to UTF-8;
// false when the named encoding is unknown or the bytes are not of it.
bool PrepareEncoding(QByteArray& bytes, pugi::xml_encoding& encoding);

} // namespace modXML
