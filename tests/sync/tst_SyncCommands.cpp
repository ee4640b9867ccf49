// SPDX-License-Identifier: GPL-3.0-or-later
#include "sync/SyncCommands.h"

#include "files/FileServices.h"
#include "linkbase/CLinks.h"
#include "linkbase/modXML.h"
#include "platform/Application.h"
#include "program/Startup.h"
#include "program/modUpgrade.h"
#include "prompts/UiPort.h"
#include "state/ProgramState.h"
#include "state/modMain.h"
#include "tests/support/FullDisk.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestMain.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>

#include <memory>

#include <unistd.h>

using skellion::test::PutFile;
using skellion::test::ReadFile;
using skellion::test::ScriptedUi;
using Files = QMap<QString, QByteArray>;

namespace {

// Pairs of label and pattern separated by "|". The import test and cancelledDialog compare the
// dialogs' filter with this exact text, so a change of wording or order in the commands has to be
// made here too.
const QString SyncFilter = QStringLiteral("Файлы синхронизации (*.Sync)|*.Sync|Все файлы|*.*");
// Stands in place of Counts when an import brings neither a link nor a cache file; Counts(0, 0, 0)
// is not an expected text.
const QString NothingAdded = QStringLiteral("Ни чего не добавилось.");

QString S(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// The text after a merge: links that were new to the base, then pictures and thumbnails copied,
// with CR LF between the lines. A copied file counts even when it replaces an older one, so a base
// that knows every link still gives Counts(0, 2, 2).
QString Counts(int links, int pictures, int thumbnails) {
    return QStringLiteral("Добавилось ссылок:         %1.\r\nДобавилось картинок:       %2.\r\n"
                          "Добавилось предпросмотров: %3.")
        .arg(links)
        .arg(pictures)
        .arg(thumbnails);
}

// SyncCheck and SyncImport are both expected to show this same text for a file that fails the
// check, whether it is missing, empty, cut short or followed by extra bytes.
QString CannotOpen(const QString& path) {
    return QStringLiteral("Не удаётся открыть файл синхронизации \"") + path +
           QStringLiteral("\" либо он повреждён.");
}

// The question comes once the check has passed and before anything is unpacked, so in the import
// tests it is the first box and the outcome is the second.
QString ImportQuestion(const QString& path) {
    return QStringLiteral("Файл синхронизации \"") + path +
           QStringLiteral(
               "\" не содержит ошибок. Импортировать его? Обратите внимание, что старые картинки и "
               "предпросмотры будут заменены при совпадении адресов.");
}

// Maps file names to contents for one folder, without its subfolders. A folder that does not exist
// gives an empty map just as an empty one does, so a test that needs the folder to be there has to
// ask for that separately.
Files FolderFiles(const QString& folder) {
    Files files;
    // Hidden and system entries are included so that a leftover dot file or broken link makes a
    // comparison with Files{} fail.
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& info : entries)
        files.insert(info.fileName(), ReadFile(info.filePath()));
    return files;
}

// The byte order is fixed whatever the machine's own is: Le32(3) gives 03 00 00 00.
QByteArray Le32(qint32 value) {
    char bytes[4];
    qToLittleEndian(value, bytes);
    return QByteArray(bytes, 4);
}

// One entry of a sync file, put together by hand for the files an export never writes.
QByteArray SyncEntry(qint32 kind, const QString& name, const QByteArray& data) {
    // The name's length is counted in UTF-16 units, not bytes, while the data's length is in
    // bytes. SyncEntry(2, "t.jpg", "thumb") therefore takes 4 + 4 + 10 + 4 + 5 = 27 bytes, with 5
    // in both length fields.
    QByteArray bytes = Le32(kind) + Le32(qint32(name.size()));
    // Each UTF-16 unit goes out low byte first, in line with the integers.
    for (const QChar c : name)
        bytes += char(c.unicode() & 0xFF) + QByteArray(1, char(c.unicode() >> 8));
    return bytes + Le32(qint32(data.size())) + data;
}

// Application identifier, number of entries, then the entries with nothing between them. Since the
// count and the lengths fix where the file ends, bytes added after the result make it unsound,
// which importOfUnsoundFile relies on.
QByteArray SyncFile(const QList<QByteArray>& entries) {
    QByteArray bytes = QByteArray(outside::ApplicationIdentifier) + Le32(qint32(entries.size()));
    for (const QByteArray& entry : entries)
        bytes += entry;
    return bytes;
}

// The fields of a base entry that these tests set, named as in Links.XML. SetBase turns a Link
// into CLinks entries.
struct Link {
    QString image_link;
    QString image_name;
    QString thumb_link; // empty: the thumbnail's address is the picture's
};

// A and C have a thumbnail address of their own and B has none, so B's thumbnail is cached under
// its picture address. The expected counts and address lists below depend on these differences and
// on the order A, B, C.
const Link A{S("http://i.example/a.jpg"), S("a.jpg"), S("http://t.example/a.jpg")};
const Link B{S("http://i.example/b.jpg"), S("b.jpg"), {}};
const Link C{S("http://i.example/c.jpg"), S("c.jpg"), S("http://t.example/c.jpg")};

} // namespace

