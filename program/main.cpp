// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Application.h"
#include "platform/SingleInstanceGuard.h"
#include "platform/SupportLibrary.h"
#include "platform/TerminationSignals.h"
#include "program/CaptureCommand.h"
#include "program/CleanEnd.h"
#include "program/CommandLine.h"
#include "program/CommandLineUpload.h"
#include "program/ConsoleCommand.h"
#include "program/OpenedFiles.h"
#include "program/Startup.h"
#include "state/ProgramState.h"
#include "ui/common/WidgetUiPort.h"
#include "ui/common/WindowSupport.h"
#include "ui/main/frmMain.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <vector>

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

// The fonts are found (the font configuration read, the window's font added) on another core while
// this one loads the base; the window then finds them ready. With one core there is nothing to gain.
class FontsFoundAhead {
public:
    FontsFoundAhead() {
        if (QThread::idealThreadCount() > 1)
            QThreadPool::globalInstance()->start([] { outside::WindowFont(); });
    }
    ~FontsFoundAhead() { QThreadPool::globalInstance()->waitForDone(); }
    FontsFoundAhead(const FontsFoundAhead&) = delete;
    FontsFoundAhead& operator=(const FontsFoundAhead&) = delete;
};

// The program's name and the toolkit's options, in the form and for the lifetime that QApplication
// needs.
struct ToolkitArguments {
    ToolkitArguments(const char* program, const QStringList& options) {
        texts.emplace_back(program);
        for (const QString& option : options)
            texts.push_back(option.toLocal8Bit());
        for (QByteArray& text : texts)
            argv.push_back(text.data());
        argv.push_back(nullptr);
        argc = static_cast<int>(texts.size());
    }
    std::vector<QByteArray> texts;
    std::vector<char*> argv;
    int argc = 0;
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
    const CommandLine line = ParseCommandLine(ArgumentsOf(argc, argv));
    if (line.Do != CommandLine::Action::Run) {
        const bool refused = line.Do == CommandLine::Action::Refuse;
        std::fputs(line.Text.toUtf8().constData(), refused ? stderr : stdout);
        return refused ? UsageExitCode : 0;
    }
    if (line.Debug)
        outside::ShowDebugLines();
    // The application object sees the toolkit's options only: a picture named after "--" stays a picture.
    ToolkitArguments toolkit(argv[0], line.ToolkitOptions);
    QApplication app(toolkit.argc, toolkit.argv.data());
    // Every way out of main waits for the fonts, which go with the application object.
    const FontsFoundAhead fonts;
    outside::SetupApplication();
    // Names the window to the desktop (the Wayland application id), so that it finds the launcher's entry.
    QGuiApplication::setDesktopFileName(QLatin1String(outside::DesktopEntryName));
    // From here on a termination signal waits for the main window, which then closes as usual.
    outside::TerminationSignals terminationSignals;
    outside::InstallQtTranslations();
    outside::WidgetUiPort ui;
    ProgramState state;
    state.SetUi(&ui);
    state.InstanceGuard = std::make_shared<outside::SingleInstanceGuard>();
    state.InstanceGuard->Arguments = PictureArguments(line.Pictures);
    if (line.Capture && !AddCapture(state))
        return 0;
    // A windowless upload beside this copy hands its entries here once the base is loaded.
    QObject::connect(
        state.InstanceGuard.get(), &outside::SingleInstanceGuard::EntriesHanded,
        [&state](const QByteArray& entries, bool& taken) { taken = TakeHandedEntries(state, entries); });
    // A termination signal during start-up dismisses the message box that start-up shows, as a closed
    // box answers; a window that follows ends at once.
    const QMetaObject::Connection startEnd = QObject::connect(
        QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, [&terminationSignals] {
            if (!terminationSignals.Received())
                return;
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                box->reject();
        });
    const bool started = modMain::Main(state, SetProgramIcon);
    QObject::disconnect(startEnd);
    if (!started) {
        // A window that could not be shown anywhere is a start that failed.
        return state.InstanceGuard->HolderHasNoWindow() ? 1 : 0;
    }

    frmMain window(state);
    QObject::connect(state.InstanceGuard.get(), &outside::SingleInstanceGuard::ActivationRequested, &window,
                     [&state, &window](const QStringList& files) {
                         window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
                         window.show();
                         window.raise();
                         window.activateWindow();
                         OpenFiles(state, window, files);
                     });
    CleanEnd cleanEnd(window, terminationSignals);
    window.show();
    if (!state.InstanceGuard->Arguments.isEmpty())
        QTimer::singleShot(0, &window, [&] { OpenFiles(state, window, state.InstanceGuard->Arguments); });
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
