// SPDX-License-Identifier: GPL-3.0-or-later
#include "program/CommandLine.h"
#include "tests/support/TestMain.h"

Q_DECLARE_METATYPE(CommandLine::Action)

class tst_CommandLine : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parse_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<CommandLine::Action>("action");
        QTest::addColumn<QStringList>("pictures");
        using A = CommandLine::Action;
        QTest::newRow("nothing") << QStringList{} << A::Run << QStringList{};
        QTest::newRow("pictures, kept as given")
            << QStringList{QStringLiteral("/tmp/кот.jpg"), QStringLiteral("рядом.png"),
                           QStringLiteral("нет такого")}
            << A::Run
            << QStringList{QStringLiteral("/tmp/кот.jpg"), QStringLiteral("рядом.png"),
                           QStringLiteral("нет такого")};
        QTest::newRow("names after -- may start with -")
            << QStringList{QStringLiteral("a.png"), QStringLiteral("--"), QStringLiteral("-b.png"),
                           QStringLiteral("--help")}
            << A::Run
            << QStringList{QStringLiteral("a.png"), QStringLiteral("-b.png"), QStringLiteral("--help")};
        QTest::newRow("a lone - is a name")
            << QStringList{QStringLiteral("-")} << A::Run << QStringList{QStringLiteral("-")};
        QTest::newRow("-h") << QStringList{QStringLiteral("-h")} << A::ShowHelp << QStringList{};
        QTest::newRow("--help after a picture")
            << QStringList{QStringLiteral("a.png"), QStringLiteral("--help")} << A::ShowHelp << QStringList{};
        QTest::newRow("--version") << QStringList{QStringLiteral("--version")} << A::ShowVersion
                                   << QStringList{};
        QTest::newRow("unknown short option")
            << QStringList{QStringLiteral("-x")} << A::Refuse << QStringList{};
        QTest::newRow("unknown long option after a picture")
            << QStringList{QStringLiteral("a.png"), QStringLiteral("--upload")} << A::Refuse << QStringList{};
        QTest::newRow("an option with a value")
            << QStringList{QStringLiteral("--help=all")} << A::Refuse << QStringList{};
    }

    void parse() {
        QFETCH(QStringList, arguments);
        QFETCH(CommandLine::Action, action);
        QFETCH(QStringList, pictures);
        const CommandLine line = ParseCommandLine(QStringList{QStringLiteral("skellion")} + arguments);
        QCOMPARE(line.Do, action);
        QCOMPARE(line.Pictures, pictures);
        if (action == CommandLine::Action::Run)
            QVERIFY(line.Text.isEmpty());
        if (action == CommandLine::Action::ShowHelp || action == CommandLine::Action::Refuse)
            QVERIFY(line.Text.contains(QStringLiteral("Использование: skellion [КАРТИНКА…]")));
    }

    void capture_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("capture");
        QTest::addColumn<QStringList>("pictures");
        QTest::newRow("alone") << QStringList{QStringLiteral("--capture")} << true << QStringList{};
        QTest::newRow("beside pictures") << QStringList{QStringLiteral("a.png"), QStringLiteral("--capture")}
                                         << true << QStringList{QStringLiteral("a.png")};
        QTest::newRow("after -- a name") << QStringList{QStringLiteral("--"), QStringLiteral("--capture")}
                                         << false << QStringList{QStringLiteral("--capture")};
        QTest::newRow("none") << QStringList{QStringLiteral("a.png")} << false
                              << QStringList{QStringLiteral("a.png")};
    }
    void capture() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, capture);
        QFETCH(QStringList, pictures);
        const CommandLine line = ParseCommandLine(QStringList{QStringLiteral("skellion")} + arguments);
        QCOMPARE(line.Do, CommandLine::Action::Run);
        QCOMPARE(line.Capture, capture);
        QCOMPARE(line.Pictures, pictures);
    }

    void helpTellsOfUploaderFiles() {
        const CommandLine line = ParseCommandLine({QStringLiteral("skellion"), QStringLiteral("--help")});
        // Above the windowless commands: what a start with names does, a custom uploader file among them.
        const QString window = line.Text.section(QStringLiteral("Без окна:"), 0, 0);
        QVERIFY2(window.contains(QStringLiteral(".sxcu")), qPrintable(window));
        QVERIFY2(!window.contains(QStringLiteral("загруженные на Tarnlow.")), qPrintable(window));
    }

    void toolkitOptionsAreSetAside_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("toolkit");
        QTest::addColumn<QStringList>("pictures");
        QTest::newRow("-platform with its value")
            << QStringList{QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("a.png")}
            << QStringList{QStringLiteral("-platform"), QStringLiteral("offscreen")}
            << QStringList{QStringLiteral("a.png")};
        QTest::newRow("two dashes, a flag, a value after =")
            << QStringList{QStringLiteral("--style"), QStringLiteral("fusion"), QStringLiteral("-reverse"),
                           QStringLiteral("-stylesheet=a.qss")}
            << QStringList{QStringLiteral("--style"), QStringLiteral("fusion"), QStringLiteral("-reverse"),
                           QStringLiteral("-stylesheet=a.qss")}
            << QStringList{};
        QTest::newRow("after -- a toolkit option is a picture")
            << QStringList{QStringLiteral("--"), QStringLiteral("-platform"), QStringLiteral("x")}
            << QStringList{} << QStringList{QStringLiteral("-platform"), QStringLiteral("x")};
    }

    void toolkitOptionsAreSetAside() {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, toolkit);
        QFETCH(QStringList, pictures);
        const CommandLine line = ParseCommandLine(QStringList{QStringLiteral("skellion")} + arguments);
        QCOMPARE(line.Do, CommandLine::Action::Run);
        QCOMPARE(line.ToolkitOptions, toolkit);
        QCOMPARE(line.Pictures, pictures);
    }

    void toolkitOptionWithoutItsValueIsRefused() {
        const CommandLine line = ParseCommandLine({QStringLiteral("skellion"), QStringLiteral("-platform")});
        QCOMPARE(line.Do, CommandLine::Action::Refuse);
        QVERIFY(line.Text.startsWith(QStringLiteral("skellion: параметру «-platform» нужно значение\n")));
    }

    void debugTurnsOnTheDebugLines() {
        QVERIFY(!ParseCommandLine({QStringLiteral("skellion"), QStringLiteral("a.png")}).Debug);
        const CommandLine line = ParseCommandLine(
            {QStringLiteral("skellion"), QStringLiteral("a.png"), QStringLiteral("--debug")});
        QCOMPARE(line.Do, CommandLine::Action::Run);
        QVERIFY(line.Debug);
        QCOMPARE(line.Pictures, QStringList{QStringLiteral("a.png")});
    }

    void argumentsOfMain() {
        const char* argv[] = {"skellion", "/tmp/кот.png", "--debug"};
        QCOMPARE(ArgumentsOf(3, argv),
                 (QStringList{QStringLiteral("skellion"), QStringLiteral("/tmp/кот.png"),
                              QStringLiteral("--debug")}));
    }

    void refusalNamesTheOption() {
        const CommandLine line =
            ParseCommandLine({QStringLiteral("skellion"), QStringLiteral("--upload"), QStringLiteral("-y")});
        QVERIFY(line.Text.startsWith(QStringLiteral("skellion: неизвестный параметр «--upload»\n")));
    }

    void versionIsTheProgramsOwn() {
        const CommandLine line = ParseCommandLine({QStringLiteral("skellion"), QStringLiteral("--version")});
        QCOMPARE(line.Text, QStringLiteral("Skellion " SKELLION_VERSION "\n"));
    }
};

SKELLION_TEST_MAIN(tst_CommandLine)
#include "tst_CommandLine.moc"
