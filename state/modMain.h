// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The names of cache files, and the test of an address.

#include <QString>
#include <QtGlobal>

namespace modMain {

// Every file of the picture and thumbnail caches is data, readable by others as the umask allows.
constexpr int CacheFileMode = 0644;

// An address with ":", "/", "\\" and "|" made "~": the name of its file in either cache.
QString CacheFileName(const QString& address);
bool IsURL(const QString& text);
// An http or https address with a host: one that may be handed to the desktop's browser.
bool IsWebAddress(const QString& text);

} // namespace modMain
