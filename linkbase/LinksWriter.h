// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

class CLink;
class CLinks;

namespace outside {
class FileReplacement;
}

namespace modXML {

// Writes the bytes of Links.XML for links to file: the declaration on a line of its own, one Link
// element of all eleven fields per entry, each on its own indented line. The text is written as it is
// made, so that a large base is never held in memory as text. Answers 0 or an errno value; the caller
// commits.
int WriteLinksFile(outside::FileReplacement& file, const CLinks& links);
// The start and end of that text, and the text of one entry between them.
QByteArray LinksFileHead();
QByteArray LinksFileTail();
QByteArray LinkFileText(const CLink& link);

} // namespace modXML
