// SPDX-License-Identifier: GPL-3.0-or-later
#include "upload/UploadJournal.h"

#include "app/modMain.h"
#include "linkbase/CLinks.h"
#include "linkbase/LinksReader.h"
#include "linkbase/LinksWriter.h"
#include "linkbase/modXML.h"
#include "outside/FileServices.h"
#include "outside/SupportLibrary.h"
#include "outside/UiPort.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>

namespace UploadJournal {

namespace {

QString UnreadableMessage(const QString& path) {
    return QStringLiteral("Не удаётся прочитать журнал закачки \"") + path +
           QStringLiteral("\": он оборван или испорчен. Картинки, закачанные в прошлый раз, не добавлены "
                          "в базу; журнал оставлен на месте.");
}

} // namespace

QString Path() {
    return outside::qsBuildFileName(modMain::XmlFolder, QStringLiteral("Uploaded.XML"));
}

bool Record(const CLinks& links) {
    // Unflushed: the journal has to outlive the program, not the machine, and a flush per picture would
    // cost more than the picture's upload on a fast link.
    return outside::FileServices::ReplaceFile(Path(), modXML::LinksFileText(links),
                                              outside::FileServices::KeepMode,
                                              outside::Durability::Unflushed) == 0;
}

void Remove() {
    QFile::remove(Path());
}

void MergeLeftOver() {
    if (!modMain::BaseLinks || !QFileInfo::exists(Path()))
        return;
    const QByteArray text = outside::FileServices::LoadFile(Path());
    // A journal that a power loss left empty holds nothing to take.
    if (text.trimmed().isEmpty() && QFileInfo(Path()).size() == text.size()) {
        Remove();
        return;
    }
    const std::shared_ptr<pugi::xml_document> document = modXML::ParseXmlText(text);
    const pugi::xml_node root = document ? document->document_element() : pugi::xml_node();
    const std::shared_ptr<CLinks> links =
        root && std::strcmp(root.name(), "Links") == 0 ? LinksReader::Read(root, text.size()) : nullptr;
    if (!links) {
        outside::Ui().MessageBox(UnreadableMessage(Path()), outside::mb::Critical | outside::mb::OkOnly);
        return;
    }
    if (links->Count() > 0) {
        links->SetCurrentLocation();
        modXML::BackupLinksFile();
        qint32 pictures = 0;
        qint32 thumbs = 0;
        modMain::BaseLinks->Update(*links, QString(), pictures, thumbs);
        if (!modXML::SaveLinks())
            return;
    }
    Remove();
}

} // namespace UploadJournal
