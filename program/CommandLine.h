// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The program's command line: skellion [--capture] [PICTURE…], plus --help and --version.

#include <QString>
#include <QStringList>

struct CommandLine {
    enum class Action { Run, ShowHelp, ShowVersion, Refuse };
    Action Do = Action::Run;
    // The names given, as given, for the upload window; "--" lets a name start with "-".
    QStringList Pictures;
    // For ShowHelp, ShowVersion and Refuse: what to print (Refuse: on standard error).
    QString Text;
    // --capture: a picture of the screen joins the pictures.
    bool Capture = false;
};

// arguments as QCoreApplication::arguments() gives them (the program's own name first, Qt's
// options already taken out).
CommandLine ParseCommandLine(const QStringList& arguments);

// The exit status for an unknown option.
inline constexpr int UsageExitCode = 2;
