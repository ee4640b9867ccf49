// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Application.h"
#include "platform/SingleInstanceGuard.h"
#include "platform/TerminationSignals.h"
#include "program/CaptureCommand.h"
#include "program/CleanEnd.h"
#include "program/CommandLine.h"
#include "program/CommandLineUpload.h"
#include "program/ConsoleCommand.h"
#include "program/Startup.h"
#include "state/ProgramState.h"
#include "ui/common/WidgetUiPort.h"
#include "ui/common/WindowSupport.h"
#include "ui/main/frmMain.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QIcon>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {
void SetProgramIcon() {
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/A_MAIN")));
}

// For the benchmark of whole processes (SKELLION_STOP_WHEN_SHOWN=1): the process stops itself once
// its window is painted, so that the time to there and the memory can be read from outside; a
// termination signal then ends it as usual once it is continued.
class StopWhenShown : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, [] { std::raise(SIGSTOP); });
        }
        return false;
    }
};

// Pictures named on the command line (as a file manager's "Open with" passes them), made absolute
// here, since a running copy that takes them works in another folder.
QStringList PictureArguments(const QStringList& names) {
    QStringList pictures;
    for (const QString& argument : names) {
        const QUrl url(argument);
        pictures << QFileInfo(url.isLocalFile() ? url.toLocalFile() : argument).absoluteFilePath();
    }
    return pictures;
}
// --capture: the picture is taken before start-up, so that a copy that runs already is handed it as a
// picture named on the command line. False when there is none (cancelled, or the reason shown).
bool AddCapture(ProgramState& state) {
    const QString picture = CaptureToTempFolder(state);
    if (picture.isEmpty())
        return false;
    state.InstanceGuard->Arguments << picture;
    return true;
}
} // namespace

int main(int argc, char** argv) {
    if (IsCaptureUpload(argc, argv))
        return RunCaptureUpload(argc, argv);
    // An upload, the list of destinations or an import from the command line needs no display.
    if (IsConsoleCommand(argc, argv))
        return RunConsoleCommand(argc, argv);
    QApplication app(argc, argv);
    outside::SetupApplication();
    // Names the window to the desktop (the Wayland application id), so that it finds the launcher's entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("example.skellion.Skellion"));
    const CommandLine line = ParseCommandLine(QCoreApplication::arguments());
    if (line.Do != CommandLine::Action::Run) {
        const bool refused = line.Do == CommandLine::Action::Refuse;
        std::fputs(line.Text.toUtf8().constData(), refused ? stderr : stdout);
        return refused ? UsageExitCode : 0;
    }
    // The fonts are found (the font configuration read, the window's font added) on another core while
    // this one loads the base; the window then finds them ready. With one core there is nothing to gain.
    if (QThread::idealThreadCount() > 1)
        QThreadPool::globalInstance()->start([] { outside::WindowFont(); });
    // From here on a termination signal waits for the main window, which then closes as usual.
    outside::TerminationSignals terminationSignals;
    outside::InstallQtTranslations();
    outside::WidgetUiPort ui;
    ProgramState state;
    state.SetUi(&ui);
    state.InstanceGuard = std::make_shared<outside::SingleInstanceGuard>();
    state.InstanceGuard->Arguments = PictureArguments(line.Pictures);
    if (line.Capture && !AddCapture(state)) {
        // The fonts' thread ends before the process does.
        QThreadPool::globalInstance()->waitForDone();
        return 0;
    }
    // A windowless upload beside this copy hands its entries here once the base is loaded.
    QObject::connect(
        state.InstanceGuard.get(), &outside::SingleInstanceGuard::EntriesHanded,
        [&state](const QByteArray& entries, bool& taken) { taken = TakeHandedEntries(state, entries); });
    if (!modMain::Main(state, SetProgramIcon))
        return 0;

    frmMain window(state);
    QObject::connect(state.InstanceGuard.get(), &outside::SingleInstanceGuard::ActivationRequested, &window,
                     [&window](const QStringList& pictures) {
                         window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
                         window.show();
                         window.raise();
                         window.activateWindow();
                         if (!pictures.isEmpty())
                             window.UploadImages(pictures);
                     });
    CleanEnd cleanEnd(window, terminationSignals);
    window.show();
    if (!state.InstanceGuard->Arguments.isEmpty())
        QTimer::singleShot(0, &window, [&] { window.UploadImages(state.InstanceGuard->Arguments); });
    // For start-up measurements and the installed program's smoke run: close as soon as shown.
    if (qEnvironmentVariable("SKELLION_EXIT_WHEN_SHOWN") == QLatin1String("1"))
        cleanEnd.Request();
    StopWhenShown stopWhenShown;
    if (qEnvironmentVariable("SKELLION_STOP_WHEN_SHOWN") == QLatin1String("1"))
        window.installEventFilter(&stopWhenShown);
    const int result = QApplication::exec();
    // The guard's socket goes with the event loop that serves it.
    state.InstanceGuard.reset();
    // Everything is saved by now. Freeing a large base would take longer than writing it did, and the
    // system takes the memory back at once.
    std::fflush(nullptr);
    std::_Exit(result);
}
