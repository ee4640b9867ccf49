// SPDX-License-Identifier: GPL-3.0-or-later
#include "program/Startup.h"
#include "program/modUpgrade.h"
#include "state/ProgramState.h"
#include "state/modMain.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using skellion::test::PutFile;
using skellion::test::ReadFile;
using skellion::test::ScriptedUi;
using skellion::test::TestHome;

namespace {

const QString Question = QStringLiteral(
    "В этой версии программы файлы данных хранятся не в каталоге программы, а в Application Data. Перенести "
    "данные на новое место? Если Вы откажитесь от этого, то программа будет запущена с пустой базой, а "
    "старые "
    "данные останутся в каталоге программы.");

QString Program() {
    return TestHome::Current()->Path() + QStringLiteral("/program");
}
QString Old(const QString& name) {
    return Program() + QLatin1Char('/') + name;
}
QString Data(const QString& name) {
    return TestHome::Current()->DataHome() + QStringLiteral("/Ashcombe Studios/Skellion/") + name;
}

// An old installation: a base, two thumbnails and a picture beside the program.
void PutOldData() {
    PutFile(Old(QStringLiteral("XML/Links.XML")), "<links/>");
    PutFile(Old(QStringLiteral("Thumbs/a.jpg")), "thumb a");
    PutFile(Old(QStringLiteral("Thumbs/b.jpg")), "thumb b");
    PutFile(Old(QStringLiteral("Pictures/a.jpg")), "picture a");
}

QString MoveFailed(const QString& source, const QString& target) {
    return QStringLiteral("Не удалось переместить файлы из каталога \"") + source +
           QStringLiteral("\" в каталог \"") + target +
           QStringLiteral("\". Работа программы будет завершена. Рекомендуется попытаться перенести файлы "
                          "самостоятельно или обратиться за помощью к разработчику.");
}

} // namespace

class tst_modUpgrade : public QObject {
    Q_OBJECT

    ProgramState state;

private Q_SLOTS:
    void initTestCase() { state.ProgramFolder = Program(); }

    void init() {
        QDir(Program()).removeRecursively();
        QDir(TestHome::Current()->DataHome() + QStringLiteral("/Ashcombe Studios")).removeRecursively();
    }

    void noQuestionWhenTheUserBaseExists() {
        PutOldData();
        PutFile(Data(QStringLiteral("XML/Links.XML")), "<mine/>");
        ScriptedUi ui(state);
        QVERIFY(modMain::InitDataLocations(state));
        QVERIFY(ui.boxes.isEmpty());
        QCOMPARE(ReadFile(Old(QStringLiteral("XML/Links.XML"))), QByteArray("<links/>"));
        QCOMPARE(ReadFile(Data(QStringLiteral("XML/Links.XML"))), QByteArray("<mine/>"));
    }

    void noQuestionWithoutOldXmlFiles_data() {
        QTest::addColumn<QString>("xml");
        QTest::newRow("old XML folder missing") << "missing";
        QTest::newRow("old XML folder empty") << "empty";
        QTest::newRow("old XML folder holds only a folder") << "subfolder";
    }
    void noQuestionWithoutOldXmlFiles() {
        QFETCH(QString, xml);
        PutFile(Old(QStringLiteral("Thumbs/a.jpg")), "thumb a");
        if (xml != QLatin1String("missing"))
            QDir().mkpath(Old(QStringLiteral("XML")));
        if (xml == QLatin1String("subfolder"))
            PutFile(Old(QStringLiteral("XML/inner/Links.XML")), "<links/>");

        ScriptedUi ui(state);
        QVERIFY(modMain::InitDataLocations(state));
        QVERIFY(ui.boxes.isEmpty());
        QCOMPARE(ReadFile(Old(QStringLiteral("Thumbs/a.jpg"))), QByteArray("thumb a"));
        QVERIFY(!QFileInfo::exists(Data(QStringLiteral("Thumbs/a.jpg"))));
    }

    void answeringNoStartsEmptyAndAsksAgainNextTime() {
        PutOldData();
        ScriptedUi ui(state);
        ui.answers = {outside::mb::No, outside::mb::No};
        QVERIFY(modMain::InitDataLocations(state));
        QCOMPARE(ui.Texts(), QStringList{Question});
        QCOMPARE(ui.boxes.constFirst().style, outside::BoxStyle(36));
        QVERIFY(!QFileInfo::exists(state.LinksXmlPath));
        QCOMPARE(ReadFile(Old(QStringLiteral("Thumbs/b.jpg"))), QByteArray("thumb b"));

        QVERIFY(modMain::InitDataLocations(state));
        QCOMPARE(ui.Texts(), (QStringList{Question, Question}));
    }

