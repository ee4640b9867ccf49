// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as the upload window's task list, Uplods.LST, in a data folder that holds a picture and a
// file of another kind. Aborts when a task is neither an address nor an existing file, or holds a
// control character; when a save and a load lose or add a task, or the list does not settle after one
// save; or when loading changes a file.

#include "app/modMain.h"
#include "tests/fuzz/FuzzSupport.h"
#include "upload/UploadTasks.h"

#include <QFileInfo>

#include <cstdint>

using namespace skellion::fuzz;

namespace {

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
    UploadTasks tasks;
    tasks.LoadTaskList();
    return Tasks(tasks);
}

QByteArray Save(const QStringList& names) {
    UploadTasks tasks;
    for (const QString& name : names)
        if (!tasks.AddTaskFromText(name))
            Fail("a loaded task was refused when added again");
    CountingUi ui;
    tasks.SaveTaskList();
    if (!ui.texts.isEmpty())
        Fail("saving the list showed a message");
    return ReadAll(listPath);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    dataFolder = MakeWorkFolder("tasklist");
    modMain::DataFolder = dataFolder;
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
        CountingUi ui;
        loaded = Load();
    }
    if (ReadAll(listPath) != input || Names(dataFolder) != surroundings)
        Fail("loading the list changed a file");
    for (const QString& name : loaded) {
        for (const QChar c : name)
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                Fail("a task holds a control character");
        if (!modMain::IsURL(name) && !QFileInfo(name).isFile())
            Fail("a task is neither an address nor an existing file");
    }
    if (loaded.size() > input.count('\n') + 1)
        Fail("more tasks than lines");

    // A reloaded task is judged again (a quoted address keeps the spaces inside the quotes until then),
    // so the list settles after one save: no task is lost on the way, and from then on it stays.
    Save(loaded);
    const QStringList again = Load();
    if (again.size() != loaded.size())
        Fail("a save and a load lost or added a task");
    const QByteArray saved = Save(again);
    if (Load() != again)
        Fail("the list, saved and loaded twice, gave other tasks");
    if (Save(again) != saved)
        Fail("a second save gave other bytes");
    return 0;
}
