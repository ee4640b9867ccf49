#include "app/CommandLine.h"
#include "app/PictureCommands.h"
#include "app/Startup.h"
#include "app/modMain.h"
#include "outside/Application.h"
#include "outside/SingleInstanceGuard.h"
#include "outside/TerminationSignals.h"
#include "outside/WidgetUiPort.h"
#include "ui/main/CleanEnd.h"
#include "ui/main/frmMain.h"
#include "upload/modTarnlowUpload.h"

#include <QApplication>
#include <QDesktopServices>
#include <QIcon>
#include <QUrl>

#include <cstdio>

namespace {
void SetProgramIcon() {
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/A_MAIN")));
}

bool OpenWithDefaultApplication(const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
} // namespace

int main(int argc, char** argv) {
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
    // From here on a termination signal waits for the main window, which then closes as usual.
    outside::TerminationSignals terminationSignals;
    outside::InstallQtTranslations();
    outside::WidgetUiPort ui;
    ui.ProxyCheckTarget = [] {
        return outside::ProxyDialog::CheckTarget{modTarnlowUpload::MainHost(), modMain::RequestTimeout};
    };
    outside::SetUi(&ui);
    modMain::SetProgramIcon = SetProgramIcon;
    PictureCommands::OpenWithDefaultApplication = OpenWithDefaultApplication;
    if (!modMain::Main())
        return 0;

    frmMain window;
    QObject::connect(modMain::InstanceGuard.get(), &outside::SingleInstanceGuard::ActivationRequested,
                     &window, [&window] {
                         window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
                         window.show();
                         window.raise();
                         window.activateWindow();
                     });
    CleanEnd cleanEnd(window, terminationSignals);
    window.show();
    // For start-up measurements and the installed program's smoke run: close as soon as shown.
    if (qEnvironmentVariable("SKELLION_EXIT_WHEN_SHOWN") == QLatin1String("1"))
        cleanEnd.Request();
    const int result = QApplication::exec();
    // The guard's socket goes with the event loop that serves it.
    modMain::InstanceGuard.reset();
    outside::SetUi(nullptr);
    return result;
}
