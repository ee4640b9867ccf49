// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/HelpFile.h"

#include "files/FileServices.h"
#include "platform/DesktopOpen.h"
#include "platform/SupportLibrary.h"
#include "prompts/ErrorReporter.h"
#include "prompts/UiPort.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace modMain {

namespace {

QString CannotOpen() {
    return QStringLiteral("Не удаётся открыть файл ReadMe.TXT");
}

// The help text is a few pages; anything much larger is no help text.
constexpr qint64 MaxHelpBytes = 4 * 1024 * 1024;

} // namespace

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

void OpenHelpFile(outside::UiPort& ui, QObject* owner,
                  const std::function<void(const QString& text)>& showText) {
    const QString path = HelpFilePath();
    if (path.isEmpty()) {
        ui.MessageBox(CannotOpen(), outside::mb::OkOnly | outside::mb::Critical);
        return;
    }
    auto* open = new outside::DesktopOpen(path, owner);
    QObject::connect(open, &outside::DesktopOpen::Ended, owner, [&ui, path, showText](bool opened) {
        if (opened)
            return;
        QString error;
        const QString text = outside::FileServices::LoadTextFile(path, error, MaxHelpBytes);
        if (!error.isEmpty())
            outside::ErrorReporter::ShowError(ui, error, outside::mb::OkOnly | outside::mb::Critical,
                                              CannotOpen());
        else
            showText(text);
    });
}

} // namespace modMain
