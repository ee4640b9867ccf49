// SPDX-License-Identifier: GPL-3.0-or-later
#include "program/CaptureCommand.h"

#include "platform/Application.h"
#include "platform/DesktopNotifications.h"
#include "platform/EventWait.h"
#include "platform/SupportLibrary.h"
#include "program/CommandLine.h"
#include "program/CommandLineUpload.h"
#include "program/ConsoleCommand.h"
#include "program/Startup.h"
#include "prompts/ErrorReporter.h"
#include "state/ProgramState.h"
#include "ui/common/WidgetUiPort.h"
#include "ui/upload/ScreenCapture.h"
#include "upload/UploadNotice.h"
#include "upload/UploadTasks.h"

#include <QApplication>
#include <QDateTime>
#include <QLatin1StringView>

#include <cstdio>

namespace {

constexpr QLatin1StringView CaptureOption("--capture");
// How long the end waits for the notification service's answer.
constexpr qint32 NoticeWaitMs = 5000;

// The arguments of the upload that the capture's picture joins: the capture's own option taken out.
QStringList UploadArguments(const QStringList& arguments) {
    QStringList upload = arguments;
    upload.removeAll(CaptureOption);
    return upload;
}

// Where a desktop key started the upload, nothing else tells of its end. The process ends with the
// run, so the notice has no buttons: its link is on the clipboard already.
void ShowNotice(ProgramState& state, const UploadTasks& tasks) {
    outside::DesktopNotifications::Notice notice =
        UploadNotice::Of(state, *tasks.UploadedLinks, tasks.LastRun, {});
    notice.Actions.clear();
    notice.OnAction = {};
    outside::EventWait wait;
    const QMetaObject::Connection shown = QObject::connect(
        &state.Notifications(), &outside::DesktopNotifications::shown, [&wait] { wait.Finish(); });
    const QMetaObject::Connection dropped = QObject::connect(
        &state.Notifications(), &outside::DesktopNotifications::dropped, [&wait] { wait.Finish(); });
    state.Notifications().Show(std::move(notice));
    wait.Run(NoticeWaitMs);
    QObject::disconnect(shown);
    QObject::disconnect(dropped);
}

} // namespace

bool IsCaptureUpload(int argc, char** argv) {
    bool capture = false;
    bool upload = false;
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (argument == QLatin1String("--"))
            break;
        capture = capture || argument == CaptureOption;
        upload = upload || argument == QLatin1String("--upload");
    }
    return capture && upload;
}

QString CaptureToTempFolder(ProgramState& state) {
    // The folder that start-up fills in too: a running copy that is handed the picture reads it there.
    if (!modMain::InitTempFolder(state))
        return {};
    ScreenCapture capture(state);
    outside::EventWait wait;
    QByteArray png;
    QObject::connect(&capture, &ScreenCapture::finished, [&](const QByteArray& picture) {
        png = picture;
        wait.Finish();
    });
    capture.Take(nullptr);
    wait.Run();
    if (png.isEmpty())
        return {};
    return UploadTasks::WritePastedPicture(state, png, QDateTime::currentDateTime());
}

int RunCaptureUpload(int argc, char** argv) {
    QApplication app(argc, argv);
    outside::SetupApplication();
    outside::InstallQtTranslations();
    // The options are checked before the person is asked for a picture: a name that no one gives
    // stands in for the picture, right after --upload.
    const QString standIn(QChar(0));
    QStringList arguments = UploadArguments(QCoreApplication::arguments());
    arguments.insert(arguments.indexOf(QLatin1String("--upload")) + 1, standIn);
    ConsoleCommand command = ParseConsoleCommand(arguments);
    if (command.Do != ConsoleCommand::Action::Upload) {
        const bool print = command.Do == ConsoleCommand::Action::Print;
        std::fputs(command.Text.toUtf8().constData(), print ? stdout : stderr);
        return print ? 0 : UsageExitCode;
    }
    outside::WidgetUiPort ui;
    ProgramState state;
    state.SetUi(&ui);
    const QString picture = CaptureToTempFolder(state);
    // Cancelled in the portal, or a failure that has been shown: nothing goes up.
    if (picture.isEmpty())
        return 1;
    const qsizetype at = command.Files.indexOf(standIn);
    if (at >= 0)
        command.Files[at] = picture;
    return UploadFromCommandLine(command, &ui, ShowNotice);
}
