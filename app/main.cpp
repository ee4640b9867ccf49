#include "app/PictureCommands.h"
#include "app/Startup.h"
#include "app/modMain.h"
#include "outside/Application.h"
#include "outside/SingleInstanceGuard.h"
#include "outside/WidgetUiPort.h"
#include "ui/main/frmMain.h"
#include "upload/modTarnlowUpload.h"

#include <QApplication>
#include <QDesktopServices>
#include <QIcon>
#include <QUrl>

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
    window.show();
    const int result = QApplication::exec();
    // The guard's socket goes with the event loop that serves it.
    modMain::InstanceGuard.reset();
    outside::SetUi(nullptr);
    return result;
}
