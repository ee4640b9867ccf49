// SPDX-License-Identifier: GPL-3.0-or-later
#include "program/Startup.h"

#include "files/FileServices.h"
#include "linkbase/CLinks.h"
#include "linkbase/modXML.h"
#include "network/ProxySettings.h"
#include "platform/Application.h"
#include "platform/Result.h"
#include "platform/SettingsTable.h"
#include "platform/SingleInstanceGuard.h"
#include "platform/SupportLibrary.h"
#include "program/modUpgrade.h"
#include "prompts/ErrorReporter.h"
#include "prompts/UiPort.h"
#include "settings/modSettings.h"
#include "state/ProgramState.h"
#include "upload/UploadJournal.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace modMain {

namespace {

outside::Result FolderFailed(const QString& path) {
    return outside::Result::Failure(QStringLiteral("Не удалось создать каталог \"") + path +
                                    QStringLiteral("\". Продолжение не возможно."));
}

// True when result is done; a failure is shown to the person.
bool Done(outside::UiPort& ui, const outside::Result& result) {
    if (!result)
        outside::ErrorReporter::Show(ui, result, outside::mb::OkOnly | outside::mb::Critical);
    return result.Ok();
}

// The temporary folder lies in a place others may write to: it must be a real folder of this user,
// never a link planted there, and nobody else may look inside.
bool MakePrivateFolder(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    const bool ours = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
                      ((info.st_mode & 077) == 0 || ::fchmod(fd, 0700) == 0);
    ::close(fd);
    return ours;
}

} // namespace

outside::Result EnsureFolder(const QString& path) {
    if (!outside::qsCreateComplexDirectory(path))
        return FolderFailed(path);
    return {};
}

outside::Result EnsurePrivateFolder(const QString& path) {
    QString parent = path;
    while (parent.size() > 1 && parent.endsWith(QLatin1Char('/')))
        parent.chop(1);
    parent.truncate(parent.lastIndexOf(QLatin1Char('/')));
    if (!parent.isEmpty() && !outside::qsCreateComplexDirectory(parent))
        return FolderFailed(path);
    if (!MakePrivateFolder(path))
        return FolderFailed(path);
    return {};
}

bool Main(ProgramState& state, const std::function<void()>& setProgramIcon) {
    outside::qsRegisterAppPath();
    // The common controls need no initialisation here.
    if (!outside::qsIsInIDE() && setProgramIcon)
        setProgramIcon();
    if (!state.InstanceGuard)
        state.InstanceGuard = std::make_shared<outside::SingleInstanceGuard>();
    if (!state.InstanceGuard->CheckInstance(QLatin1String(outside::ApplicationIdentifier))) {
        if (state.InstanceGuard->HolderHasNoWindow()) {
            const QString text = QStringLiteral("Сейчас из командной строки идёт загрузка картинок (skellion "
                                                "--upload). Окно Skellion можно будет открыть, когда она "
                                                "закончится.");
            // Also for a start from a terminal, where a box may go unseen.
            std::fputs((QStringLiteral("skellion: ") + text + QLatin1Char('\n')).toUtf8().constData(),
                       stderr);
            state.Ui().MessageBox(text, outside::mb::OkOnly | outside::mb::Information);
        }
        return false;
    }
    if (!InitDataLocations(state) || !OpenBase(state))
        return false;
    LoadProgramSettings(state);
    return true;
}

bool OpenBase(ProgramState& state) {
    // Only the one running copy may take away what an interrupted write of an earlier run left.
    for (const QString& folder :
         {state.DataFolder, state.XmlFolder, state.ThumbsFolder, state.PicturesFolder, state.TempFolder})
        outside::FileServices::RemoveLeftovers(folder);
    outside::Result failure;
    if (!modXML::LoadBase(state, failure)) {
        outside::ErrorReporter::Show(state.Ui(), failure, outside::mb::Critical | outside::mb::OkOnly);
        return false;
    }
    state.Events().TellBaseReplaced();
    UploadJournal::MergeLeftOver(state);
    return true;
}

void LoadProgramSettings(ProgramState& state) {
    state.HttpProxy = std::make_shared<outside::ProxySettings>();
    state.HttpProxy->Load(outside::settings::ProxySection.toString(), true);
    // Without the stored password the program runs on: the person is only told.
    Done(state.Ui(), modSettings::LoadSettings(state));
}

bool InitTempFolder(ProgramState& state) {
    state.TempFolder =
        outside::qsBuildFileName(outside::qsGetTempPath(), QLatin1String(outside::ApplicationIdentifier));
    return Done(state.Ui(), EnsurePrivateFolder(state.TempFolder));
}

bool InitDataLocations(ProgramState& state) {
    const QString appData = outside::qsGetSpecialFolder(26);
    if (appData.isEmpty()) {
        state.Ui().MessageBox(
            QStringLiteral("Не удалось получить расположение Application Data. Продолжение не возможно"),
            outside::mb::OkOnly | outside::mb::Critical);
        return false;
    }
    state.DataFolder = outside::qsBuildFileName(appData, QStringLiteral("Ashcombe Studios/Skellion"));
    if (!Done(state.Ui(), EnsureFolder(state.DataFolder)))
        return false;
    state.ThumbsFolder = outside::qsBuildFileName(state.DataFolder, QStringLiteral("Thumbs"));
    if (!Done(state.Ui(), EnsureFolder(state.ThumbsFolder)))
        return false;
    state.PicturesFolder = outside::qsBuildFileName(state.DataFolder, QStringLiteral("Pictures"));
    if (!Done(state.Ui(), EnsureFolder(state.PicturesFolder)))
        return false;
    if (!InitTempFolder(state))
        return false;
    state.XmlFolder = outside::qsBuildFileName(state.DataFolder, QStringLiteral("XML"));
    if (!Done(state.Ui(), EnsureFolder(state.XmlFolder)))
        return false;
    state.LinksFileName = QStringLiteral("Links.XML");
    state.LinksXmlPath = outside::qsBuildFileName(state.XmlFolder, state.LinksFileName);
    return modUpgrade::UpgradeDataLocation(state);
}

} // namespace modMain
