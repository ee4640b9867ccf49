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

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

namespace UploadJournal {

namespace {

constexpr QByteArrayView EntryStart("<Link>");
constexpr QByteArrayView EntryEnd("</Link>");

QString DamagedMessage(const QString& path, const QString& kept, qint32 taken) {
    return QStringLiteral("Журнал закачки \"") + path + QStringLiteral("\" повреждён. ") +
           (taken > 0 ? QStringLiteral("Целые записи из него (%1) добавлены в базу. ").arg(taken)
                      : QStringLiteral("Целых записей в нём не нашлось. ")) +
           QStringLiteral("Сам журнал сохранён под именем \"") + kept + QStringLiteral("\".");
}

QString NotSetAsideMessage(const QString& path) {
    return QStringLiteral("Журнал закачки \"") + path +
           QStringLiteral("\" повреждён, и его не удалось переименовать. Картинки, закачанные в прошлый раз, "
                          "не добавлены в базу; журнал оставлен на месте.");
}

// The entries of a journal that reads whole as it stands; nullptr for any other.
std::shared_ptr<CLinks> ReadWhole(QByteArray text) {
    // A journal is written entry by entry and only gets its end when it is read.
    if (!text.trimmed().endsWith(modXML::LinksFileTail().trimmed()))
        text += modXML::LinksFileTail();
    const std::shared_ptr<pugi::xml_document> document = modXML::ParseXmlText(text);
    const pugi::xml_node root = document ? document->document_element() : pugi::xml_node();
    if (!root || std::strcmp(root.name(), "Links") != 0)
        return nullptr;
    return LinksReader::Read(root, text.size());
}

// Every entry of a damaged journal that is whole: a Link element that reads on its own, wherever the
// damage lies (a cut head, a cut entry with whole ones appended behind it).
std::shared_ptr<CLinks> WholeEntries(const QByteArray& text) {
    QByteArray whole = modXML::LinksFileHead();
    for (qsizetype from = text.indexOf(EntryStart); from >= 0;) {
        const qsizetype next = text.indexOf(EntryStart, from + 1);
        const qsizetype end = text.indexOf(EntryEnd, from);
        if (end >= 0 && (next < 0 || end < next)) {
            const QByteArrayView entry(text.constData() + from, end + EntryEnd.size() - from);
            if (modXML::ParseXmlText(modXML::LinksFileHead() + entry + modXML::LinksFileTail()))
                whole += entry;
        }
        from = next;
    }
    const std::shared_ptr<CLinks> links = ReadWhole(whole);
    return links ? links : std::make_shared<CLinks>();
}

// A name beside the journal for a damaged one, from the moment it was found.
bool SetAside(const QString& path, QString& kept) {
    const QString stem = path + QLatin1Char('.') +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
    for (int number = 1; number < 100; ++number) {
        kept =
            stem + (number == 1 ? QString() : QStringLiteral("_%1").arg(number)) + QStringLiteral(".damaged");
        if (QFileInfo(kept).exists() || QFileInfo(kept).isSymLink())
            continue;
        return QFile::rename(path, kept);
    }
    return false;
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
    if (const qint64 size = QFileInfo(path).size(); size > 0) {
        if (outside::FileServices::AppendToFile(path, entries, 0666) == 0)
            return true;
        // What a full disk let through is cut off again: a journal that ends inside an entry is never
        // appended to.
        QFile::resize(path, size);
        return false;
    }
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
    return ReadWhole(text);
}

void MergeLeftOver(ProgramState& state) {
    const QString path = Path(state);
    if (!state.BaseLinks || !QFileInfo::exists(path))
        return;
    const QByteArray text = outside::FileServices::LoadFile(path);
    // A journal that a power loss left empty holds nothing to take.
    if (text.trimmed().isEmpty() && QFileInfo(path).size() == text.size()) {
        Remove(state);
        return;
    }
    std::shared_ptr<CLinks> links = ReadWhole(text);
    if (!links) {
        // A damaged journal is never appended to: it goes aside as it is, and its whole entries begin a
        // new journal, which keeps them should the base not be saved.
        links = WholeEntries(text);
        QString kept;
        if (!SetAside(path, kept)) {
            state.Ui().MessageBox(NotSetAsideMessage(path), outside::mb::Critical | outside::mb::OkOnly);
            return;
        }
        if (links->Count() > 0)
            Record(state, *links, 0);
        state.Ui().MessageBox(DamagedMessage(path, kept, links->Count()),
                              outside::mb::Information | outside::mb::OkOnly);
    }
    if (links->Count() > 0) {
        links->SetCurrentLocation();
        if (!BaseMerge::Merge(state, *links, QString()).Saved)
            return;
    }
    Remove(state);
}

} // namespace UploadJournal
