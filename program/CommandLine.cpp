// SPDX-License-Identifier: GPL-3.0-or-later
#include "program/CommandLine.h"

#include "platform/Application.h"
#include "program/ConsoleCommand.h"

#include <algorithm>
#include <array>

namespace {

QString Usage() {
    return QStringLiteral("Использование: skellion [КАРТИНКА…]\n"
                          "Ведёт базу ссылок на картинки, загруженные на Tarnlow и на серверы из файлов\n"
                          "загрузчика (.sxcu). Картинки, названные в командной строке, попадают в список\n"
                          "окна загрузки; названный файл .sxcu добавляется как сервер, когда это\n"
                          "подтвердят.\n"
                          "\n"
                          "  --capture    снять экран и добавить снимок в список окна загрузки (с\n"
                          "               «--upload» снимок загружается сразу, без окна)\n"
                          "  -h, --help   показать эту справку и выйти\n"
                          "  --version    показать версию и выйти\n"
                          "  --debug      выводить отладочные строки в стандартный поток ошибок\n"
                          "\n") +
           ConsoleCommandUsage();
}

enum class ToolkitOption { None, WithValue, Alone };

// The options that Qt's application objects and its X11 platform take out of the command line, as Qt
// documents them, written with one dash or two; name is what follows the dashes.
ToolkitOption ToolkitOptionOf(const QString& name) {
    constexpr std::array withValue{"platform",
                                   "platformpluginpath",
                                   "platformtheme",
                                   "plugin",
                                   "qwindowgeometry",
                                   "qwindowicon",
                                   "qwindowtitle",
                                   "session",
                                   "display",
                                   "geometry",
                                   "title",
                                   "icon",
                                   "name",
                                   "style",
                                   "stylesheet"};
    constexpr std::array flags{"reverse", "widgetcount", "nograb", "dograb", "sync", "testability"};
    constexpr std::array withEquals{"style=", "stylesheet=", "qmljsdebugger="};
    const auto is = [&name](const char* known) { return name == QLatin1String(known); };
    const auto starts = [&name](const char* known) { return name.startsWith(QLatin1String(known)); };
    if (std::any_of(withValue.begin(), withValue.end(), is))
        return ToolkitOption::WithValue;
    if (std::any_of(flags.begin(), flags.end(), is) ||
        std::any_of(withEquals.begin(), withEquals.end(), starts))
        return ToolkitOption::Alone;
    return ToolkitOption::None;
}

CommandLine Refusal(const QString& text) {
    return {CommandLine::Action::Refuse, {}, false, {}, QStringLiteral("skellion: ") + text + Usage()};
}

} // namespace

CommandLine ParseCommandLine(const QStringList& arguments) {
    CommandLine line;
    bool optionsEnded = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        const QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
        if (optionsEnded || !argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-")) {
            line.Pictures << argument;
        } else if (argument == QLatin1String("--")) {
            optionsEnded = true;
        } else if (argument == QLatin1String("--capture")) {
            line.Capture = true;
        } else if (argument == QLatin1String("-h") || argument == QLatin1String("--help")) {
            return {CommandLine::Action::ShowHelp, {}, false, {}, Usage()};
        } else if (argument == QLatin1String("--version")) {
            return {CommandLine::Action::ShowVersion,
                    {},
                    false,
                    {},
                    QLatin1String(outside::ApplicationName) + QStringLiteral(" " SKELLION_VERSION "\n")};
        } else if (argument == QLatin1String("--debug")) {
            line.Debug = true;
        } else if (ToolkitOptionOf(name) == ToolkitOption::WithValue) {
            if (i + 1 == arguments.size())
                return Refusal(QStringLiteral("параметру «") + argument +
                               QStringLiteral("» нужно значение\n"));
            line.ToolkitOptions << argument << arguments.at(++i);
        } else if (ToolkitOptionOf(name) == ToolkitOption::Alone) {
            line.ToolkitOptions << argument;
        } else {
            return Refusal(QStringLiteral("неизвестный параметр «") + argument + QStringLiteral("»\n"));
        }
    }
    return line;
}

QStringList ArgumentsOf(int argc, const char* const* argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}
