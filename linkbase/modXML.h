// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Links.XML: reading it into a collection, writing the link base back, numbered backups, and the
// small XML operations that the upload answer parser shares.

#include "platform/Result.h"

#include <QByteArray>
#include <QLatin1StringView>
#include <QString>
#include <QtGlobal>

#include <pugixml.hpp>

#include <memory>

class CLink;
class CLinks;
class ProgramState;

namespace outside {
class UiPort;
} // namespace outside

namespace modXML {

// Options of every parse: a text of whitespace alone is kept where it is the only content of its
// element, so that a field reads back exactly as written; the indentation between elements is not.
constexpr unsigned int ParseOptions =
    pugi::parse_default | pugi::parse_ws_pcdata_single | pugi::parse_doctype;

// nullptr when no document can be had, with why in failure.
std::shared_ptr<pugi::xml_document> CreateXmlDocument(outside::Result& failure);
void AddXmlDeclaration(pugi::xml_document& document);
// Appends a text node of CR LF and 2 * level spaces.
void AddIndent(pugi::xml_document& document, pugi::xml_node node, qint32 level);
// The DOM form of an entry. pugixml has no nodes without a parent: the element is made as the last
// child of the document, and the caller moves it where it belongs (append_move). SaveLinks writes the
// same form as text directly, for speed.
pugi::xml_node BuildLinkElement(pugi::xml_document& document, const CLink& link);
pugi::xml_node BuildFieldElement(pugi::xml_document& document, QLatin1StringView name, const CLink& link);

// Writes the state's BaseLinks to its LinksXmlPath, replacing the file in one step; one attempt, which
// shows nothing (BaseMerge::SaveBase asks the person whether to try again). A failure without text:
// there is no base to write.
outside::Result SaveLinks(ProgramState& state);
// Records the stamp of the file that the last SaveLinks wrote in the settings
// (settings::LinksWrittenStamp), so that the next LoadBase knows the file as the program's own. Done by
// the program's saves (BaseMerge::SaveBase) after the file is in place: an end in between costs one more
// write, never a skip.
void RecordWrittenStamp(const ProgramState& state);
// A missing file gives an empty collection; nullptr when the file is there but is no readable XML
// document, with the message to show in failure.
std::shared_ptr<CLinks> LoadLinks(const QString& path, outside::Result& failure);
// Loads LinksXmlPath into the state's BaseLinks as LoadLinks does; false, with the base left as it was,
// when the file cannot be read. A file whose stamp is not the one that SaveLinks recorded last was not
// written by the program in its own form: the base read from it counts as not on disk yet.
bool LoadBase(ProgramState& state, outside::Result& failure);
// Whether LinksXmlPath holds the state's base as it is, in the program's own form: the base was written
// there, or read from there as the program last wrote it; no change went through the collection since,
// and the file is the one that was read or written.
bool LinksFileHoldsBase(const ProgramState& state);
void ReadLinkField(pugi::xml_document& document, qint32 index, CLinks& links, pugi::xml_node linkElement,
                   QLatin1StringView name);
// Copies LinksXmlPath to the first free name of LinksXmlPath.BAK00 to .BAK99; shows nothing
// (BaseMerge::BackUp tells the person of a failure). With every name taken nothing is copied.
outside::Result BackupLinksFile(const ProgramState& state);
// The same; made is the path of the copy, empty when none was made.
outside::Result BackupLinksFile(const ProgramState& state, QString& made);
// nullptr when the text is no well-formed XML document; shows nothing. As on loading, a document with
// a document type declaration is refused, and UTF-16, a byte-order mark or a declared encoding is read.
std::shared_ptr<pugi::xml_document> ParseXmlText(const QByteArray& text);

// The host's answer to an upload, read into a new entry of Links (ParseUploadResponse.cpp). A failure
// carries the message for the person and adds nothing.
outside::Result ParseUploadResponse(const QByteArray& Body, CLinks& Links, const QString& FullName);

} // namespace modXML
