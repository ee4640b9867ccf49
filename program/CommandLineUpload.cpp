// SPDX-License-Identifier: GPL-3.0-or-later
#include "program/CommandLineUpload.h"

#include "commands/BaseMerge.h"
#include "linkbase/CLinks.h"
#include "linkbase/LinkCodes.h"
#include "platform/Application.h"
#include "platform/SingleInstanceGuard.h"
#include "platform/TerminationSignals.h"
#include "program/CommandLine.h"
#include "program/ConsoleCommand.h"
#include "program/Startup.h"
#include "prompts/ConsoleUiPort.h"
#include "state/ProgramState.h"
#include "state/modMain.h"
#include "upload/CustomUploaders.h"
#include "upload/Destinations.h"
#include "upload/UploadJournal.h"
#include "upload/UploadTasks.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSet>
#include <QTextStream>

#include <cstdio>

#include <unistd.h>

namespace {

constexpr int Failed = 1;

void Write(std::FILE* to, const QString& text) {
    std::fputs(text.toUtf8().constData(), to);
    std::fflush(to);
}

void WriteResult(const outside::Result& result) {
    QString text = QStringLiteral("skellion: ") + result.Text();
    if (!result.Detail().isEmpty())
        text += QStringLiteral("\n") + result.Detail();
    Write(stderr, text + QLatin1Char('\n'));
}

QString CodeOf(const CLink& link, ConsoleCommand::Code code) {
    switch (code) {
    case ConsoleCommand::Code::Forum:
        return LinkCodes::Of(link).BBThumb;
    case ConsoleCommand::Code::Html:
        return LinkCodes::Of(link).HTMLThumb;
    case ConsoleCommand::Code::Markdown:
        return LinkCodes::Markdown(link);
    case ConsoleCommand::Code::Direct:
        break;
    }
    return link.image_link;
}

QString Identifier() {
    return QLatin1String(outside::ApplicationIdentifier);
}

// The names given, "-" replaced by the lines of standard input.
QStringList Pictures(const QStringList& given) {
    QStringList pictures;
    for (const QString& name : given) {
        if (name != QLatin1String("-")) {
            pictures << name;
            continue;
        }
        QTextStream in(stdin);
        QString line;
        while (in.readLineInto(&line)) {
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
            if (!line.isEmpty())
                pictures << line;
        }
    }
    return pictures;
}

// The uploaded entries join the base: this process's own when it holds the guard, else the running
// copy's, or this one's after all when that copy has ended meanwhile.
bool JoinBase(ProgramState& state, UploadTasks& tasks, bool holding) {
    if (holding)
        return tasks.MergeUploadedLinks();
    if (tasks.UploadedLinks->Count() == 0)
        return true;
    tasks.UploadedLinks->SetCurrentLocation();
    if (outside::SingleInstanceGuard::HandEntries(Identifier(), UploadJournal::Text(*tasks.UploadedLinks)))
        return true;
    if (state.InstanceGuard->Hold(Identifier()) && modMain::OpenBase(state))
        return BaseMerge::Merge(state, *tasks.UploadedLinks, QString()).Saved;
    Write(stderr, QStringLiteral("skellion: работающая копия Skellion не приняла новые записи, и в базу они "
                                 "не добавлены.\n"));
    return false;
}

} // namespace

