// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as the upload window's task list, Uplods.LST, in a data folder that holds a picture and a
// file of another kind. Aborts when a task is neither an address nor an existing file, or holds a
// line break or a NUL, which the list file cannot carry back; when a save and a load lose, add or
// change a task or the bytes of the list; or when loading changes a file.

#include "state/ProgramState.h"
#include "state/modMain.h"
#include "tests/fuzz/FuzzSupport.h"
#include "upload/UploadTasks.h"

#include <QFileInfo>

#include <cstdint>

using namespace skellion::fuzz;

namespace {

// The state of the program that the target runs.
ProgramState state;

QString dataFolder;
QString listPath;
QStringList surroundings; // the data folder's files

QStringList Tasks(const UploadTasks& tasks) {
    QStringList names;
    for (qint32 i = 0; i < tasks.Count(); ++i)
        names << tasks.At(i).FullName;
    return names;
}

QStringList Load() {
    UploadTasks tasks(state);
    tasks.LoadTaskList();
    return Tasks(tasks);
}

// The upload window opened and closed: the list loaded, then saved as it stands.
QStringList OpenAndClose() {
    UploadTasks tasks(state);
    {
        CountingUi ui(state);
        tasks.LoadTaskList();
    }
    CountingUi ui(state);
    tasks.SaveTaskList();
    if (!ui.texts.isEmpty())
        Fail("saving the list showed a message");
    return Tasks(tasks);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    dataFolder = MakeWorkFolder("tasklist");
    state.DataFolder = dataFolder;
    listPath = dataFolder + QStringLiteral("/Uplods.LST");
    WriteAll(dataFolder + QStringLiteral("/a.png"), "\x89PNG\r\n\x1a\n");
    WriteAll(dataFolder + QStringLiteral("/b.txt"), "text");
    // Relative names in the list are taken from here.
    if (!QDir::setCurrent(dataFolder))
        Fail("cannot enter the work folder");
    WriteAll(listPath, QByteArray());
    surroundings = Names(dataFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    WriteAll(listPath, input);

    QStringList loaded;
    {
        CountingUi ui(state);
        loaded = Load();
    }
    if (ReadAll(listPath) != input || Names(dataFolder) != surroundings)
        Fail("loading the list changed a file");
    for (const QString& name : loaded) {
        if (name.contains(u'\r') || name.contains(u'\n') || name.contains(QChar(0)))
            Fail("a task holds a line break or a NUL");
        if (!modMain::IsURL(name) && !QFileInfo(name).isFile())
            Fail("a task is neither an address nor an existing file");
    }
    if (loaded.size() > input.count('\n') + 1)
        Fail("more tasks than lines");

    // What the window saved comes back as it was: from the first close on, the list and its bytes stay.
    if (OpenAndClose() != loaded)
        Fail("a list loaded twice gave other tasks");
    const QByteArray saved = ReadAll(listPath);
    if (OpenAndClose() != loaded)
        Fail("a save and a load lost, added or changed a task");
    if (ReadAll(listPath) != saved)
        Fail("a second save gave other bytes");
    return 0;
}
