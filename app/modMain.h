#pragma once

// The program's entry and the state that the whole program shares.

#include <QString>
#include <QtGlobal>

#include <memory>

class CLinks;

namespace outside {
class ProxySettings;
class SingleInstanceGuard;
} // namespace outside

namespace modMain {

// Set by InitDataLocations; never changed afterwards.
extern QString DataFolder;
extern QString ThumbsFolder;
extern QString PicturesFolder;
extern QString TempFolder;
extern QString XmlFolder;
extern QString LinksFileName;
extern QString LinksXmlPath;

// The link base of the run, loaded once at start-up.
extern std::shared_ptr<CLinks> BaseLinks;
extern std::shared_ptr<outside::ProxySettings> HttpProxy;

extern qint32 RequestTimeout; // milliseconds, at least 1000
extern QString AccountLogin;
extern QString AccountPassword;

// Held from step 4 of Main to the end of the process; the window connects to its activation request.
extern std::shared_ptr<outside::SingleInstanceGuard> InstanceGuard;

// Step 3 of Main: sets the program's icon. Core code has no windows, so the program installs it.
extern void (*SetProgramIcon)();

// Runs start-up up to the main window, which the caller shows on true. False when the program must end
// (the reason has been shown, or another copy runs).
bool Main();
bool InitDataLocations();
bool EnsureFolder(const QString& path);
// As EnsureFolder, for the temporary folder: created for this user only (0700); a link or a folder
// of someone else in its place fails with EnsureFolder's message.
bool EnsurePrivateFolder(const QString& path);

QString CacheFileName(const QString& address);
QString PictureCachePath(const QString& address);
QString ThumbCachePath(const QString& address);
bool IsURL(const QString& text);

} // namespace modMain
