// SPDX-License-Identifier: GPL-3.0-or-later
// A program that runs the upload of the pictures named on its command line, in the test's home that
// it inherits, and waits there to be killed by the test.

#include "linkbase/CLinks.h"
#include "platform/Application.h"
#include "program/Startup.h"
#include "state/ProgramState.h"
#include "upload/UploadTasks.h"

#include <QCoreApplication>
#include <QStringList>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    outside::SetupApplication();
    ProgramState state;
    if (!modMain::InitDataLocations(state))
        return 2;
    state.BaseLinks = std::make_shared<CLinks>();
    state.RequestTimeout = 120000;
    UploadTasks tasks(state);
    tasks.AddTaskFiles(QCoreApplication::arguments().mid(1));
    tasks.RunUpload();
    return 0;
}