int UploadFromCommandLine(const ConsoleCommand& command, outside::UiPort* person, const RunEnded& ended) {
    const bool namesFromInput = command.Files.contains(QStringLiteral("-"));
    outside::ConsoleUiPort ui(!namesFromInput && ::isatty(STDIN_FILENO) == 1);
    ProgramState state;
    state.SetUi(person ? person : &ui);
    const QStringList pictures = Pictures(command.Files);
    if (pictures.isEmpty()) {
        Write(stderr, QStringLiteral("skellion: не названо ни одного файла.\n"));
        return Failed;
    }
    state.InstanceGuard = std::make_shared<outside::SingleInstanceGuard>();
    // Alone, this process holds the base as the window does: the journal keeps every accepted entry
    // until the base is saved. Beside a running copy, that copy takes the entries at the end.
    const bool holding = state.InstanceGuard->Hold(Identifier());
    if (!modMain::InitDataLocations(state) || (holding && !modMain::OpenBase(state)))
        return Failed;
    modMain::LoadProgramSettings(state);
    if (person && state.CopyAfterUpload == UploadCopy::Nothing)
        state.CopyAfterUpload = UploadCopy::DirectLink;
    // Another windowless upload that runs meanwhile hands its entries here.
    QObject::connect(
        state.InstanceGuard.get(), &outside::SingleInstanceGuard::EntriesHanded,
        [&state](const QByteArray& entries, bool& taken) { taken = TakeHandedEntries(state, entries); });

    UploadTasks tasks(state);
    tasks.KeepGoing = true;
    tasks.KeepJournal = holding;
    bool everyOne = true;
    QSet<QString> given;
    for (const QString& name : pictures) {
        const bool address = modMain::IsURL(name) && !QFileInfo::exists(name);
        const QFileInfo file(name);
        // A picture named twice is uploaded once.
        const QString key = address         ? name
                            : file.exists() ? file.canonicalFilePath()
                                            : file.absoluteFilePath();
        if (given.contains(key))
            continue;
        given.insert(key);
        const qint32 before = tasks.Count();
        if (address)
            tasks.AddTaskFromText(name);
        else
            tasks.AddTaskFiles({file.absoluteFilePath()});
        // A refused one has been told why.
        if (tasks.Count() == before)
            everyOne = false;
    }
    if (::isatty(STDERR_FILENO) == 1)
        QObject::connect(&tasks, &UploadTasks::statusChanged,
                         [&ui](const QString& text) { ui.Progress(text); });
    QObject::connect(&tasks, &UploadTasks::taskSent, [&](const QString&, qint32 entry) {
        if (entry < 0) {
            everyOne = false;
            return;
        }
        ui.EndProgress();
        Write(stdout, CodeOf(*tasks.UploadedLinks->Item(entry), command.Print) + QLatin1Char('\n'));
    });
    outside::TerminationSignals stop;
    QObject::connect(&stop, &outside::TerminationSignals::Arrived, &tasks, [&tasks] { tasks.Stop(); });
    if (tasks.Count() > 0 && tasks.RunUpload(command.To) && ended)
        ended(state, tasks);
    ui.EndProgress();
    everyOne = tasks.Count() == 0 && everyOne;
    const bool joined = JoinBase(state, tasks, holding);
    state.InstanceGuard.reset();
    return everyOne && joined ? 0 : Failed;
}

namespace {

int ListDestinations() {
    outside::ConsoleUiPort ui(false);
    ProgramState state;
    state.SetUi(&ui);
    if (!modMain::InitDataLocations(state))
        return Failed;
    for (const QString& name : Destinations::Names(state))
        Write(stdout, name + QLatin1Char('\n'));
    return 0;
}

int AddUploader(const QString& file) {
    outside::ConsoleUiPort ui(false);
    ProgramState state;
    state.SetUi(&ui);
    if (!modMain::InitDataLocations(state))
        return Failed;
    outside::Result result;
    const std::optional<CustomUploaders::Imported> imported = CustomUploaders::ReadFile(file, result);
    if (!imported) {
        WriteResult(result);
        return Failed;
    }
    Write(stdout, CustomUploaders::Summary(*imported) + QLatin1Char('\n'));
    result = CustomUploaders::Add(state, *imported);
    if (!result) {
        WriteResult(result);
        return Failed;
    }
    Write(stdout, QStringLiteral("Сервер «") + imported->Name + QStringLiteral("» добавлен.\n"));
    return 0;
}

} // namespace

bool TakeHandedEntries(ProgramState& state, const QByteArray& entries) {
    const std::shared_ptr<CLinks> links = UploadJournal::Entries(entries);
    if (!links || !state.BaseLinks)
        return false;
    return links->Count() == 0 || BaseMerge::Merge(state, *links, QString()).Saved;
}

int RunConsoleCommand(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    outside::SetupApplication();
    // The toolkit's own texts in a message (a file's error, the JSON parser's) speak Russian, as in the
    // window.
    outside::InstallQtTranslations();
    // The debug lines of an upload are for the window's runs; QT_LOGGING_RULES can still ask for them.
    QLoggingCategory::setFilterRules(QStringLiteral("skellion.debug.debug=false"));
    const ConsoleCommand command = ParseConsoleCommand(QCoreApplication::arguments());
    switch (command.Do) {
    case ConsoleCommand::Action::Upload:
        return UploadFromCommandLine(command);
    case ConsoleCommand::Action::ListDestinations:
        return ListDestinations();
    case ConsoleCommand::Action::AddUploader:
        return AddUploader(command.Files.constFirst());
    case ConsoleCommand::Action::Print:
        Write(stdout, command.Text);
        return 0;
    case ConsoleCommand::Action::Refuse:
    case ConsoleCommand::Action::None:
        break;
    }
    Write(stderr, command.Text);
    return UsageExitCode;
}
