// SPDX-License-Identifier: GPL-3.0-or-later
// Runs one save as if the disk filled up LIMIT bytes into every file it writes: the file size limit is
// set to LIMIT and SIGXFSZ ignored, so that a write past it fails with EFBIG. Prints every message the
// save showed, percent-encoded, one per line; the boxes answer as closed ones do (Cancel).
//   skellion_full_disk LIMIT links SOURCE TARGET        loads SOURCE and saves it as TARGET
//   skellion_full_disk LIMIT list DATAFOLDER               saves the first sample task list there
//   skellion_full_disk LIMIT export TARGET LINKS THUMBS PICTURES
//                                                       the base menu's export of LINKS and the caches
//   skellion_full_disk LIMIT import SOURCE                 the base menu's import of SOURCE into the
//                                                       installation of the inherited environment,
//                                                       the question answered with OK

#include "commands/BaseMerge.h"
#include "linkbase/modXML.h"
#include "program/Startup.h"
#include "state/ProgramState.h"
#include "state/modMain.h"
#include "sync/SyncCommands.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TestFiles.h"
#include "tests/support/UploadSamples.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <cstring>

#include <sys/resource.h>

namespace {

class NoWindow : public SyncCommands::SyncCommandsWindow {
public:
    void FocusPictureList() override {}
    void ShowBusy(bool) override {}
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    bool ok = false;
    const rlim_t limit = args[1].toULongLong(&ok);
    if (!ok)
        return 2;
    ProgramState state;
    skellion::test::ScriptedUi ui(state);
    if (args[2] == QLatin1StringView("links") && args.size() == 5) {
        state.BaseLinks = skellion::test::LoadBase(args[3]);
        if (!state.BaseLinks)
            return 3;
        state.LinksXmlPath = args[4];
    } else if (args[2] == QLatin1StringView("list") && args.size() == 4) {
        state.DataFolder = args[3];
    } else if (args[2] == QLatin1StringView("export") && args.size() == 7) {
        ui.fileNames << args[3];
        state.LinksXmlPath = args[4];
        state.ThumbsFolder = args[5];
        state.PicturesFolder = args[6];
    } else if (args[2] == QLatin1StringView("import") && args.size() == 4) {
        if (!modMain::InitDataLocations(state))
            return 3;
        state.BaseLinks = skellion::test::LoadBase(state.LinksXmlPath);
        if (!state.BaseLinks)
            return 3;
        ui.fileNames << args[3];
        ui.answers << outside::mb::Ok;
    } else {
        return 2;
    }

    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit size{limit, limit};
    if (::setrlimit(RLIMIT_FSIZE, &size) != 0)
        return 4;
    if (args[2] == QLatin1StringView("links"))
        BaseMerge::SaveBase(state);
    else if (args[2] == QLatin1StringView("list"))
        skellion::test::SampleTaskList(state, 0)->SaveTaskList();
    else if (args[2] == QLatin1StringView("export"))
        SyncCommands::SyncExport(state);
    else {
        NoWindow window;
        SyncCommands::SyncImport(state, window);
    }

    for (const QString& text : ui.Texts())
        std::printf("%s\n", text.toUtf8().toPercentEncoding().constData());
    return 0;
}
