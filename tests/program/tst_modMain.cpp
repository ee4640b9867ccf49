// SPDX-License-Identifier: GPL-3.0-or-later
#include "linkbase/CLinks.h"
#include "platform/SingleInstanceGuard.h"
#include "program/Startup.h"
#include "state/ProgramState.h"
#include "state/modMain.h"
#include "tests/platform/GuardHolder.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

using skellion::test::ScriptedUi;
using skellion::test::TestHome;
using skellion::test::WriteFile;

namespace {

const QString Id = QLatin1String(outside::ApplicationIdentifier);

QString DataFolder() {
    return TestHome::Current()->DataHome() + QStringLiteral("/Ashcombe Studios/Skellion");
}
QString TempFolder() {
    return TestHome::Current()->TempDir() + QLatin1Char('/') + Id;
}

QString FolderMessage(const QString& path) {
    return QStringLiteral("Не удалось создать каталог \"") + path +
           QStringLiteral("\". Продолжение не возможно.");
}

// Every file and folder of the temporary home, except the runtime folder where the guard lives.
QStringList HomeTree() {
    const QString home = TestHome::Current()->Path();
    QStringList tree;
    QDirIterator it(home, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!path.startsWith(TestHome::Current()->RuntimeDir()))
            tree << path.mid(home.size());
    }
    tree.sort();
    return tree;
}

} // namespace

class tst_modMain : public QObject {
    Q_OBJECT

    ProgramState state;

private Q_SLOTS:
    void init() {
        QDir(TestHome::Current()->DataHome() + QStringLiteral("/Ashcombe Studios")).removeRecursively();
        QFile::remove(TempFolder());
        QDir(TempFolder()).removeRecursively();
        state.InstanceGuard.reset();
    }
    void cleanupTestCase() { state.InstanceGuard.reset(); }