// The macro has to stand at global scope, which is why the unnamed namespace is closed before it
// and opened again after it. It lets links travel through the data columns of import_data.
Q_DECLARE_METATYPE(Link)

namespace {

// One installation: its own data and temporary folders under root, made the current ones by Enter.
class Home {
public:
    // Only remembers the folder; nothing is created or switched before Enter.
    explicit Home(const QString& root)
        : root_(root) {}

    bool Enter(ProgramState& state) const {
        QDir().mkpath(root_ + QStringLiteral("/data"));
        QDir().mkpath(root_ + QStringLiteral("/tmp"));
        qputenv("XDG_DATA_HOME", QFile::encodeName(root_ + QStringLiteral("/data")));
        qputenv("TMPDIR", QFile::encodeName(root_ + QStringLiteral("/tmp")));
        if (!modMain::InitDataLocations(state))
            return false;
        state.BaseLinks = skellion::test::LoadBase(state.LinksXmlPath);
        return state.BaseLinks != nullptr;
    }

    // Writes Links.XML with these entries and loads it as the base.
    static bool SetBase(ProgramState& state, const QList<Link>& links) {
        state.BaseLinks = std::make_shared<CLinks>();
        for (qsizetype i = 0; i < links.size(); ++i) {
            const QString key = QStringLiteral("history(%1).").arg(i);
            state.BaseLinks->AddEntry(key + QStringLiteral("image_link"), links[i].image_link);
            state.BaseLinks->AddEntry(key + QStringLiteral("image_name"), links[i].image_name);
            if (!links[i].thumb_link.isEmpty())
                state.BaseLinks->AddEntry(key + QStringLiteral("thumb_link"), links[i].thumb_link);
        }
        return modXML::SaveLinks(state).Ok();
    }

private:
    QString root_;
};

// Keeps the order of the list, so comparing the result checks both which links were merged and
// where they were put.
QStringList ImageLinks(const CLinks& links) {
    QStringList addresses;
    for (qint32 i = 0; i < links.Count(); ++i)
        addresses << links.Item(i)->image_link;
    return addresses;
}

// The main window as the import sees it; it refills its list whenever the base tells that entries or
// cache files came.
struct Window : SyncCommands::SyncCommandsWindow {
    explicit Window(ProgramState& state) {
        QObject::connect(&state.Events(), &BaseEvents::entriesAdded, &listener, [this] { ++refreshes; });
        QObject::connect(&state.Events(), &BaseEvents::cacheFilesAdded, &listener, [this] { ++refreshes; });
    }
    QObject listener;
    int refreshes = 0;
    int focuses = 0;
    int busyDepth = 0; // how deep the hourglass is
    void FocusPictureList() override { ++focuses; }
    void ShowBusy(bool busy) override { busyDepth += busy ? 1 : -1; }
};

// What the person sees during a command, with the hourglass at each box.
struct Person : ScriptedUi {
    QList<int> busyAtBox;
    const Window* window = nullptr; // the window whose hourglass counts
    explicit Person(ProgramState& state)
        : ScriptedUi(state) {
        onBox = [this](const Box&) { busyAtBox << (window ? window->busyDepth : 0); };
    }
};

} // namespace

class tst_SyncCommands : public QObject {
    Q_OBJECT

    ProgramState state;

private:
    // Holds the homes and sync files of the run and removes them when it is destroyed. It is made
    // in initTestCase, so Path must not be called earlier.
    std::unique_ptr<QTemporaryDir> dir_;
    QString fullSync_; // exported from a home that knows A, B and C with some of their files
    QString bareSync_; // the same links without any cache file

    QString Path(const QString& name) const { return dir_->filePath(name); }

    // A new, empty home, made current.
    bool EnterNewHome(const QString& name) { return Home(Path(name)).Enter(state); }

