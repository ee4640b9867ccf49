// SPDX-License-Identifier: GPL-3.0-or-later
#include "program/OpenedFiles.h"

#include "ui/main/frmMain.h"
#include "ui/settings/UploaderImport.h"
#include "ui/upload/frmUploadImages.h"
#include "upload/CustomUploaders.h"

#include <QApplication>

void OpenFiles(ProgramState& state, frmMain& window, const QStringList& files) {
    QStringList pictures = files;
    const QStringList uploaders = CustomUploaders::TakeUploaderFiles(pictures);
    if (!uploaders.isEmpty()) {
        // The upload window shows the destinations: it takes the files, and its selector the new ones.
        if (auto* upload = qobject_cast<frmUploadImages*>(QApplication::activeModalWidget()))
            upload->ImportUploaders(uploaders);
        else
            for (const QString& file : uploaders)
                ImportUploader(state, file, &window);
    }
    if (!pictures.isEmpty())
        window.UploadImages(pictures);
}
