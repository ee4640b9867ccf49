// SPDX-License-Identifier: GPL-3.0-or-later
#include "upload/UploadJournal.h"

#include "app/modMain.h"
#include "linkbase/CLinks.h"
#include "linkbase/LinksWriter.h"
#include "linkbase/modXML.h"
#include "outside/FileServices.h"
#include "outside/SupportLibrary.h"

#include <QFile>

namespace UploadJournal {

QString Path() {
    return outside::qsBuildFileName(modMain::XmlFolder, QStringLiteral("Uploaded.XML"));
}

bool Record(const CLinks& links) {
    return outside::FileServices::ReplaceFile(Path(), modXML::LinksFileText(links)) == 0;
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
