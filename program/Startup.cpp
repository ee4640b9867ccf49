// SPDX-License-Identifier: GPL-3.0-or-later
#include "program/Startup.h"

#include "files/FileServices.h"
#include "linkbase/CLinks.h"
#include "linkbase/modXML.h"
#include "network/ProxySettings.h"
#include "platform/Application.h"
#include "platform/SettingsTable.h"
#include "platform/SingleInstanceGuard.h"
#include "platform/SupportLibrary.h"
#include "program/modUpgrade.h"
#include "prompts/UiPort.h"
#include "settings/modSettings.h"
#include "upload/UploadJournal.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace modMain {

std::shared_ptr<outside::SingleInstanceGuard> InstanceGuard;
void (*SetProgramIcon)() = nullptr;

namespace {

bool TellFolderFailed(const QString& path) {
    outside::Ui().MessageBox(QStringLiteral("Не удалось создать каталог \"") + path +
                                 QStringLiteral("\". Продолжение не возможно."),
                             outside::mb::OkOnly | outside::mb::Critical);
    return false;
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

bool EnsureFolder(const QString& path) {
    if (!outside::qsCreateComplexDirectory(path))
        return TellFolderFailed(path);
    return true;
}

bool EnsurePrivateFolder(const QString& path) {
    QString parent = path;
    while (parent.size() > 1 && parent.endsWith(QLatin1Char('/')))
        parent.chop(1);
    parent.truncate(parent.lastIndexOf(QLatin1Char('/')));
    if (!parent.isEmpty() && !outside::qsCreateComplexDirectory(parent))
        return TellFolderFailed(path);
    if (!MakePrivateFolder(path))
        return TellFolderFailed(path);
    return true;
}

bool Main() {
    outside::qsRegisterAppPath();
    // The common controls need no initialisation here.
    if (!outside::qsIsInIDE() && SetProgramIcon)
        SetProgramIcon();
    if (!InstanceGuard)
        InstanceGuard = std::make_shared<outside::SingleInstanceGuard>();
    if (!InstanceGuard->CheckInstance(QLatin1String(outside::ApplicationIdentifier)))
        return false;
    if (!InitDataLocations())
        return false;
    // Only the one running copy may take away what an interrupted write of an earlier run left.
    for (const QString& folder : {DataFolder, XmlFolder, ThumbsFolder, PicturesFolder, TempFolder})
        outside::FileServices::RemoveLeftovers(folder);
    BaseLinks = modXML::LoadLinks(LinksXmlPath);
    if (!BaseLinks)
        return false;
    UploadJournal::MergeLeftOver();
    HttpProxy = std::make_shared<outside::ProxySettings>();
    HttpProxy->Load(outside::settings::ProxySection.toString(), true);
    modSettings::LoadSettings();
    return true;
}

bool InitDataLocations() {
    const QString appData = outside::qsGetSpecialFolder(26);
    if (appData.isEmpty()) {
        outside::Ui().MessageBox(
            QStringLiteral("Не удалось получить расположение Application Data. Продолжение не возможно"),
            outside::mb::OkOnly | outside::mb::Critical);
        return false;
    }
    DataFolder = outside::qsBuildFileName(appData, QStringLiteral("Ashcombe Studios/Skellion"));
    if (!EnsureFolder(DataFolder))
        return false;
    ThumbsFolder = outside::qsBuildFileName(DataFolder, QStringLiteral("Thumbs"));
    if (!EnsureFolder(ThumbsFolder))
        return false;
    PicturesFolder = outside::qsBuildFileName(DataFolder, QStringLiteral("Pictures"));
    if (!EnsureFolder(PicturesFolder))
        return false;
    TempFolder =
        outside::qsBuildFileName(outside::qsGetTempPath(), QLatin1String(outside::ApplicationIdentifier));
    if (!EnsurePrivateFolder(TempFolder))
        return false;
    XmlFolder = outside::qsBuildFileName(DataFolder, QStringLiteral("XML"));
    if (!EnsureFolder(XmlFolder))
        return false;
    LinksFileName = QStringLiteral("Links.XML");
    LinksXmlPath = outside::qsBuildFileName(XmlFolder, LinksFileName);
    return modUpgrade::UpgradeDataLocation();
}

} // namespace modMain
