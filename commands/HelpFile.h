// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The help text "ReadMe.TXT", delivered with the program: beside it in the build folder, in the
// installed data folder ("../share/skellion/" from the program's folder) once installed.

#include <QObject>
#include <QString>

#include <functional>

namespace outside {
class UiPort;
} // namespace outside

namespace modMain {

// The first of the two places that holds the file; empty when neither does.
QString HelpFilePath();
// Opens the file with the desktop's default application. When there is no file, the message
// "Не удаётся открыть файл ReadMe.TXT". When the desktop cannot open it, showText is given the
// file's text for the program to show itself; nothing is told once owner is gone.
void OpenHelpFile(outside::UiPort& ui, QObject* owner,
                  const std::function<void(const QString& text)>& showText);

} // namespace modMain
