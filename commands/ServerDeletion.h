// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>

class CLink;

namespace outside {
class UiPort;
}

// The desktop's web browser opening an address; false when it failed. An empty function fails every
// open.
using OpenAddressFunction = std::function<bool(const QString& address)>;

// A picture taken off its host: hosts that give a deletion address delete the picture when a browser
// opens it, mostly after a confirmation on their own page.
namespace ServerDeletion {

// Whether the entry holds a deletion address that a browser may open: an http or https one. The address
// came from a host or a sync file, so nothing else (a local file, another program's scheme) is handed
// to the desktop.
bool CanDelete(const CLink& link);

// Asks the person, then opens the entry's deletion address in the browser.
void DeleteFromServer(outside::UiPort& ui, const CLink& link, const OpenAddressFunction& openInBrowser);

} // namespace ServerDeletion
