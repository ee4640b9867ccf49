// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace outside {

// The program's identity: names for QCoreApplication and QSettings, the title of every message box.
inline constexpr char ApplicationName[] = "Skellion";
inline constexpr char OrganizationName[] = "Ashcombe Studios";
inline constexpr char ApplicationIdentifier[] = "{FC48249E-44AC-4141-A6B4-E910D7AB87BC}";
// The launcher's entry (example.skellion.Skellion.desktop) and the icon's name in the icon theme.
inline constexpr char DesktopEntryName[] = "example.skellion.Skellion";
inline constexpr char IconName[] = "skellion";

QString ApplicationTitle(); // "Quendle - Skellion"

// Names the running QCoreApplication and sets the settings format; call once after it exists.
void SetupApplication();

// Qt's own texts (buttons of message boxes, file and input dialogs) in Russian, whatever the desktop's
// language: Debian's qt6-translations-l10n. False when they are not installed.
bool InstallQtTranslations();

} // namespace outside
