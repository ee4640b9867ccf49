// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The program's command line: skellion [--debug] [--capture] [PICTURE…], plus --help and --version.
// It is read before any application object exists, so that a start that only prints needs no display;
// the Qt toolkit's own options (-platform NAME, -style NAME, …) are set aside for the application
// object.

#include <QString>
#include <QStringList>

struct CommandLine {
    enum class Action { Run, ShowHelp, ShowVersion, Refuse };
    Action Do = Action::Run;
    // The names given, as given, for the upload window; "--" lets a name start with "-".
    QStringList Pictures;
    // --debug: the debug lines go to standard error.
    bool Debug = false;
    // The toolkit's options with their values, in their order, for the application object.
    QStringList ToolkitOptions;
    // For ShowHelp, ShowVersion and Refuse: what to print (Refuse: on standard error).
    QString Text;
    // --capture: a picture of the screen joins the pictures.
    bool Capture = false;
};

// arguments as main receives them, the program's own name first.
CommandLine ParseCommandLine(const QStringList& arguments);
// main's arguments as text.
QStringList ArgumentsOf(int argc, const char* const* argv);

// The exit status for an unknown option.
inline constexpr int UsageExitCode = 2;
