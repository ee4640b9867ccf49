// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The commands that run without a window and need no display:
//   skellion --upload [--to NAME] [--code direct|forum|html|markdown] FILE…   ("-": names from stdin)
//   skellion --list-destinations
//   skellion --add-uploader FILE

#include <QString>
#include <QStringList>

struct ConsoleCommand {
    enum class Action { None, Upload, ListDestinations, AddUploader, Print, Refuse };
    // None: no such command; the window's command line takes the arguments.
    Action Do = Action::None;
    // The code printed for each uploaded picture, as the main window copies it.
    enum class Code { Direct, Forum, Html, Markdown };
    Code Print = Code::Direct;
    // --to; empty: the destination the settings remember.
    QString To;
    // Upload: the pictures (files or addresses) as given; AddUploader: the one file.
    QStringList Files;
    // Print: the help or the version for standard output; Refuse: the message for standard error.
    QString Text;
};

// arguments as QCoreApplication::arguments() gives them, the program's own name first.
ConsoleCommand ParseConsoleCommand(const QStringList& arguments);
// Whether the arguments name a windowless command; read before any application object exists.
bool IsConsoleCommand(int argc, char** argv);
// The help's lines for these commands.
QString ConsoleCommandUsage();
