#include "app/PictureCommands.h"
#include "app/Startup.h"
#include "app/modMain.h"
#include "outside/Application.h"
#include "outside/SingleInstanceGuard.h"
#include "outside/WidgetUiPort.h"
#include "ui/main/frmMain.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QIcon>
#include <QTimer>
#include <QUrl>

namespace {
void SetProgramIcon() {
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/A_MAIN")));
}

bool OpenWithDefaultApplication(const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

// Pictures named on the command line (as a file manager's "Open with" passes them), made absolute
// here, since a running copy that takes them works in another folder.
QStringList PictureArguments() {
    QStringList pictures;
    for (const QString& argument : QCoreApplication::arguments().mid(1)) {
        const QUrl url(argument);
        pictures << QFileInfo(url.isLocalFile() ? url.toLocalFile() : argument).absoluteFilePath();
    }
    return pictures;
}
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    outside::SetupApplication();
    outside::WidgetUiPort ui;
    outside::SetUi(&ui);
    modMain::SetProgramIcon = SetProgramIcon;
    PictureCommands::OpenWithDefaultApplication = OpenWithDefaultApplication;
    modMain::InstanceGuard = std::make_shared<outside::SingleInstanceGuard>();
    modMain::InstanceGuard->Arguments = PictureArguments();
    if (!modMain::Main())
        return 0;

    frmMain window;
    QObject::connect(modMain::InstanceGuard.get(), &outside::SingleInstanceGuard::ActivationRequested,
                     &window, [&window](const QStringList& pictures) {
                         window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
                         window.show();
                         window.raise();
                         window.activateWindow();
                         if (!pictures.isEmpty())
                             window.UploadImages(pictures);
                     });
    window.show();
    if (!modMain::InstanceGuard->Arguments.isEmpty())
        QTimer::singleShot(0, &window, [&window] { window.UploadImages(modMain::InstanceGuard->Arguments); });
    const int result = QApplication::exec();
    // The guard's socket goes with the event loop that serves it.
    modMain::InstanceGuard.reset();
    outside::SetUi(nullptr);
    return result;
}
