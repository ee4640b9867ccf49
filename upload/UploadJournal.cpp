// SPDX-License-Identifier: GPL-3.0-or-later
#include "upload/UploadJournal.h"

#include "commands/BaseMerge.h"
#include "files/FileServices.h"
#include "linkbase/CLinks.h"
#include "linkbase/LinksReader.h"
#include "linkbase/LinksWriter.h"
#include "linkbase/modXML.h"
#include "platform/SupportLibrary.h"
#include "prompts/UiPort.h"
#include "state/ProgramState.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

namespace UploadJournal {

namespace {

constexpr QByteArrayView EntryEnd("</Link>");

QString UnreadableMessage(const QString& path) {
    return QStringLiteral("Не удаётся прочитать журнал закачки \"") + path +
           QStringLiteral("\": он испорчен. Картинки, закачанные в прошлый раз, не добавлены в базу; журнал "
                          "оставлен на месте.");
}

QString CutShortMessage(const QString& path) {
    return QStringLiteral("Журнал закачки \"") + path +
           QStringLiteral("\" оборван: последняя запись в нём потеряна, остальные добавлены в базу.");
}

// The entries of a journal's text; cutShort tells that its last entry was not whole.
std::shared_ptr<CLinks> Read(QByteArray text, bool& cutShort) {
    cutShort = false;
    // A journal is written entry by entry and only gets its end when it is read.
    if (!text.trimmed().endsWith(modXML::LinksFileTail().trimmed()))
        text += modXML::LinksFileTail();
    std::shared_ptr<pugi::xml_document> document = modXML::ParseXmlText(text);
    if (!document) {
        // A power loss can cut the last append short: what comes before it is whole.
        const qsizetype end = text.lastIndexOf(EntryEnd);
        if (end < 0)
            return nullptr;
        text = text.left(end + EntryEnd.size()) + modXML::LinksFileTail();
        document = modXML::ParseXmlText(text);
        cutShort = true;
    }
    const pugi::xml_node root = document ? document->document_element() : pugi::xml_node();
    if (!root || std::strcmp(root.name(), "Links") != 0)
        return nullptr;
    return LinksReader::Read(root, text.size());
}

} // namespace

QString Path(const ProgramState& state) {
    return outside::qsBuildFileName(state.XmlFolder, QStringLiteral("Uploaded.XML"));
}

bool Record(const ProgramState& state, const CLinks& links, qint32 from) {
    QByteArray entries;
    for (qint32 i = std::max(from, 0); i < links.Count(); ++i)
        entries += modXML::LinkFileText(*links.Item(i));
    // Unflushed: the journal has to outlive the program, not the machine, and a flush per picture would
    // cost more than the picture's upload on a fast link. Appended, so that a picture costs only its
    // own entry; a new journal is written whole, so that it never lacks its head.
    const QString path = Path(state);
    if (QFileInfo(path).size() > 0)
        return outside::FileServices::AppendToFile(path, entries, 0666) == 0;
    return outside::FileServices::ReplaceFile(path, QByteArrayList{modXML::LinksFileHead(), entries},
                                              outside::FileServices::KeepMode,
                                              outside::Durability::Unflushed) == 0;
}

void Remove(const ProgramState& state) {
    QFile::remove(Path(state));
}

QByteArray Text(const CLinks& links) {
    QByteArray text = modXML::LinksFileHead();
    for (qint32 i = 0; i < links.Count(); ++i)
        text += modXML::LinkFileText(*links.Item(i));
    return text + modXML::LinksFileTail();
}

std::shared_ptr<CLinks> Entries(const QByteArray& text) {
    bool cutShort = false;
    std::shared_ptr<CLinks> links = Read(text, cutShort);
    return cutShort ? nullptr : links;
}

void MergeLeftOver(ProgramState& state) {
    if (!state.BaseLinks || !QFileInfo::exists(Path(state)))
        return;
    const QByteArray text = outside::FileServices::LoadFile(Path(state));
    // A journal that a power loss left empty holds nothing to take.
    if (text.trimmed().isEmpty() && QFileInfo(Path(state)).size() == text.size()) {
        Remove(state);
        return;
    }
    bool cutShort = false;
    const std::shared_ptr<CLinks> links = Read(text, cutShort);
    if (!links) {
        state.Ui().MessageBox(UnreadableMessage(Path(state)), outside::mb::Critical | outside::mb::OkOnly);
        return;
    }
    if (cutShort)
        state.Ui().MessageBox(CutShortMessage(Path(state)), outside::mb::Information | outside::mb::OkOnly);
    if (links->Count() > 0) {
        links->SetCurrentLocation();
        if (!BaseMerge::Merge(state, *links, QString()).Saved)
            return;
    }
    Remove(state);
}

} // namespace UploadJournal
