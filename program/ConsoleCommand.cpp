// SPDX-License-Identifier: GPL-3.0-or-later
#include "program/ConsoleCommand.h"

#include "program/CommandLine.h"

#include <QLatin1StringView>

namespace {

constexpr QLatin1StringView UploadOption("--upload");
constexpr QLatin1StringView ListOption("--list-destinations");
constexpr QLatin1StringView AddOption("--add-uploader");

bool IsAction(const QString& argument) {
    return argument == UploadOption || argument == ListOption || argument == AddOption;
}

ConsoleCommand Refused(const QString& text) {
    ConsoleCommand command;
    command.Do = ConsoleCommand::Action::Refuse;
    command.Text = QStringLiteral("skellion: ") + text + QLatin1Char('\n') + ConsoleCommandUsage();
    return command;
}

bool CodeNamed(const QString& name, ConsoleCommand::Code& code) {
    if (name == QLatin1String("direct"))
        code = ConsoleCommand::Code::Direct;
    else if (name == QLatin1String("forum"))
        code = ConsoleCommand::Code::Forum;
    else if (name == QLatin1String("html"))
        code = ConsoleCommand::Code::Html;
    else if (name == QLatin1String("markdown"))
        code = ConsoleCommand::Code::Markdown;
    else
        return false;
    return true;
}

} // namespace

QString ConsoleCommandUsage() {
    return QStringLiteral(
        "Без окна:\n"
        "  skellion --upload [--to СЕРВЕР] [--code direct|forum|html|markdown] ФАЙЛ…\n"
        "               загрузить картинки и напечатать их коды («-»: имена со стандартного\n"
        "               ввода, по одному в строке)\n"
        "  skellion --list-destinations   напечатать имена серверов\n"
        "  skellion --add-uploader ФАЙЛ   добавить сервер из файла .sxcu\n");
}

bool IsConsoleCommand(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (argument == QLatin1String("--"))
            return false;
        if (IsAction(argument))
            return true;
    }
    return false;
}

ConsoleCommand ParseConsoleCommand(const QStringList& arguments) {
    ConsoleCommand command;
    bool optionsEnded = false;
    bool coded = false;
    bool destined = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (optionsEnded || !argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-")) {
            command.Files << argument;
        } else if (argument == QLatin1String("--")) {
            optionsEnded = true;
        } else if (IsAction(argument)) {
            const ConsoleCommand::Action action = argument == UploadOption ? ConsoleCommand::Action::Upload
                                                  : argument == ListOption
                                                      ? ConsoleCommand::Action::ListDestinations
                                                      : ConsoleCommand::Action::AddUploader;
            if (command.Do != ConsoleCommand::Action::None && command.Do != action)
                return Refused(QStringLiteral("параметры «") + argument +
                               QStringLiteral("» и другой команды не сочетаются"));
            command.Do = action;
        } else if (argument == QLatin1String("-h") || argument == QLatin1String("--help") ||
                   argument == QLatin1String("--version")) {
            const CommandLine line = ParseCommandLine({arguments.constFirst(), argument});
            command.Do = ConsoleCommand::Action::Print;
            command.Text = line.Text;
            return command;
        } else if (argument == QLatin1String("--to") || argument == QLatin1String("--code") ||
                   argument.startsWith(QLatin1String("--to=")) ||
                   argument.startsWith(QLatin1String("--code="))) {
            const qsizetype equals = argument.indexOf(QLatin1Char('='));
            const QString option = equals < 0 ? argument : argument.left(equals);
            QString value;
            if (equals >= 0)
                value = argument.mid(equals + 1);
            else if (i + 1 < arguments.size())
                value = arguments.at(++i);
            else
                return Refused(QStringLiteral("у параметра «") + option + QStringLiteral("» нет значения"));
            bool& given = option == QLatin1String("--to") ? destined : coded;
            if (given)
                return Refused(QStringLiteral("параметр «") + option + QStringLiteral("» дан дважды"));
            given = true;
            if (option == QLatin1String("--to")) {
                if (value.isEmpty())
                    return Refused(QStringLiteral("у параметра «--to» пустое имя сервера"));
                command.To = value;
            } else if (!CodeNamed(value, command.Print)) {
                return Refused(QStringLiteral("неизвестный код «") + value +
                               QStringLiteral("»: нужен direct, forum, html или markdown"));
            }
        } else {
            return Refused(QStringLiteral("неизвестный параметр «") + argument + QStringLiteral("»"));
        }
    }
    switch (command.Do) {
    case ConsoleCommand::Action::Upload:
        if (command.Files.isEmpty())
            return Refused(QStringLiteral("не названо ни одного файла для «--upload»"));
        break;
    case ConsoleCommand::Action::ListDestinations:
        if (destined || coded || !command.Files.isEmpty())
            return Refused(QStringLiteral("«--list-destinations» не принимает других параметров"));
        break;
    case ConsoleCommand::Action::AddUploader:
        if (destined || coded || command.Files.size() != 1)
            return Refused(QStringLiteral("«--add-uploader» принимает ровно один файл"));
        break;
    default:
        if (destined || coded)
            return Refused(QStringLiteral("«--to» и «--code» бывают только с «--upload»"));
        break;
    }
    return command;
}