    void Export(const QString& target) {
        Person person(state);
        person.fileNames << target;
        SyncCommands::SyncExport(state);
        QCOMPARE(person.Texts(),
                 QStringList{QStringLiteral("Экспорт успешно выполнен в файл синхронизации \"") + target +
                             QStringLiteral("\".")});
        QCOMPARE(person.boxes[0].style, outside::mb::Information);
        QCOMPARE(person.busyAtBox, QList<int>{0});
    }

private Q_SLOTS:
    void initTestCase() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        state.ProgramFolder = Path(QStringLiteral("program"));
        QVERIFY(QDir().mkpath(state.ProgramFolder));

        QVERIFY(EnterNewHome(QStringLiteral("bare")));
        QVERIFY(Home::SetBase(state, {A, B, C}));
        bareSync_ = Path(QStringLiteral("bare.Sync"));
        Export(bareSync_);

        QVERIFY(EnterNewHome(QStringLiteral("source")));
        QVERIFY(Home::SetBase(state, {A, B, C}));
        QVERIFY(PutFile(state.PictureCachePath(A.image_link), "new picture a"));
        QVERIFY(PutFile(state.PictureCachePath(B.image_link), "new picture b"));
        QVERIFY(PutFile(state.ThumbCachePath(A.thumb_link), "new thumb a"));
        QVERIFY(PutFile(state.ThumbCachePath(C.thumb_link), "new thumb c"));
        QVERIFY(PutFile(state.PictureCachePath(S("http://i.example/nobody.jpg")), "a file of no entry"));
        fullSync_ = Path(QStringLiteral("Links full.Sync"));
        Export(fullSync_);
    }

    // "known" is the base before the import and "addresses" the base after it: known links keep
    // their places and new ones follow in the order of the sync file.
    void import_data() {
        QTest::addColumn<QString>("sync");
        QTest::addColumn<QList<Link>>("known");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("addresses");
        QTest::addColumn<int>("refreshes");

        // A is known, so only B and C count as new links. The pictures of A and B and the
        // thumbnails of A and C are copied, which gives 2, 2, 2 although A's picture existed
        // before.
        QTest::newRow("new links, a known link, its picture replaced")
            << QStringLiteral("full") << QList<Link>{A} << QStringList{Counts(2, 2, 2)}
            << QStringList{A.image_link, B.image_link, C.image_link} << 1;
        QTest::newRow("into an empty base")
            << QStringLiteral("full") << QList<Link>{} << QStringList{Counts(3, 2, 2)}
            << QStringList{A.image_link, B.image_link, C.image_link} << 1;
        // The base's own order C, A, B survives. No link is added, yet the window is refreshed
        // because the cached files may look different now.
        QTest::newRow("every link known, files copied again")
            << QStringLiteral("full") << QList<Link>{C, A, B} << QStringList{Counts(0, 2, 2)}
            << QStringList{C.image_link, A.image_link, B.image_link} << 1;
        QTest::newRow("links only, all new")
            << QStringLiteral("bare") << QList<Link>{} << QStringList{Counts(3, 0, 0)}
            << QStringList{A.image_link, B.image_link, C.image_link} << 1;
        // Neither links nor files come in, so the text changes and the refresh is left out.
        QTest::newRow("links only, all known")
            << QStringLiteral("bare") << QList<Link>{A, B, C} << QStringList{NothingAdded}
            << QStringList{A.image_link, B.image_link, C.image_link} << 0;
    }

    void import() {
        QFETCH(QString, sync);
        QFETCH(QList<Link>, known);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, addresses);
        QFETCH(int, refreshes);
        const QString syncPath = sync == QLatin1String("full") ? fullSync_ : bareSync_;

        QVERIFY(EnterNewHome(QString::fromLatin1(QTest::currentDataTag())));
        QVERIFY(Home::SetBase(state, known));
        const QByteArray xmlBefore = ReadFile(state.LinksXmlPath);
        QVERIFY(PutFile(state.PictureCachePath(A.image_link), "old picture a"));
        QVERIFY(PutFile(state.ThumbCachePath(B.image_link), "old thumb b"));
        QVERIFY(PutFile(state.PictureCachePath(C.image_link), "old picture c"));

        Person person(state);
        person.fileNames << syncPath;
        person.answers << outside::mb::Ok;
        Window window(state);
        person.window = &window;
        int refreshesAtBox = -1;
        person.onBox = [&](const ScriptedUi::Box&) {
            person.busyAtBox << window.busyDepth;
            refreshesAtBox = window.refreshes;
        };
        SyncCommands::SyncImport(state, window);

        QCOMPARE(person.dialogs.size(), 1);
        QCOMPARE(person.dialogs[0].filter, SyncFilter);
        QVERIFY(!person.dialogs[0].save);
        QCOMPARE(person.Texts(), QStringList{ImportQuestion(syncPath)} + texts);
        QCOMPARE(person.boxes[0].style, outside::mb::OkCancel | outside::mb::Question);
        QCOMPARE(person.boxes[1].style, outside::mb::Information);
        QCOMPARE(person.busyAtBox, (QList<int>{1, 1}));
        QCOMPARE(window.busyDepth, 0);
        QCOMPARE(refreshesAtBox, 0);
        QCOMPARE(window.refreshes, refreshes);
        QCOMPARE(window.focuses, 1);

        QCOMPARE(ImageLinks(*state.BaseLinks), addresses);
        // Known entries keep their own fields; nothing of the sync file is taken for them.
        for (qint32 i = 0; i < qint32(known.size()); ++i)
            QCOMPARE(state.BaseLinks->Item(i)->image_name, known[i].image_name);
        // The base was backed up as it stood, and Links.XML holds the merged base.
        QCOMPARE(ReadFile(state.LinksXmlPath + QStringLiteral(".BAK00")), xmlBefore);
        const std::shared_ptr<CLinks> onDisk = skellion::test::LoadBase(state.LinksXmlPath);
        QVERIFY(onDisk);
        QCOMPARE(ImageLinks(*onDisk), addresses);

        const bool full = sync == QLatin1String("full");
        QCOMPARE(ReadFile(state.PictureCachePath(A.image_link)),
                 full ? QByteArray("new picture a") : QByteArray("old picture a"));
        QCOMPARE(ReadFile(state.PictureCachePath(C.image_link)), QByteArray("old picture c"));
        QCOMPARE(ReadFile(state.ThumbCachePath(B.image_link)), QByteArray("old thumb b"));
        if (full) {
            QCOMPARE(ReadFile(state.PictureCachePath(B.image_link)), QByteArray("new picture b"));
            QCOMPARE(ReadFile(state.ThumbCachePath(A.thumb_link)), QByteArray("new thumb a"));
            QCOMPARE(ReadFile(state.ThumbCachePath(C.thumb_link)), QByteArray("new thumb c"));
        } else {
            QVERIFY(!QFileInfo::exists(state.PictureCachePath(B.image_link)));
            QVERIFY(!QFileInfo::exists(state.ThumbCachePath(A.thumb_link)));
            QVERIFY(!QFileInfo::exists(state.ThumbCachePath(C.thumb_link)));
        }
        QVERIFY(!QFileInfo::exists(state.PictureCachePath(S("http://i.example/nobody.jpg"))));

        QCOMPARE(FolderFiles(state.TempFolder), Files{});
        QVERIFY(QFileInfo(state.TempFolder).isDir());
    }

    // A deletion address goes with its entry from one base to another, and only where there is one.
    void importCarriesTheDeletionAddress() {
        const QString deleteA = S("https://host.example/delete/a?key=1&x=2");
        QVERIFY(EnterNewHome(QStringLiteral("deleting source")));
        QVERIFY(Home::SetBase(state, {A, B}));
        state.BaseLinks->Item(0)->delete_link = deleteA;
        QVERIFY(modXML::SaveLinks(state));
        const QString syncPath = Path(QStringLiteral("deleting.Sync"));
        Export(syncPath);

        QVERIFY(EnterNewHome(QStringLiteral("deleting target")));
        QVERIFY(Home::SetBase(state, {}));
        Person person(state);
        person.fileNames << syncPath;
        person.answers << outside::mb::Ok;
        Window window(state);
        SyncCommands::SyncImport(state, window);
        QCOMPARE(person.Texts(), (QStringList{ImportQuestion(syncPath), Counts(2, 0, 0)}));

        const std::shared_ptr<CLinks> onDisk = skellion::test::LoadBase(state.LinksXmlPath);
        QVERIFY(onDisk);
        for (const CLinks* links : {state.BaseLinks.get(), onDisk.get()}) {
            QCOMPARE(ImageLinks(*links), (QStringList{A.image_link, B.image_link}));
            QCOMPARE(links->Item(0)->delete_link, deleteA);
            QCOMPARE(links->Item(1)->delete_link, QString());
        }
        QCOMPARE(ReadFile(state.LinksXmlPath).count("<delete_link>"), 1);
    }

    // The file passes the check and unpacks, but brings no Links.XML: nothing changes but the backup.
    void importWithoutLinkBaseEntry() {
        QVERIFY(EnterNewHome(QStringLiteral("no link base")));
        QVERIFY(Home::SetBase(state, {A}));
        const QString syncPath = Path(QStringLiteral("no link base.Sync"));
        QVERIFY(PutFile(syncPath, SyncFile({SyncEntry(3, S("http~~~i.example~a.jpg"), "new picture a")})));
        QVERIFY(PutFile(state.PictureCachePath(A.image_link), "old picture a"));
        const std::optional<outside::FileServices::Stamp> before =
            outside::FileServices::StampOf(state.LinksXmlPath);

        Person person(state);
        person.fileNames << syncPath;
        person.answers << outside::mb::Ok;
        Window window(state);
        person.window = &window;
        SyncCommands::SyncImport(state, window);

        // Links.XML held the base already: it was neither written before the unpacking nor after.
        QVERIFY(before && outside::FileServices::StampOf(state.LinksXmlPath) == before);
        QCOMPARE(person.Texts(),
                 (QStringList{ImportQuestion(syncPath),
                              QStringLiteral("Файл синхронизации успешно распаковался, "
                                             "но XML файл с самими ссылками не был найден.")}));
        QCOMPARE(person.boxes[1].style, outside::mb::Critical);
        QCOMPARE(person.busyAtBox, (QList<int>{1, 1}));
        QCOMPARE(window.busyDepth, 0);
        QCOMPARE(window.refreshes, 0);
        QCOMPARE(window.focuses, 0);
        QCOMPARE(state.BaseLinks->Count(), 1);
        QCOMPARE(ReadFile(state.PictureCachePath(A.image_link)), QByteArray("old picture a"));
        QCOMPARE(FolderFiles(state.TempFolder), Files{});
    }

    // Control characters that an earlier build wrote as references never reach the base.
    void importDropsControlCharacters_data() {
        QTest::addColumn<QByteArray>("value"); // of image_name in the sync file's Links.XML
        QTest::newRow("SOH as a reference") << QByteArray("a&#1;b.jpg");
        QTest::newRow("NUL as a reference, the text after it kept") << QByteArray("a&#0;b.jpg");
        QTest::newRow("US as a hexadecimal reference") << QByteArray("a&#x1f;b.jpg");
        // The literal is split because a hexadecimal escape takes every hex digit that follows:
        // "\x01b" would be the single character 1B instead of 01 and the letter b.
        QTest::newRow("SOH and US as they stand") << QByteArray("a\x01"
                                                                "b\x1f.jpg");
    }

    void importDropsControlCharacters() {
        QFETCH(QByteArray, value);
        QVERIFY(EnterNewHome(QString::fromLatin1(QTest::currentDataTag())));
        QVERIFY(Home::SetBase(state, {A}));
        const QString syncPath = Path(QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".Sync"));
        const QByteArray links = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Links>\r\n  <Link>"
                                 "<image_link>http://i.example/d.jpg</image_link><image_name>" +
                                 value + "</image_name></Link>\r\n</Links>";
        QVERIFY(PutFile(syncPath, SyncFile({SyncEntry(1, S("Links.XML"), links)})));

        Person person(state);
        person.fileNames << syncPath;
        person.answers << outside::mb::Ok;
        Window window(state);
        person.window = &window;
        SyncCommands::SyncImport(state, window);

        QCOMPARE(person.Texts(), (QStringList{ImportQuestion(syncPath), Counts(1, 0, 0)}));
        QCOMPARE(state.BaseLinks->Count(), 2);
        QCOMPARE(state.BaseLinks->Item(1)->image_name, QStringLiteral("ab.jpg"));
    }

    void importFailure_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message"); // {path} and {links} stand for the paths

        // The file is sound as a container, so the question is still asked, and only loading the
        // unpacked Links.XML fails. The picture beside it shows that no cache file is copied in
        // that case.
        QTest::newRow("bad Links.XML inside")
            << SyncFile({SyncEntry(1, S("Links.XML"), "<Links><Link>"),
                         SyncEntry(3, S("http~~~i.example~b.jpg"), "new picture b")})
            << QStringLiteral(
                   "Не удаётся загрузить файл \"{links}\". Скорее всего, в нём содержится ошибка, или это "
                   "неверный документ XML. Дальнейшая загрузка программы невозможна. Исправьте файл, "
                   "восстановите резервную копию или вообще удалите его.");
        // The check looks at lengths only; the unpacker refuses a name with a folder part.
        QTest::newRow("entry that unpacks outside the folder")
            << SyncFile({SyncEntry(1, S("Links.XML"), "<Links/>"), SyncEntry(3, S("../escaped"), "x")})
            << QStringLiteral("Не удаётся распаковать файл синхронизации \"{path}\". Возможно он повреждён.");
    }

    // Nothing is merged, no cache file is copied, and the temporary folder is emptied.
    void importFailure() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);

        QVERIFY(EnterNewHome(QString::fromLatin1(QTest::currentDataTag())));
        QVERIFY(Home::SetBase(state, {A}));
        const QString syncPath = Path(QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".Sync"));
        QVERIFY(PutFile(syncPath, bytes));

        Person person(state);
        person.fileNames << syncPath;
        person.answers << outside::mb::Ok;
        Window window(state);
        person.window = &window;
        SyncCommands::SyncImport(state, window);

        message.replace(QStringLiteral("{path}"), syncPath);
        message.replace(QStringLiteral("{links}"), state.TempFolder + QStringLiteral("/Links.XML"));
        QCOMPARE(person.Texts(), (QStringList{ImportQuestion(syncPath), message}));
        QCOMPARE(person.boxes[1].style, outside::mb::Critical);
        QCOMPARE(person.busyAtBox, (QList<int>{1, 1}));
        QCOMPARE(window.busyDepth, 0);
        QCOMPARE(window.refreshes, 0);
        QCOMPARE(window.focuses, 0);
        QCOMPARE(ImageLinks(*state.BaseLinks), QStringList{A.image_link});
        QCOMPARE(FolderFiles(state.PicturesFolder), Files{});
        QCOMPARE(FolderFiles(state.TempFolder), Files{});
        QVERIFY(!QFileInfo::exists(QFileInfo(state.TempFolder).path() + QStringLiteral("/escaped")));
        QVERIFY(!QFileInfo::exists(state.LinksXmlPath + QStringLiteral(".BAK00")));
    }

    // The base is backed up and saved as soon as the file is chosen; a bad file stops before the question.
    void importOfUnsoundFile() {
        QVERIFY(EnterNewHome(QStringLiteral("unsound")));
        QVERIFY(Home::SetBase(state, {A}));
        const QByteArray xml = ReadFile(state.LinksXmlPath);
        const QString syncPath = Path(QStringLiteral("unsound.Sync"));
        QVERIFY(PutFile(syncPath, SyncFile({SyncEntry(1, S("Links.XML"), "<Links/>")}) + "trailing"));
        QVERIFY(PutFile(state.TempFolder + QStringLiteral("/left over"), "x"));

        Person person(state);
        person.fileNames << syncPath;
        Window window(state);
        person.window = &window;
        SyncCommands::SyncImport(state, window);

        QCOMPARE(person.Texts(), QStringList{CannotOpen(syncPath)});
        QCOMPARE(person.boxes[0].style, outside::mb::Critical);
        QCOMPARE(person.busyAtBox, QList<int>{1});
        QCOMPARE(window.busyDepth, 0);
        // An import that ends before its merge takes its backup back.
        QVERIFY(!QFileInfo::exists(state.LinksXmlPath + QStringLiteral(".BAK00")));
        QCOMPARE(ReadFile(state.LinksXmlPath), xml);
        QCOMPARE(FolderFiles(state.TempFolder), (Files{{QStringLiteral("left over"), "x"}}));
        QCOMPARE(window.focuses, 0);
    }

    void importQuestionCancelled() {
        QVERIFY(EnterNewHome(QStringLiteral("question cancelled")));
        QVERIFY(Home::SetBase(state, {A}));
        const QByteArray xml = ReadFile(state.LinksXmlPath);
        QVERIFY(PutFile(state.TempFolder + QStringLiteral("/left over"), "x"));

        Person person(state);
        person.fileNames << fullSync_;
        person.answers << outside::mb::Cancel;
        Window window(state);
        person.window = &window;
        SyncCommands::SyncImport(state, window);

        QCOMPARE(person.Texts(), QStringList{ImportQuestion(fullSync_)});
        QCOMPARE(person.busyAtBox, QList<int>{1});
        QCOMPARE(window.busyDepth, 0);
        QCOMPARE(ReadFile(state.LinksXmlPath + QStringLiteral(".BAK00")), xml);
        QCOMPARE(ImageLinks(*state.BaseLinks), QStringList{A.image_link});
        // Nothing was unpacked: the folder was not even emptied.
        QCOMPARE(FolderFiles(state.TempFolder), (Files{{QStringLiteral("left over"), "x"}}));
        QCOMPARE(FolderFiles(state.PicturesFolder), Files{});
        QCOMPARE(window.refreshes + window.focuses, 0);
    }

    // A temporary folder that cannot be emptied is only reported, after the merge it did not undo.
    void importTempFolderNotEmptied() {
        QVERIFY(EnterNewHome(QStringLiteral("not emptied")));
        QVERIFY(Home::SetBase(state, {}));
        const QString folder = state.TempFolder;
        const QString moved = folder + QStringLiteral(".moved");

        Person person(state);
        person.fileNames << fullSync_;
        person.answers << outside::mb::Ok;
        Window window(state);
        person.window = &window;
        // A link in the folder's place: emptying never follows it, so it fails as a vanished folder would
        // not.
        person.onBox = [&](const ScriptedUi::Box& box) {
            person.busyAtBox << window.busyDepth;
            if (box.text.startsWith(QStringLiteral("Добавилось")))
                QVERIFY(QDir().rename(folder, moved) && QFile::link(moved, folder));
        };
        SyncCommands::SyncImport(state, window);

        QCOMPARE(person.Texts(),
                 (QStringList{ImportQuestion(fullSync_), Counts(3, 2, 2),
                              QStringLiteral("Не удалось отчистить каталог временных файлов \"") + folder +
                                  QStringLiteral("\".")}));
        QCOMPARE(person.boxes[2].style, outside::mb::Critical);
        QCOMPARE(person.busyAtBox, (QList<int>{1, 1, 1}));
        QCOMPARE(window.busyDepth, 0);
        QCOMPARE(state.BaseLinks->Count(), 3);
        QCOMPARE(window.refreshes, 1);
        QVERIFY(QFile::remove(folder));
        QVERIFY(QDir().rename(moved, folder));
    }

    void cancelledDialog_data() {
        // The number picks the command in cancelledDialog, and "save" tells which kind of dialog
        // it must open: a save dialog for the export, an open dialog for the other two.
        QTest::addColumn<int>("command");
        QTest::addColumn<bool>("save");
        QTest::newRow("export") << 0 << true;
        QTest::newRow("check") << 1 << false;
        QTest::newRow("import") << 2 << false;
    }

    // A cancelled dialog does nothing at all: no box, no file, no backup, no hourglass.
    void cancelledDialog() {
        QFETCH(int, command);
        QFETCH(bool, save);
        QVERIFY(EnterNewHome(QStringLiteral("cancelled %1").arg(command)));
        QVERIFY(Home::SetBase(state, {A}));
        const Files xmlFolder = FolderFiles(state.XmlFolder);

        Person person(state);
        Window window(state);
        person.window = &window;
        if (command == 0)
            SyncCommands::SyncExport(state);
        else if (command == 1)
            SyncCommands::SyncCheck(state);
        else
            SyncCommands::SyncImport(state, window);

        QCOMPARE(person.dialogs.size(), 1);
        QCOMPARE(person.dialogs[0].filter, SyncFilter);
        QCOMPARE(person.dialogs[0].save, save);
        QVERIFY(person.boxes.isEmpty());
        QCOMPARE(window.busyDepth, 0);
        QCOMPARE(FolderFiles(state.XmlFolder), xmlFolder);
        QCOMPARE(window.refreshes + window.focuses, 0);
    }

    // "Links yyyy-mm-dd hh-nn-ss.Sync", taken when the dialog opens.
    void proposedExportName() {
        Person person(state);
        const QDateTime before = QDateTime::currentDateTime();
        SyncCommands::SyncExport(state);
        const QDateTime after = QDateTime::currentDateTime();

        QCOMPARE(person.dialogs.size(), 1);
        const QString name = person.dialogs[0].initialFileName;
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("^Links (\\d{4}-\\d{2}-\\d{2} \\d{2}-\\d{2}-\\d{2})\\.Sync$"))
                .match(name);
        QVERIFY2(match.hasMatch(), qPrintable(name));
        const QDateTime proposed =
            QDateTime::fromString(match.captured(1), QStringLiteral("yyyy-MM-dd HH-mm-ss"));
        QVERIFY(proposed.isValid());
        QVERIFY(proposed >= before.addMSecs(-before.time().msec()) && proposed <= after);
    }

    void exportFailure() {
        QVERIFY(EnterNewHome(QStringLiteral("export failure")));
        QVERIFY(Home::SetBase(state, {A}));
        const QString target = Path(QStringLiteral("no such folder/Links.Sync"));

        Person person(state);
        person.fileNames << target;
        SyncCommands::SyncExport(state);

        QCOMPARE(person.Texts(),
                 QStringList{QStringLiteral("Не удалось экспортировать файл синхронизации. Возможно, "
                                            "на диске остался повредлённый файл синхронизации \"") +
                             target + QStringLiteral("\".")});
        QCOMPARE(person.boxes[0].style, outside::mb::Critical);
        QCOMPARE(person.busyAtBox, QList<int>{0});
        QVERIFY(!QFileInfo::exists(target));
    }

    void exportOntoFullDisk() {
        QVERIFY(EnterNewHome(QStringLiteral("full disk")));
        QVERIFY(Home::SetBase(state, {A}));
        QVERIFY(PutFile(state.PictureCachePath(A.image_link), QByteArray(64 * 1024, 'p')));
        const QString folder = Path(QStringLiteral("full disk out"));
        const QString target = folder + QStringLiteral("/Links.Sync");
        QVERIFY(PutFile(target, "the earlier export"));

        // The disk fills up 8 KB into the new file.
        const skellion::test::FullDiskRun run =
            skellion::test::RunFullDisk({QStringLiteral("8192"), QStringLiteral("export"), target,
                                         state.LinksXmlPath, state.ThumbsFolder, state.PicturesFolder});
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.shown,
                 QStringList{QStringLiteral("Не удалось экспортировать файл синхронизации. Возможно, "
                                            "на диске остался повредлённый файл синхронизации \"") +
                             target + QStringLiteral("\".")});
        QFile kept(target);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("the earlier export"));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("Links.Sync")});
    }

    // The disk fills up while the file is unpacked: the person is told so, the base stays as it was, and
    // the import leaves no backup behind.
    void importOntoFullDisk() {
        QVERIFY(EnterNewHome(QStringLiteral("full disk import")));
        QVERIFY(Home::SetBase(state, {A}));
        const QByteArray xml = ReadFile(state.LinksXmlPath);
        const QString syncPath = Path(QStringLiteral("full disk import.Sync"));
        QVERIFY(PutFile(syncPath,
                        SyncFile({SyncEntry(1, S("Links.XML"), "<Links/>"),
                                  SyncEntry(3, S("http~~~i.example~b.jpg"), QByteArray(64 * 1024, 'p'))})));

        // The disk fills up 8 KB into every file.
        const skellion::test::FullDiskRun run =
            skellion::test::RunFullDisk({QStringLiteral("8192"), QStringLiteral("import"), syncPath});
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(
            run.shown,
            (QStringList{ImportQuestion(syncPath),
                         QStringLiteral("Не удаётся распаковать файл синхронизации \"") + syncPath +
                             QStringLiteral("\": на диске не хватает места для распакованных файлов в "
                                            "каталоге \"") +
                             state.TempFolder + QStringLiteral("\". Освободите место и повторите импорт.")}));
        QCOMPARE(ReadFile(state.LinksXmlPath), xml);
        QCOMPARE(QDir(state.XmlFolder).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("Links.XML")});
        QCOMPARE(FolderFiles(state.TempFolder), Files{});
        QCOMPARE(FolderFiles(state.PicturesFolder), Files{});
    }

    // The check judges the structure of a file and not its use: one without Links.XML is sound
    // here, though an import of such a file ends with an error.
    void check_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("sound");
        QTest::newRow("exported file") << QStringLiteral("full") << true;
        QTest::newRow("no link base entry") << QStringLiteral("no link base") << true;
        QTest::newRow("cut short") << QStringLiteral("cut short") << false;
        QTest::newRow("empty file") << QStringLiteral("empty") << false;
        QTest::newRow("missing file") << QStringLiteral("missing") << false;
    }

    void check() {
        QFETCH(QString, file);
        QFETCH(bool, sound);
        QString path = Path(QStringLiteral("check ") + file + QStringLiteral(".Sync"));
        if (file == QLatin1String("full"))
            path = fullSync_;
        else if (file == QLatin1String("no link base"))
            QVERIFY(PutFile(path, SyncFile({SyncEntry(2, S("t.jpg"), "thumb")})));
        else if (file == QLatin1String("cut short"))
            QVERIFY(PutFile(path, ReadFile(fullSync_).chopped(1)));
        else if (file == QLatin1String("empty"))
            QVERIFY(PutFile(path, {}));
        const bool exists = QFileInfo::exists(path);
        const QByteArray before = exists ? ReadFile(path) : QByteArray();

        Person person(state);
        person.fileNames << path;
        SyncCommands::SyncCheck(state);

        QCOMPARE(person.Texts(), QStringList{sound ? QStringLiteral("Файл синхронизации \"") + path +
                                                         QStringLiteral("\" не содержит ошибок.")
                                                   : CannotOpen(path)});
        QCOMPARE(person.boxes[0].style, sound ? outside::mb::Information : outside::mb::Critical);
        QCOMPARE(person.busyAtBox, QList<int>{0});
        QCOMPARE(QFileInfo::exists(path), exists);
        if (exists)
            QCOMPARE(ReadFile(path), before);
    }
};

// The test class with Q_OBJECT is defined in this source file, so the moc output has to be
// included here, after the class.
SKELLION_TEST_MAIN(tst_SyncCommands)
#include "tst_SyncCommands.moc"
