// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The state that the whole program shares, and the cache names derived from it. It lies just above
// the platform's services and includes nothing of the folders above it; start-up, which fills the
// state in, is program/Startup.h.

#include <QString>
#include <QtGlobal>

#include <memory>

class CLinks;

namespace outside {
class ProxySettings;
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

// Every file of the picture and thumbnail caches is data, readable by others as the umask allows.
constexpr int CacheFileMode = 0644;

QString CacheFileName(const QString& address);
QString PictureCachePath(const QString& address);
QString ThumbCachePath(const QString& address);
bool IsURL(const QString& text);

} // namespace modMain
