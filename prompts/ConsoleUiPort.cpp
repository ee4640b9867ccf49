// SPDX-License-Identifier: GPL-3.0-or-later
#include "prompts/ConsoleUiPort.h"

#include <QTextStream>

#include <cstdio>

namespace outside {

namespace {

void WriteError(const QString& text) {
    std::fputs(text.toUtf8().constData(), stderr);
    std::fflush(stderr);
}

QString AnswerText(BoxAnswer answer) {
    switch (answer) {
    case BoxAnswer::Cancel:
        return QStringLiteral("Отмена");
    case BoxAnswer::Abort:
        return QStringLiteral("Прервать");
    case BoxAnswer::No:
        return QStringLiteral("Нет");
    default:
        return QStringLiteral("ОК");
    }
}

} // namespace

ConsoleUiPort::ConsoleUiPort(bool readLines)
    : readLines_(readLines) {}

BoxAnswer ConsoleUiPort::MessageBox(const QString& text, BoxStyle style) {
    EndProgress();
    // Lines of a message box end in CR LF; a terminal wants LF alone.
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const BoxAnswer answer = mb::ClosedAnswer(style);
    if (mb::ButtonsOf(style) != mb::OkOnly)
        shown += QStringLiteral("\n(ответ без окна: ") + AnswerText(answer) + QLatin1Char(')');
    WriteError(QStringLiteral("skellion: ") + shown + QLatin1Char('\n'));
    return answer;
}

bool ConsoleUiPort::InputBox(const QString& prompt, QString& value) {
    EndProgress();
    if (!readLines_)
        return true;
    WriteError(prompt + QStringLiteral(" [") + value + QStringLiteral("]: "));
    QTextStream in(stdin);
    QString line;
    if (!in.readLineInto(&line))
        return false;
    if (!line.isEmpty())
        value = line;
    return true;
}

void ConsoleUiPort::Progress(const QString& text) {
    // Back to the line's start, the text, and the rest of an older, longer line cleared.
    WriteError(QLatin1Char('\r') + text.trimmed() + QStringLiteral("\x1b[K"));
    progressShown_ = true;
}

void ConsoleUiPort::EndProgress() {
    if (!progressShown_)
        return;
    WriteError(QStringLiteral("\r\x1b[K"));
    progressShown_ = false;
}

} // namespace outside
