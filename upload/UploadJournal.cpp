#include "upload/UploadJournal.h"

#include "app/modMain.h"
#include "linkbase/CLinks.h"
#include "linkbase/modXML.h"
#include "outside/FileServices.h"
#include "outside/SupportLibrary.h"

#include <QFile>

namespace UploadJournal {

QString Path() {
    return outside::qsBuildFileName(modMain::XmlFolder, QStringLiteral("Uploaded.XML"));
}

bool Record(const CLinks& links) {
    const std::shared_ptr<pugi::xml_document> document = modXML::CreateXmlDocument();
    if (!document)
        return false;
    modXML::AddXmlDeclaration(*document);
    pugi::xml_node root = document->append_child("Links");
    for (qint32 i = 0; i < links.Count(); ++i) {
        modXML::AddIndent(*document, root, 1);
        root.append_move(modXML::BuildLinkElement(*document, *links.Item(i)));
    }
    modXML::AddIndent(*document, root, 0);
    return outside::FileServices::SaveFile(Path(), modXML::DocumentBytes(*document));
}

void Remove() {
    QFile::remove(Path());
}

void MergeLeftOver() {
    if (!modMain::BaseLinks || !QFile::exists(Path()))
        return;
    const std::shared_ptr<CLinks> links = modXML::LoadLinks(Path());
    if (!links)
        return;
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