    void cacheFileName_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("name");
        QTest::newRow("http address: three tildes, one per further slash")
            << "http://i.tarnlow.example/a/b.jpg"
            << "http~~~i.tarnlow.example~a~b.jpg";
        QTest::newRow("letter case stays") << "HTTP://X/Y.JPG"
                                           << "HTTP~~~X~Y.JPG";
        QTest::newRow("query part keeps ? and =") << "http://x/p?id=5&s=t"
                                                  << "http~~~x~p?id=5&s=t";
        QTest::newRow("backslash and bar") << "a\\b|c"
                                           << "a~b~c";
        QTest::newRow("characters file systems refuse stay") << "x*\"<>"
                                                             << "x*\"<>";
        QTest::newRow("empty") << ""
                               << "";
    }
    void cacheFileName() {
        QFETCH(QString, address);
        QFETCH(QString, name);
        QCOMPARE(modMain::CacheFileName(address), name);
    }

    void cachePathsLieInTheirFolders() {
        state.PicturesFolder = QStringLiteral("/p");
        state.ThumbsFolder = QStringLiteral("/t");
        QCOMPARE(state.PictureCachePath(QStringLiteral("http://x/a")), QStringLiteral("/p/http~~~x~a"));
        QCOMPARE(state.ThumbCachePath(QStringLiteral("http://x/a")), QStringLiteral("/t/http~~~x~a"));
        QCOMPARE(state.PictureCachePath(QString()), QStringLiteral("/p"));
    }

    void isURL_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("url");
        QTest::newRow("http address") << "http://www.tarnlow.example/a.jpg" << true;
        QTest::newRow("https address") << "https://x.example" << true;
        QTest::newRow("other scheme") << "ftp://x.example/a.jpg" << true;
        QTest::newRow("scheme with + - .") << "svn+ssh.x-y:host" << true;
        QTest::newRow("file address") << "file:///home/a.jpg" << false;
        QTest::newRow("file address in capitals") << "FiLe://host/a.jpg" << false;
        QTest::newRow("drive-letter path") << "C:\\Pictures\\a.jpg" << false;
        QTest::newRow("drive letter with slash") << "c:/a.jpg" << false;
        QTest::newRow("network share") << "\\\\server\\share\\a.jpg" << false;
        QTest::newRow("local path") << "/home/user/a.jpg" << false;
        QTest::newRow("relative path with colon") << "dir/a:b" << false;
        QTest::newRow("nothing after the colon") << "http:" << false;
        QTest::newRow("scheme starting with a digit") << "1http://x" << false;
        QTest::newRow("blank in scheme") << "ht tp://x" << false;
        QTest::newRow("empty") << "" << false;
    }
    void isURL() {
        QFETCH(QString, text);
        QFETCH(bool, url);
        QCOMPARE(modMain::IsURL(text), url);
    }

    // The folders are made one after another; blocking one shows which came before it.
    void foldersAreCreatedInOrder_data() {
        QTest::addColumn<QString>("blocked");
        QTest::addColumn<int>("createdBefore");
        QTest::newRow("data folder blocked") << DataFolder() << 0;
        QTest::newRow("Thumbs blocked") << DataFolder() + QStringLiteral("/Thumbs") << 1;
        QTest::newRow("Pictures blocked") << DataFolder() + QStringLiteral("/Pictures") << 2;
        QTest::newRow("temporary folder blocked") << TempFolder() << 3;
        QTest::newRow("XML blocked") << DataFolder() + QStringLiteral("/XML") << 4;
    }
    void foldersAreCreatedInOrder() {
        QFETCH(QString, blocked);
        QFETCH(int, createdBefore);
        const QStringList order = {DataFolder(), DataFolder() + QStringLiteral("/Thumbs"),
                                   DataFolder() + QStringLiteral("/Pictures"), TempFolder(),
                                   DataFolder() + QStringLiteral("/XML")};
        QVERIFY(QDir().mkpath(QFileInfo(blocked).path()));
        WriteFile(blocked, {});

        ScriptedUi ui(state);
        QVERIFY(!modMain::InitDataLocations(state));
        QCOMPARE(ui.Texts(), QStringList{FolderMessage(blocked)});
        QCOMPARE(ui.boxes.constFirst().style, outside::BoxStyle(16));
        for (int i = 0; i < order.size(); ++i)
            QVERIFY2(QFileInfo(order.at(i)).isDir() == (i < createdBefore), qPrintable(order.at(i)));
    }

    void pathsAfterInitDataLocations() {
        ScriptedUi ui(state);
        QVERIFY(modMain::InitDataLocations(state));
        QVERIFY(ui.boxes.isEmpty());
        QCOMPARE(state.DataFolder, DataFolder());
        QCOMPARE(state.TempFolder, TempFolder());
        QCOMPARE(state.LinksFileName, QStringLiteral("Links.XML"));
        QCOMPARE(state.LinksXmlPath, DataFolder() + QStringLiteral("/XML/Links.XML"));
        QCOMPARE(QFileInfo(TempFolder()).permissions() & 0x0077, 0);
    }

    // A file stands where the folder, or a folder above it, should be.
    void folderBlockedByAFileFails_data() {
        QTest::addColumn<bool>("temporary"); // the private temporary folder, else a data folder
        QTest::addColumn<QString>("file");   // below the home
        QTest::addColumn<QString>("folder");
        QTest::newRow("data folder: a file in its place") << false << "/blocked"
                                                          << "/blocked";
        QTest::newRow("data folder: a file in its parent's place") << false << "/blocked"
                                                                   << "/blocked/inner";
        QTest::newRow("temporary folder: a file in its place") << true << "/blocked"
                                                               << "/blocked";
        QTest::newRow("temporary folder: a file in its parent's place") << true << "/blocked"
                                                                        << "/blocked/inner/own";
    }
    void folderBlockedByAFileFails() {
        QFETCH(bool, temporary);
        QFETCH(QString, file);
        QFETCH(QString, folder);
        const QString home = TestHome::Current()->Path();
        QVERIFY(WriteFile(home + file, "in the way"));
        const QString path = home + folder;

        const outside::Result made =
            temporary ? modMain::EnsurePrivateFolder(path) : modMain::EnsureFolder(path);
        QFile::remove(home + file);
        QVERIFY(!made);
        QCOMPARE(made.Text(), FolderMessage(path));
        QCOMPARE(made.Detail(), QString());
    }

    void privateFolderRefusesWhatIsNotTheUsersOwn_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("symlink to a folder of the user") << "symlink";
        QTest::newRow("dangling symlink") << "dangling";
        QTest::newRow("folder of another user") << "foreign";
    }
    void privateFolderRefusesWhatIsNotTheUsersOwn() {
        QFETCH(QString, kind);
        const QString elsewhere = TestHome::Current()->Path() + QStringLiteral("/elsewhere");
        QDir().mkpath(elsewhere);
        if (kind == QLatin1String("symlink")) {
            QVERIFY(QFile::link(elsewhere, TempFolder()));
        } else if (kind == QLatin1String("dangling")) {
            QVERIFY(QFile::link(elsewhere + QStringLiteral("/none"), TempFolder()));
        } else {
            if (::geteuid() != 0)
                QSKIP("a folder of another user can only be made by root");
            QVERIFY(QDir().mkdir(TempFolder()));
            QCOMPARE(::chown(QFile::encodeName(TempFolder()).constData(), 65534, 65534), 0);
        }

        const outside::Result made = modMain::EnsurePrivateFolder(TempFolder());
        QVERIFY(!made);
        QCOMPARE(made.Text(), FolderMessage(TempFolder()));
        QVERIFY(!QFileInfo::exists(elsewhere + QStringLiteral("/none")));
        QFile::remove(TempFolder());
        QDir().rmdir(TempFolder());
    }

    void privateFolderOfTheUserIsClosedToOthers() {
        QVERIFY(QDir().mkpath(TempFolder()));
        QVERIFY(QFile::setPermissions(TempFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                        QFile::ReadOther | QFile::ExeOther));
        ScriptedUi ui(state);
        QCOMPARE(modMain::EnsurePrivateFolder(TempFolder()).Text(), QString());
        QVERIFY(ui.boxes.isEmpty());
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(TempFolder()).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, 0700u);
    }

    void firstStartOnACleanAccountGivesAnEmptyBase() {
        ScriptedUi ui(state);
        QVERIFY(modMain::Main(state));
        QVERIFY(ui.boxes.isEmpty());
        QVERIFY(state.BaseLinks);
        QCOMPARE(state.BaseLinks->Count(), 0);
        QVERIFY(!QFileInfo::exists(state.LinksXmlPath));
        QVERIFY(state.HttpProxy);
        QCOMPARE(state.RequestTimeout, 180000);
    }

    void unreadableLinksFileEndsTheStartAndStaysUntouched() {
        QVERIFY(QDir().mkpath(DataFolder() + QStringLiteral("/XML")));
        const QString links = DataFolder() + QStringLiteral("/XML/Links.XML");
        const QByteArray broken = "<links><link>";
        WriteFile(links, broken);

        ScriptedUi ui(state);
        QVERIFY(!modMain::Main(state));
        QCOMPARE(ui.boxes.size(), 1);
        QFile file(links);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), broken);
    }

    // What an interrupted write left in the folders of the program goes at the next start; names that
    // only look alike stay.
    void leftoversOfAnInterruptedWriteGoAtStart() {
        const QString xml = DataFolder() + QStringLiteral("/XML/");
        const QString thumbs = DataFolder() + QStringLiteral("/Thumbs/");
        QVERIFY(QDir().mkpath(xml) && QDir().mkpath(thumbs) && QDir().mkpath(TempFolder()));
        const QStringList leftovers = {xml + QStringLiteral(".Links.XML.a1B2c3.tmp"),
                                       thumbs + QStringLiteral(".http~~~x~a.jpg.Zz09Ab.tmp"),
                                       TempFolder() + QStringLiteral("/.Upload.XML.000000.tmp")};
        const QStringList alike = {xml + QStringLiteral(".Links.XML.a1B2c3.tmp.keep"),
                                   xml + QStringLiteral("Links.XML.a1B2c3.tmp"),
                                   xml + QStringLiteral(".Links.XML.a1B2c.tmp"),
                                   thumbs + QStringLiteral(".http~~~x~a.jpg.Zz-9Ab.tmp")};
        for (const QString& path : leftovers + alike)
            QVERIFY(WriteFile(path, "bytes"));

        ScriptedUi ui(state);
        QVERIFY(modMain::Main(state));
        QVERIFY(ui.boxes.isEmpty());
        for (const QString& path : leftovers)
            QVERIFY2(!QFileInfo::exists(path), qPrintable(path));
        for (const QString& path : alike)
            QVERIFY2(QFileInfo::exists(path), qPrintable(path));
    }

    // Beside a copy with a window the second ends silently, that window shown; beside a windowless upload
    // nothing can show, and the person is told.
    void secondCopyEndsAndLeavesNothingBehind_data() {
        QTest::addColumn<bool>("windowless");
        QTest::newRow("beside a window: silently") << false;
        QTest::newRow("beside a windowless upload: told") << true;
    }
    void secondCopyEndsAndLeavesNothingBehind() {
        QFETCH(bool, windowless);
        GuardHolder first;
        QVERIFY(first.Start(windowless ? QStringList{QStringLiteral("--windowless")} : QStringList()));
        // Not even a leftover of the first copy's writes goes: it may be one in progress.
        QVERIFY(QDir().mkpath(DataFolder() + QStringLiteral("/XML")));
        QVERIFY(WriteFile(DataFolder() + QStringLiteral("/XML/.Links.XML.a1B2c3.tmp"), "in progress"));
        const QStringList before = HomeTree();

        ScriptedUi ui(state);
        QVERIFY(!modMain::Main(state));
        QCOMPARE(HomeTree(), before);
        QCOMPARE(state.InstanceGuard->HolderHasNoWindow(), windowless);
        if (!windowless) {
            QVERIFY(ui.boxes.isEmpty());
            QVERIFY(first.WaitForLine("activated"));
            QVERIFY(first.Stop());
            return;
        }
        QCOMPARE(ui.Texts(), QStringList{QStringLiteral("Сейчас из командной строки идёт загрузка картинок "
                                                        "(skellion --upload). Окно Skellion можно будет "
                                                        "открыть, когда она закончится.")});
        QCOMPARE(ui.boxes[0].style, outside::mb::OkOnly | outside::mb::Information);
        QVERIFY(first.Stop());
        QVERIFY(!first.Unread().contains("activated"));
    }
};

SKELLION_TEST_MAIN(tst_modMain)
#include "tst_modMain.moc"
