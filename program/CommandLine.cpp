// SPDX-License-Identifier: GPL-3.0-or-later
#include "program/CommandLine.h"

#include "platform/Application.h"
#include "program/ConsoleCommand.h"

#include <QCoreApplication>

namespace {

QString Usage() {
    return QStringLiteral("Использование: skellion [КАРТИНКА…]\n"
                          "Ведёт базу ссылок на картинки, загруженные на Tarnlow. Картинки, названные\n"
                          "в командной строке, попадают в список окна загрузки.\n"
                          "\n"
                          "  --capture    снять экран и добавить снимок в список окна загрузки (с\n"
                          "               «--upload» снимок загружается сразу, без окна)\n"
                          "  -h, --help   показать эту справку и выйти\n"
                          "  --version    показать версию и выйти\n"
                          "\n") +
           ConsoleCommandUsage();
}

} // namespace

CommandLine ParseCommandLine(const QStringList& arguments) {
    CommandLine line;
    bool optionsEnded = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (optionsEnded || !argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-")) {
            line.Pictures << argument;
        } else if (argument == QLatin1String("--")) {
            optionsEnded = true;
        } else if (argument == QLatin1String("--capture")) {
            line.Capture = true;
        } else if (argument == QLatin1String("-h") || argument == QLatin1String("--help")) {
            return {CommandLine::Action::ShowHelp, {}, Usage()};
        } else if (argument == QLatin1String("--version")) {
            return {CommandLine::Action::ShowVersion,
                    {},
                    QLatin1String(outside::ApplicationName) + QLatin1Char(' ') +
                        QCoreApplication::applicationVersion() + QLatin1Char('\n')};
        } else {
            return {CommandLine::Action::Refuse,
                    {},
                    QStringLiteral("skellion: неизвестный параметр «") + argument + QStringLiteral("»\n") +
                        Usage()};
        }
    }
    return line;
}
