// SPDX-License-Identifier: GPL-3.0-or-later
#include "program/ConsoleCommand.h"
#include "tests/support/TestMain.h"

Q_DECLARE_METATYPE(ConsoleCommand::Action)
Q_DECLARE_METATYPE(ConsoleCommand::Code)

class tst_ConsoleCommand : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parse_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<ConsoleCommand::Action>("action");
        QTest::addColumn<QString>("to");
        QTest::addColumn<ConsoleCommand::Code>("code");
        QTest::addColumn<QStringList>("files");
        using A = ConsoleCommand::Action;
        using C = ConsoleCommand::Code;
        const QString a = QStringLiteral("a.png");
        const QString b = QStringLiteral("кот.jpg");
        QTest::newRow("pictures alone are the window's")
            << QStringList{a} << A::None << QString() << C::Direct << QStringList{a};
        QTest::newRow("upload: the direct link by default")
            << QStringList{QStringLiteral("--upload"), a, b} << A::Upload << QString() << C::Direct
            << QStringList{a, b};
        QTest::newRow("upload: options before and after the files")
            << QStringList{a,
                           QStringLiteral("--upload"),
                           QStringLiteral("--to"),
                           QStringLiteral("Мой сервер"),
                           b,
                           QStringLiteral("--code"),
                           QStringLiteral("markdown")}
            << A::Upload << QStringLiteral("Мой сервер") << C::Markdown << QStringList{a, b};
        QTest::newRow("upload: options with =")
            << QStringList{QStringLiteral("--upload"), QStringLiteral("--to=x"),
                           QStringLiteral("--code=forum"), a}
            << A::Upload << QStringLiteral("x") << C::Forum << QStringList{a};
        QTest::newRow("upload: html")
            << QStringList{QStringLiteral("--upload"), QStringLiteral("--code"), QStringLiteral("html"), a}
            << A::Upload << QString() << C::Html << QStringList{a};
        QTest::newRow("upload: - reads names from stdin")
            << QStringList{QStringLiteral("--upload"), QStringLiteral("-")} << A::Upload << QString()
            << C::Direct << QStringList{QStringLiteral("-")};
        QTest::newRow("upload: names after -- may look like options")
            << QStringList{QStringLiteral("--upload"), QStringLiteral("--"), QStringLiteral("--code"),
                           QStringLiteral("-x.png")}
            << A::Upload << QString() << C::Direct
            << QStringList{QStringLiteral("--code"), QStringLiteral("-x.png")};
        QTest::newRow("list destinations") << QStringList{QStringLiteral("--list-destinations")}
                                           << A::ListDestinations << QString() << C::Direct << QStringList{};
        QTest::newRow("add an uploader")
            << QStringList{QStringLiteral("--add-uploader"), QStringLiteral("x.sxcu")} << A::AddUploader
            << QString() << C::Direct << QStringList{QStringLiteral("x.sxcu")};
        QTest::newRow("help beside a command")
            << QStringList{QStringLiteral("--upload"), QStringLiteral("--help")} << A::Print << QString()
            << C::Direct << QStringList{};
    }

    void parse() {
        QFETCH(QStringList, arguments);
        QFETCH(ConsoleCommand::Action, action);
        QFETCH(QString, to);
        QFETCH(ConsoleCommand::Code, code);
        QFETCH(QStringList, files);
        const ConsoleCommand command =
            ParseConsoleCommand(QStringList{QStringLiteral("skellion")} + arguments);
        QCOMPARE(command.Do, action);
        QCOMPARE(command.To, to);
        QCOMPARE(command.Print, code);
        QCOMPARE(command.Files, files);
    }

    void refusals_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        const QString upload = QStringLiteral("--upload");
        const QString a = QStringLiteral("a.png");
        QTest::newRow("upload without files")
            << QStringList{upload} << QStringLiteral("не названо ни одного файла для «--upload»");
        QTest::newRow("an unknown code")
            << QStringList{upload, QStringLiteral("--code"), QStringLiteral("bbcode"), a}
            << QStringLiteral("неизвестный код «bbcode»: нужен direct, forum, html или markdown");
        QTest::newRow("--to without its name") << QStringList{upload, a, QStringLiteral("--to")}
                                               << QStringLiteral("у параметра «--to» нет значения");
        QTest::newRow("--to with an empty name") << QStringList{upload, QStringLiteral("--to="), a}
                                                 << QStringLiteral("у параметра «--to» пустое имя сервера");
        QTest::newRow("--code twice")
            << QStringList{upload, QStringLiteral("--code=html"), QStringLiteral("--code=html"), a}
            << QStringLiteral("параметр «--code» дан дважды");
        QTest::newRow("an unknown option")
            << QStringList{upload, QStringLiteral("-q"), a} << QStringLiteral("неизвестный параметр «-q»");
        QTest::newRow("two commands")
            << QStringList{upload, a, QStringLiteral("--list-destinations")}
            << QStringLiteral("параметры «--list-destinations» и другой команды не сочетаются");
        QTest::newRow("--to without --upload")
            << QStringList{QStringLiteral("--to"), QStringLiteral("x"), a}
            << QStringLiteral("«--to» и «--code» бывают только с «--upload»");
        QTest::newRow("list with a file")
            << QStringList{QStringLiteral("--list-destinations"), a}
            << QStringLiteral("«--list-destinations» не принимает других параметров");
        QTest::newRow("add without a file") << QStringList{QStringLiteral("--add-uploader")}
                                            << QStringLiteral("«--add-uploader» принимает ровно один файл");
        QTest::newRow("add with two files") << QStringList{QStringLiteral("--add-uploader"),
                                                           QStringLiteral("a.sxcu"), QStringLiteral("b.sxcu")}
                                            << QStringLiteral("«--add-uploader» принимает ровно один файл");
    }

    void refusals() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        const ConsoleCommand command =
            ParseConsoleCommand(QStringList{QStringLiteral("skellion")} + arguments);
        QCOMPARE(command.Do, ConsoleCommand::Action::Refuse);
        QVERIFY2(command.Text.startsWith(QStringLiteral("skellion: ") + message + QLatin1Char('\n')),
                 qPrintable(command.Text));
        QVERIFY(command.Text.contains(QStringLiteral("skellion --upload [--to СЕРВЕР]")));
    }

    void foundBeforeAnyApplicationObject_data() {
        QTest::addColumn<QList<QByteArray>>("arguments");
        QTest::addColumn<bool>("console");
        QTest::newRow("pictures") << QList<QByteArray>{"a.png"} << false;
        QTest::newRow("upload after a picture") << QList<QByteArray>{"a.png", "--upload"} << true;
        QTest::newRow("list") << QList<QByteArray>{"--list-destinations"} << true;
        QTest::newRow("a picture named --upload") << QList<QByteArray>{"--", "--upload"} << false;
    }

    void foundBeforeAnyApplicationObject() {
        QFETCH(QList<QByteArray>, arguments);
        QFETCH(bool, console);
        QList<QByteArray> storage{"skellion"};
        storage += arguments;
        std::vector<char*> argv;
        for (QByteArray& argument : storage)
            argv.push_back(argument.data());
        QCOMPARE(IsConsoleCommand(static_cast<int>(argv.size()), argv.data()), console);
    }
};

SKELLION_TEST_MAIN(tst_ConsoleCommand)
#include "tst_ConsoleCommand.moc"