    void answeringYesMovesEveryFile() {
        PutOldData();
        PutFile(Old(QStringLiteral("Pictures/.hidden.jpg")), "hidden");
        PutFile(Old(QStringLiteral("Pictures/readonly.jpg")), "read-only");
        QFile::setPermissions(Old(QStringLiteral("Pictures/readonly.jpg")), QFile::ReadOwner);
        PutFile(Old(QStringLiteral("Thumbs/sub/kept.jpg")), "not moved");
        PutFile(Data(QStringLiteral("Pictures/a.jpg")), "replaced");

        ScriptedUi ui(state);
        ui.answers = {outside::mb::Yes};
        QVERIFY(modMain::InitDataLocations(state));
        QCOMPARE(ui.Texts(), QStringList{Question});

        QCOMPARE(ReadFile(Data(QStringLiteral("XML/Links.XML"))), QByteArray("<links/>"));
        QCOMPARE(ReadFile(Data(QStringLiteral("Thumbs/a.jpg"))), QByteArray("thumb a"));
        QCOMPARE(ReadFile(Data(QStringLiteral("Thumbs/b.jpg"))), QByteArray("thumb b"));
        QCOMPARE(ReadFile(Data(QStringLiteral("Pictures/a.jpg"))), QByteArray("picture a"));
        QCOMPARE(ReadFile(Data(QStringLiteral("Pictures/.hidden.jpg"))), QByteArray("hidden"));
        QCOMPARE(ReadFile(Data(QStringLiteral("Pictures/readonly.jpg"))), QByteArray("read-only"));
        QVERIFY(!QFileInfo::exists(Old(QStringLiteral("XML"))));
        QVERIFY(!QFileInfo::exists(Old(QStringLiteral("Pictures"))));
        // A folder that still holds a subfolder stays, with only that subfolder in it.
        QCOMPARE(QDir(Old(QStringLiteral("Thumbs"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("sub")});
        QVERIFY(!QFileInfo::exists(Data(QStringLiteral("Thumbs/sub"))));

        QVERIFY(modMain::InitDataLocations(state));
        QCOMPARE(ui.boxes.size(), 1);
    }

    void moveThatCannotCopyAFileFails_data() {
        QTest::addColumn<QString>("obstacle");
        QTest::newRow("a folder where a file goes") << "folder";
        QTest::newRow("no target folder") << "no target";
        QTest::newRow("a file where the target folder goes") << "file";
    }
    void moveThatCannotCopyAFileFails() {
        QFETCH(QString, obstacle);
        const QString source = Old(QStringLiteral("Thumbs"));
        const QString target = Data(QStringLiteral("Thumbs"));
        PutFile(Old(QStringLiteral("Thumbs/a.jpg")), "thumb a");
        if (obstacle == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(target + QStringLiteral("/a.jpg")));
        else if (obstacle == QLatin1String("file"))
            PutFile(target, "in the way");

        const outside::Result moved = modUpgrade::MoveFolderFiles(source, target, modMain::CacheFileMode);
        QVERIFY(!moved);
        QCOMPARE(moved.Text(), MoveFailed(source, target));
        QCOMPARE(moved.Detail(), QString());
        QCOMPARE(ReadFile(Old(QStringLiteral("Thumbs/a.jpg"))), QByteArray("thumb a"));
    }

    void failedCopyInTheThumbsPairEndsTheStart() {
        PutOldData();
        // A folder where a thumbnail should go cannot be replaced, not even by root.
        QVERIFY(QDir().mkpath(Data(QStringLiteral("Thumbs/b.jpg"))));

        ScriptedUi ui(state);
        ui.answers = {outside::mb::Yes};
        QVERIFY(!modMain::InitDataLocations(state));
        QCOMPARE(ui.Texts(),
                 (QStringList{Question, MoveFailed(Old(QStringLiteral("Thumbs")), state.ThumbsFolder)}));
        QCOMPARE(ui.boxes.constLast().style, outside::BoxStyle(16));

        QVERIFY(!QFileInfo::exists(Old(QStringLiteral("XML"))));
        QCOMPARE(ReadFile(Data(QStringLiteral("XML/Links.XML"))), QByteArray("<links/>"));
        QCOMPARE(ReadFile(Data(QStringLiteral("Thumbs/a.jpg"))), QByteArray("thumb a"));
        QCOMPARE(ReadFile(Old(QStringLiteral("Thumbs/a.jpg"))), QByteArray("thumb a"));
        QCOMPARE(ReadFile(Old(QStringLiteral("Thumbs/b.jpg"))), QByteArray("thumb b"));
        QCOMPARE(ReadFile(Old(QStringLiteral("Pictures/a.jpg"))), QByteArray("picture a"));
        QVERIFY(!QFileInfo::exists(Data(QStringLiteral("Pictures/a.jpg"))));

        QVERIFY(modMain::InitDataLocations(state));
        QCOMPARE(ui.boxes.size(), 2);
    }
};

SKELLION_TEST_MAIN(tst_modUpgrade)
#include "tst_modUpgrade.moc"
