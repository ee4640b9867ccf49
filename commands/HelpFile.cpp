// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/HelpFile.h"

#include "commands/PictureCommands.h"
#include "platform/SupportLibrary.h"
#include "prompts/UiPort.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace modMain {

QString HelpFilePath() {
    const QString name = QStringLiteral("ReadMe.TXT");
    const QString folder = QCoreApplication::applicationDirPath();
    for (const QString& path :
         {outside::qsBuildFileName(folder, name),
          outside::qsBuildFileName(folder, QStringLiteral("../share/skellion/") + name)}) {
        if (QFileInfo(path).isFile())
            return QFileInfo(path).absoluteFilePath();
    }
    return {};
}

bool OpenHelpFile(outside::UiPort& ui, const OpenFileFunction& open) {
    const QString path = HelpFilePath();
    if (!path.isEmpty() && open && open(path))
        return true;
    ui.MessageBox(QStringLiteral("Не удаётся открыть файл ReadMe.TXT"),
                  outside::mb::OkOnly | outside::mb::Critical);
    return false;
}

} // namespace modMain
