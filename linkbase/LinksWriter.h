// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayList>

class CLink;
class CLinks;

namespace modXML {

// The bytes of Links.XML for links, in blocks that follow each other: the declaration on a line of
// its own, one Link element of all eleven fields per entry, each on its own indented line.
QByteArrayList LinksFileText(const CLinks& links);
// The first and last blocks of LinksFileText, and the text of one entry between them.
QByteArray LinksFileHead();
QByteArray LinksFileTail();
QByteArray LinkFileText(const CLink& link);

} // namespace modXML
