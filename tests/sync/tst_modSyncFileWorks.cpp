// SPDX-License-Identifier: GPL-3.0-or-later
#include "state/ProgramState.h"
#include "sync/modSyncFileWorks.h"

#include "platform/Application.h"
#include "tests/support/KillTest.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestMain.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>

#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using Files = QMap<QString, QByteArray>;

using skellion::test::ReadFile;
using skellion::test::WriteFile;

namespace {

const QByteArray Signature(outside::ApplicationIdentifier);

QByteArray Le32(qint32 value) {
    char bytes[4];
    qToLittleEndian(value, bytes);
    return QByteArray(bytes, 4);
}

QByteArray Utf16Le(const QString& text) {
    QByteArray bytes;
    for (const QChar c : text) {
        char unit[2];
        qToLittleEndian(c.unicode(), unit);
        bytes.append(unit, 2);
    }
    return bytes;
}

// A sync file put together field by field, so that a fixture shows what is odd about it.
struct SyncBuilder {
    QByteArray bytes;

    SyncBuilder() = default;
    explicit SyncBuilder(qint32 count, const QByteArray& signature = Signature)
        : bytes(signature + Le32(count)) {}
    SyncBuilder& Int32(qint32 value) {
        bytes += Le32(value);
        return *this;
    }
    SyncBuilder& Raw(const QByteArray& raw) {
        bytes += raw;
        return *this;
    }
    SyncBuilder& Name(const QString& name) {
        bytes += Utf16Le(name);
        return *this;
    }
    SyncBuilder& Entry(qint32 kind, const QString& name, const QByteArray& data) {
        return Int32(kind).Int32(qint32(name.size())).Name(name).Int32(qint32(data.size())).Raw(data);
    }
};

QString S(const char* latin1) {
    return QString::fromLatin1(latin1);
}

// The files directly in a folder with their contents; links are shown as links.
Files FolderFiles(const QString& folder) {
    Files files;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& info : entries)
        files.insert(info.fileName(), info.isSymLink() ? "-> " + QFile::encodeName(info.symLinkTarget())
                                                       : ReadFile(info.filePath()));
    return files;
}

// Everything under root except the skipped paths: kind, link target, size, modification time and a hash.
QMap<QString, QString> Snapshot(const QString& root, const QStringList& skip) {
    QMap<QString, QString> state;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (std::any_of(skip.begin(), skip.end(), [&](const QString& s) { return path.startsWith(s); }))
            continue;
        struct stat info {};
        ::lstat(QFile::encodeName(path).constData(), &info);
        QString line = QString::number(info.st_mode, 8) + QLatin1Char(' ') + QString::number(info.st_size) +
                       QLatin1Char(' ') + QString::number(info.st_mtim.tv_sec) + QLatin1Char('.') +
                       QString::number(info.st_mtim.tv_nsec);
        if (S_ISLNK(info.st_mode))
            line += QStringLiteral(" -> ") + QFileInfo(path).symLinkTarget();
        else if (S_ISREG(info.st_mode) && info.st_size < (1 << 26)) // size and time stand for a sparse giant
            line += QLatin1Char(' ') +
                    QString::fromLatin1(
                        QCryptographicHash::hash(ReadFile(path), QCryptographicHash::Sha1).toHex());
        state.insert(path.mid(root.size()), line);
    }
    return state;
}

bool Symlink(const QString& target, const QString& link) {
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0;
}

bool HardLink(const QString& target, const QString& link) {
    return ::link(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0;
}

} // namespace

class tst_modSyncFileWorks : public QObject {
    Q_OBJECT

    ProgramState state;

    QTemporaryDir work_;
    QString root_;   // holds the target folder, the sync file and a sibling folder that must never change
    QString target_; // the folder the unpacker writes into
    QString outside_;
    QString input_;

    QString Path(const QString& name) const { return root_ + QLatin1Char('/') + name; }
    // Everything but the target folder and the input file: what no unpacking may touch.
    QMap<QString, QString> Surroundings() const { return Snapshot(root_, {target_, input_}); }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(work_.isValid());
        root_ = work_.path();
        target_ = Path(S("target"));
        outside_ = Path(S("outside"));
        input_ = Path(S("input.Sync"));
        QVERIFY(QDir().mkpath(outside_ + S("/sub")));
        QVERIFY(WriteFile(outside_ + S("/victim"), "precious"));
        QVERIFY(WriteFile(outside_ + S("/sub/victim2"), "also precious"));
    }

    void crafted_data() {
        QTest::addColumn<QByteArray>("container");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("unpacks");
        QTest::addColumn<Files>("unpacked"); // what the target folder holds afterwards
        const auto row = [](const char* name, const SyncBuilder& container, bool valid, bool unpacks,
                            const Files& unpacked) {
            QTest::newRow(name) << container.bytes << valid << unpacks << unpacked;
        };

        const QString links = S("Links.XML");
        const QByteArray xml = "<links/>";
        const Files justLinks{{links, xml}};
        const auto entry = [](qint32 kind, qint32 nameLength, const QString& name) {
            return SyncBuilder(1).Int32(kind).Int32(nameLength).Name(name);
        };

        row("one link base entry", SyncBuilder(1).Entry(1, links, xml), true, true, justLinks);
        row("all three kinds, prefixed when unpacked",
            SyncBuilder(3).Entry(1, links, xml).Entry(2, S("a"), "thumb").Entry(3, S("a"), "picture"), true,
            true, {{links, xml}, {S("Thumbs_a"), "thumb"}, {S("Pictures_a"), "picture"}});
        row("entries in any order",
            SyncBuilder(3).Entry(3, S("p"), "P").Entry(2, S("t"), "T").Entry(1, links, xml), true, true,
            {{S("Pictures_p"), "P"}, {S("Thumbs_t"), "T"}, {links, xml}});
        row("0-byte cache file gives an empty file",
            SyncBuilder(2).Entry(1, links, xml).Entry(2, S("empty"), {}), true, true,
            {{links, xml}, {S("Thumbs_empty"), {}}});
        row("no link base entry", SyncBuilder(1).Entry(3, S("p"), "P"), true, true, {{S("Pictures_p"), "P"}});
        row("same name twice: the later one stays",
            SyncBuilder(2).Entry(2, S("a"), "first").Entry(2, S("a"), "second"), true, true,
            {{S("Thumbs_a"), "second"}});
        row("hidden name", SyncBuilder(1).Entry(2, S(".a"), "x"), true, true, {{S("Thumbs_.a"), "x"}});
        row("Cyrillic name", SyncBuilder(1).Entry(3, QStringLiteral("Картинка.jpg"), "x"), true, true,
            {{QStringLiteral("Pictures_Картинка.jpg"), "x"}});
        // The fields are read through a window of 64 KB ahead; these entries lie across its ends.
        const QByteArray upToWindowEnd(65536 - 2 - 42 - 14, 'w'); // the next kind field spans the end
        row("fields across the end of the read window",
            SyncBuilder(2).Entry(2, S("a"), upToWindowEnd).Entry(3, S("b"), "B"), true, true,
            {{S("Thumbs_a"), upToWindowEnd}, {S("Pictures_b"), "B"}});
        const QByteArray large(100000, 'L');
        row("small entries after a large one",
            SyncBuilder(3).Entry(3, S("big"), large).Entry(2, S("t"), "T").Entry(1, links, xml), true, true,
            {{S("Pictures_big"), large}, {S("Thumbs_t"), "T"}, {links, xml}});
        row("data length beyond the end after a large entry",
            SyncBuilder(2).Entry(3, S("big"), large).Int32(2).Int32(1).Name(S("t")).Int32(2).Raw("T"), false,
            false, {{S("Pictures_big"), large}});
        // 260 units pass the check, but a Linux directory entry holds at most 255 bytes.
        row("name of 260 units", SyncBuilder(1).Entry(2, QString(260, QLatin1Char('n')), "1"), true, false,
            {});

        row("entry count larger than the entries", SyncBuilder(2).Entry(1, links, xml), false, false,
            justLinks);
        row("entry count smaller than the entries", SyncBuilder(1).Entry(1, links, xml).Entry(2, S("t"), "T"),
            false, false, justLinks);
        row("entry count 0", SyncBuilder(0).Entry(1, links, xml), false, false, {});
        row("entry count negative", SyncBuilder(-1).Entry(1, links, xml), false, false, {});
        row("a byte after the last entry", SyncBuilder(1).Entry(1, links, xml).Raw(QByteArray(1, '\0')),
            false, false, justLinks);
        row("lower-case signature", SyncBuilder(1, Signature.toLower()).Entry(1, links, xml), false, false,
            {});
        row("0 bytes", SyncBuilder(), false, false, {});
        row("signature only", SyncBuilder().Raw(Signature), false, false, {});
        row("shorter than the header", SyncBuilder().Raw(Signature).Raw(QByteArray("\x01\x00\x00", 3)), false,
            false, {});
        row("header without entries", SyncBuilder(1), false, false, {});
        row("two link base entries", SyncBuilder(2).Entry(1, links, xml).Entry(1, S("Other.XML"), xml), false,
            false, justLinks);
        row("kind 0", SyncBuilder(1).Entry(0, S("a"), "x"), false, false, {});
        row("kind 4", SyncBuilder(1).Entry(4, S("a"), "x"), false, false, {});
        row("kind negative", SyncBuilder(1).Entry(-1, S("a"), "x"), false, false, {});
        row("name length 0", entry(2, 0, {}).Int32(1).Raw("x"), false, false, {});
        row("name length 261", SyncBuilder(1).Entry(2, QString(261, QLatin1Char('n')), "x"), false, false,
            {});
        row("name length negative", entry(2, -2, {}).Int32(0), false, false, {});
        row("name beyond the end", entry(2, 100, S("ab")), false, false, {});
        row("data length negative", entry(2, 1, S("a")).Int32(-1), false, false, {});
        row("data length beyond the end", entry(2, 1, S("a")).Int32(4).Raw("abc"), false, false, {});
        row("data length 2147483647", entry(2, 1, S("a")).Int32(2147483647).Raw("abc"), false, false, {});
        row("kind field cut short", SyncBuilder(1).Raw(QByteArray("\x02\x00", 2)), false, false, {});
        row("data length field cut short", entry(2, 1, S("a")).Raw(QByteArray(2, '\0')), false, false, {});

        // Names the unpacker refuses; the check looks at the structure only.
        const QString escape = S("../outside/victim");
        row("name with a slash", SyncBuilder(1).Entry(1, escape, "evil"), true, false, {});
        row("name with a backslash", SyncBuilder(1).Entry(2, S("..\\outside\\victim"), "evil"), true, false,
            {});
        row("absolute name", SyncBuilder(1).Entry(1, outside_ + S("/victim"), "evil"), true, false, {});
        row("drive name", SyncBuilder(1).Entry(3, S("C:victim"), "evil"), true, false, {});
        row("NUL in the name", SyncBuilder(1).Entry(2, S("victim") + QChar(0) + S("x"), "evil"), true, false,
            {});
        row("dot name", SyncBuilder(1).Entry(2, S("."), "evil"), true, false, {});
        row("dot-dot link base name", SyncBuilder(1).Entry(1, S(".."), "evil"), true, false, {});
        row("refused name after a good entry", SyncBuilder(2).Entry(1, links, xml).Entry(3, escape, "evil"),
            true, false, justLinks);
    }

    void crafted() {
        QFETCH(QByteArray, container);
        QFETCH(bool, valid);
        QFETCH(bool, unpacks);
        QFETCH(Files, unpacked);
        QVERIFY(WriteFile(input_, container));

        QCOMPARE(modSyncFileWorks::CheckSyncFile(input_), valid);

        const auto before = Surroundings();
        QCOMPARE(modSyncFileWorks::UnpackSyncFile(input_, target_), unpacks);
        QCOMPARE(FolderFiles(target_), unpacked);
        QCOMPARE(Surroundings(), before);
    }

    void unpackEmptiesAFolderThatHoldsFiles() {
        QVERIFY(QDir().mkpath(target_ + S("/keep")));
        QVERIFY(WriteFile(target_ + S("/old"), "old"));
        QVERIFY(WriteFile(target_ + S("/.hidden"), "old"));
        QVERIFY(WriteFile(target_ + S("/keep/inner"), "inner"));
        QVERIFY(::mkfifo(QFile::encodeName(target_ + S("/fifo")).constData(), 0600) == 0);
        QVERIFY(WriteFile(input_, SyncBuilder(1).Entry(2, S("t"), "T").bytes));

        QVERIFY(modSyncFileWorks::UnpackSyncFile(input_, target_));
        QCOMPARE(FolderFiles(target_), (Files{{S("Thumbs_t"), "T"}}));
        QCOMPARE(ReadFile(target_ + S("/keep/inner")), QByteArray("inner")); // subfolders are not touched
    }

    // A link planted in the target folder is removed, never followed, whether or not an entry uses its name.
    void plantedLinks_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("name");
        for (const char* kind :
             {"symlink to a file", "symlink to a folder", "dangling symlink", "hard link"}) {
            for (const char* name : {"Thumbs_a", "unrelated"})
                QTest::addRow("%s named %s", kind, name) << S(kind) << S(name);
        }
    }

    void plantedLinks() {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QVERIFY(QDir().mkpath(target_));
        modSyncFileWorks::ClearFolder(target_);
        QVERIFY(Plant(kind, target_ + QLatin1Char('/') + name));
        QVERIFY(WriteFile(input_, SyncBuilder(1).Entry(2, S("a"), "new").bytes));
        const auto before = Snapshot(outside_, {});

        QVERIFY(modSyncFileWorks::UnpackSyncFile(input_, target_));
        QCOMPARE(FolderFiles(target_), (Files{{S("Thumbs_a"), "new"}}));
        QCOMPARE(Snapshot(outside_, {}), before);
        QCOMPARE(ReadFile(outside_ + S("/victim")), QByteArray("precious"));
    }

    // The same, one entry on its own: a link planted after the folder was emptied.
    void unpackEntryReplacesAPlantedLink_data() { plantedLinks_data(); }
    void unpackEntryReplacesAPlantedLink() {
        QFETCH(QString, kind);
        QFETCH(QString, name);
        QVERIFY(QDir().mkpath(target_));
        QVERIFY(modSyncFileWorks::ClearFolder(target_));
        QVERIFY(Plant(kind, target_ + QLatin1Char('/') + name));
        const QByteArray container = SyncBuilder(1).Entry(2, S("a"), "new").bytes;
        QVERIFY(WriteFile(input_, container));
        const auto before = Snapshot(outside_, {});

        const int fd = ::open(QFile::encodeName(input_).constData(), O_RDONLY);
        QVERIFY(fd >= 0);
        modSyncFileWorks::SyncFileHandle file;
        file.fd = fd;
        file.length = container.size();
        file.position = 42;
        const bool unpacked = modSyncFileWorks::UnpackSyncEntry(file, target_);
        ::close(fd);
        QVERIFY(unpacked);
        QCOMPARE(file.position, container.size());

        struct stat info {};
        QCOMPARE(::lstat(QFile::encodeName(target_ + S("/Thumbs_a")).constData(), &info), 0);
        QVERIFY(S_ISREG(info.st_mode));
        QCOMPARE(info.st_nlink, nlink_t(1));
        QCOMPARE(ReadFile(target_ + S("/Thumbs_a")), QByteArray("new"));
        QCOMPARE(Snapshot(outside_, {}), before);
    }

    void unpackTargetFolder_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("unpacks");
        QTest::newRow("missing folder is created") << S("new") << true;
        QTest::newRow("missing parent") << S("no/such") << false;
        QTest::newRow("folder is a symlink to a folder outside") << S("link") << false;
    }

    void unpackTargetFolder() {
        QFETCH(QString, folder);
        QFETCH(bool, unpacks);
        const QString path = Path(folder);
        QDir(path).removeRecursively();
        QFile::remove(Path(S("link")));
        QVERIFY(Symlink(outside_, Path(S("link"))));
        QVERIFY(WriteFile(input_, SyncBuilder(1).Entry(2, S("t"), "T").bytes));
        const auto before = Snapshot(outside_, {});

        QCOMPARE(modSyncFileWorks::UnpackSyncFile(input_, path), unpacks);
        if (unpacks)
            QCOMPARE(FolderFiles(path), (Files{{S("Thumbs_t"), "T"}}));
        QCOMPARE(Snapshot(outside_, {}), before);
        QVERIFY(!QFileInfo::exists(Path(S("no"))));
    }

    // The writer's bytes, field by field, for a base of 1,234 bytes, one thumbnail and no pictures.
    void writeLayout() {
        const Caches caches = MakeCaches(S("layout"));
        const QByteArray xml(1234, 'x');
        QVERIFY(WriteFile(caches.links, xml));
        QVERIFY(WriteFile(caches.thumbs + S("/http~~~t"), "TT"));
        const QString sync = Path(S("layout/out.Sync"));

        QVERIFY(modSyncFileWorks::WriteSyncFile(sync, caches.links, caches.thumbs, caches.pictures));
        const QByteArray expected =
            QByteArray("{FC48249E-44AC-4141-A6B4-E910D7AB87BC}") + QByteArray("\x02\x00\x00\x00", 4) +
            QByteArray("\x01\x00\x00\x00\x09\x00\x00\x00", 8) +
            QByteArray("L\0i\0n\0k\0s\0.\0X\0M\0L\0", 18) + QByteArray("\xD2\x04\x00\x00", 4) + xml +
            QByteArray("\x02\x00\x00\x00\x08\x00\x00\x00", 8) + QByteArray("h\0t\0t\0p\0~\0~\0~\0t\0", 16) +
            QByteArray("\x02\x00\x00\x00", 4) + "TT";
        QCOMPARE(ReadFile(sync), expected);
    }

    // Also written through a link to its folder: the file lands in the folder linked to.
    void writeEmptyCaches() {
        const Caches caches = MakeCaches(S("empty"));
        QVERIFY(WriteFile(caches.links, "<links/>"));
        QFile::remove(Path(S("empty link")));
        QVERIFY(Symlink(Path(S("empty")), Path(S("empty link"))));

        QVERIFY(modSyncFileWorks::WriteSyncFile(Path(S("empty link/out.Sync")), caches.links, caches.thumbs,
                                                caches.pictures));
        QCOMPARE(ReadFile(Path(S("empty/out.Sync"))),
                 SyncBuilder(1).Entry(1, S("Links.XML"), "<links/>").bytes);
    }

    // Written from folders, checked, unpacked: every byte comes back under its prefixed name.
    // Between two file systems the kernel cannot copy, and the bytes go through the bounded buffer.
    void roundTrip_data() {
        QTest::addColumn<QString>("syncFolder");
        QTest::newRow("sync file beside the caches") << QString();
        QTest::newRow("sync file on another file system") << S("/dev/shm");
    }

    void roundTrip() {
        QFETCH(QString, syncFolder);
        std::unique_ptr<QTemporaryDir> elsewhere;
        if (!syncFolder.isEmpty()) {
            struct stat here {};
            struct stat there {};
            if (::stat(QFile::encodeName(root_).constData(), &here) != 0 ||
                ::stat(QFile::encodeName(syncFolder).constData(), &there) != 0 || here.st_dev == there.st_dev)
                QSKIP("no second file system at hand");
            elsewhere = std::make_unique<QTemporaryDir>(syncFolder + S("/skellion-sync-XXXXXX"));
            QVERIFY(elsewhere->isValid());
        }
        const Caches caches = MakeCaches(S("round"));
        QByteArray big(3 * 1024 * 1024 + 17, Qt::Uninitialized); // crosses the copy's chunk size
        for (qsizetype i = 0; i < big.size(); ++i)
            big[i] = char((i * 7919) >> 3);
        const Files thumbs{{S("http~~~host~t~1.jpg"), "thumb one"}, {S("empty"), {}}, {S(".hidden"), "h"}};
        const Files pictures{{S("http~~~host~i~1.jpg"), big},
                             {QStringLiteral("Снимок.png"), "cyrillic"},
                             {S("http~~~host~t~1.jpg"), "same name as a thumbnail"}};
        QVERIFY(WriteFile(caches.links, "<?xml version=\"1.0\"?><links/>"));
        for (auto it = thumbs.begin(); it != thumbs.end(); ++it)
            QVERIFY(WriteFile(caches.thumbs + QLatin1Char('/') + it.key(), it.value()));
        for (auto it = pictures.begin(); it != pictures.end(); ++it)
            QVERIFY(WriteFile(caches.pictures + QLatin1Char('/') + it.key(), it.value()));
        QVERIFY(QDir().mkpath(caches.pictures + S("/subfolder")));
        QVERIFY(WriteFile(caches.pictures + S("/subfolder/skipped"), "not packed"));
        const QString sync = (elsewhere ? elsewhere->path() : Path(S("round"))) + S("/out.Sync");
        QVERIFY(WriteFile(sync, "an older file of that name"));

        QVERIFY(modSyncFileWorks::WriteSyncFile(sync, caches.links, caches.thumbs, caches.pictures));
        QVERIFY(modSyncFileWorks::CheckSyncFile(sync));
        QVERIFY(modSyncFileWorks::UnpackSyncFile(sync, target_));

        Files expected{{S("Links.XML"), ReadFile(caches.links)}};
        for (auto it = thumbs.begin(); it != thumbs.end(); ++it)
            expected.insert(S("Thumbs_") + it.key(), it.value());
        for (auto it = pictures.begin(); it != pictures.end(); ++it)
            expected.insert(S("Pictures_") + it.key(), it.value());
        QCOMPARE(FolderFiles(target_), expected);
        QCOMPARE(QDir(QFileInfo(sync).path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{S("out.Sync")});
    }

    // A failed export leaves nothing new under the chosen name: what stood there before stays.
    void writeFailures_data() {
        QTest::addColumn<QString>("failure");
        QTest::newRow("no link base file") << S("no links");
        // The data length field is signed 32-bit; a larger file cannot be framed.
        QTest::newRow("a cache file of 2^31 bytes") << S("too large");
        QTest::newRow("folder of the sync file missing") << S("no folder");
    }

    void writeFailures() {
        QFETCH(QString, failure);
        const Caches caches = MakeCaches(S("fail"));
        QVERIFY(WriteFile(caches.thumbs + S("/t"), "thumb"));
        if (failure != S("no links"))
            QVERIFY(WriteFile(caches.links, "<links/>"));
        if (failure == S("too large")) {
            QFile sparse(caches.pictures + S("/huge"));
            QVERIFY(sparse.open(QIODevice::WriteOnly));
            QVERIFY(sparse.resize(qint64(1) << 31)); // a hole: no data is written
        }
        const QString folder = failure == S("no folder") ? Path(S("fail/missing")) : Path(S("fail/out"));
        QVERIFY(QDir().mkpath(Path(S("fail/out"))));
        const QString sync = folder + S("/out.Sync");
        if (failure != S("no folder"))
            QVERIFY(WriteFile(sync, "the earlier export"));
        const auto before = Snapshot(Path(S("fail")), {});

        QVERIFY(!modSyncFileWorks::WriteSyncFile(sync, caches.links, caches.thumbs, caches.pictures));
        QCOMPARE(Snapshot(Path(S("fail")), {}), before);
    }

    // What a killed export left beside its target goes with the next export to that name; nothing else.
    void exportRemovesItsEarlierTemporary_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("leftover");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("short name") << S("Links.Sync") << S(".Links.Sync.Ab12Cd.tmp")
                                    << QStringList{S(".Links.Sync.notes"), S(".Links.Sync.ab12.tmp"),
                                                   S(".other.Sync.Ab12Cd.tmp")};
        // 249 bytes: a temporary name holds the first 242 of them, cut where a letter starts.
        const QString longName = QString(122, u'Ж') + S(".Sync");
        const QString cut = S(".") + QString(121, u'Ж') + S(".");
        QTest::newRow("name too long for a whole temporary name")
            << longName << cut + S("Ab12Cd.tmp")
            << QStringList{cut + S("notes"), S(".") + QString(120, u'Ж') + S(".Ab12Cd.tmp")};
    }
    void exportRemovesItsEarlierTemporary() {
        QFETCH(QString, target);
        QFETCH(QString, leftover);
        QFETCH(QStringList, kept);
        const Caches caches = MakeCaches(S("leftover"));
        QVERIFY(WriteFile(caches.links, "<Links/>"));
        const QString folder = Path(S("leftover/out"));
        QVERIFY(QDir().mkpath(folder));
        for (const QString& name : kept + QStringList{leftover})
            QVERIFY(WriteFile(folder + QLatin1Char('/') + name, "left"));

        QVERIFY(modSyncFileWorks::WriteSyncFile(folder + QLatin1Char('/') + target, caches.links,
                                                caches.thumbs, caches.pictures));
        QStringList expected = kept + QStringList{target};
        expected.sort();
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
    }

    // An export killed at any moment leaves the earlier export or the new one, never a mix.
    void exportSurvivesKill() {
        const Caches caches = MakeCaches(S("kill"));
        QByteArray picture(2 * 1024 * 1024, Qt::Uninitialized); // so that a kill lands within the data
        for (qsizetype i = 0; i < picture.size(); ++i)
            picture[i] = char((i * 7919) >> 5);
        QVERIFY(WriteFile(caches.pictures + S("/http~~~host~i~1.jpg"), picture));
        QVERIFY(WriteFile(caches.thumbs + S("/http~~~host~t~1.jpg"), "thumb"));
        const QString links[2] = {caches.links, caches.links + S(".other")};
        QVERIFY(WriteFile(links[0], "<?xml version=\"1.0\"?><Links/>"));
        QVERIFY(WriteFile(links[1], "<?xml version=\"1.0\"?><Links>\r\n</Links>"));
        const QString folder = Path(S("kill/out"));
        QVERIFY(QDir().mkpath(folder));
        const QString sync = folder + S("/Links.Sync");
        QByteArray expected[2];
        for (int i = 0; i < 2; ++i) {
            QVERIFY(modSyncFileWorks::WriteSyncFile(sync, links[i], caches.thumbs, caches.pictures));
            expected[i] = ReadFile(sync);
        }

        QRandomGenerator random(20261218);
        int leftovers = 0;
        for (int round = 0; round < skellion::test::KillRounds(); ++round) {
            QString why;
            QVERIFY2(skellion::test::KillDuringSave(
                         S(SKELLION_EXPORT_LOOP), {sync, links[0], links[1], caches.thumbs, caches.pictures},
                         random, why),
                     qPrintable(why));
            const QByteArray bytes = ReadFile(sync);
            QVERIFY2(bytes == expected[0] || bytes == expected[1],
                     qPrintable(QStringLiteral("round %1").arg(round)));
            QVERIFY(modSyncFileWorks::CheckSyncFile(sync));
            // The loop's first export took away what the kill before left.
            const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
            QVERIFY2(names.size() <= 2, qPrintable(names.join(QLatin1Char(' '))));
            leftovers += int(names.size()) - 1;
        }
        QVERIFY(modSyncFileWorks::WriteSyncFile(sync, links[0], caches.thumbs, caches.pictures));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{S("Links.Sync")});
        qInfo("%d kills, %d temporary files left behind", skellion::test::KillRounds(), leftovers);
    }

    void listFolderFiles() {
        const QString folder = Path(S("list"));
        QVERIFY(QDir().mkpath(folder + S("/sub")));
        QVERIFY(WriteFile(folder + S("/b"), "b"));
        QVERIFY(WriteFile(folder + S("/a"), "a"));
        QVERIFY(WriteFile(folder + S("/.hidden"), "h"));
        QVERIFY(Symlink(folder + S("/a"), folder + S("/link to a")));
        QVERIFY(Symlink(folder + S("/nowhere"), folder + S("/dangling")));
        QVERIFY(Symlink(folder + S("/sub"), folder + S("/link to sub")));
        QVERIFY(::mkfifo(QFile::encodeName(folder + S("/fifo")).constData(), 0600) == 0);

        const QStringList expected{folder + S("/.hidden"), folder + S("/a"), folder + S("/b"),
                                   folder + S("/link to a")};
        QCOMPARE(modSyncFileWorks::ListFolderFiles(folder), expected);
        QCOMPARE(modSyncFileWorks::ListFolderFiles(Path(S("no such folder"))), QStringList());
    }

    void clearFolder() {
        const QString folder = Path(S("clear"));
        QVERIFY(QDir().mkpath(folder + S("/sub")));
        QVERIFY(WriteFile(folder + S("/sub/inner"), "inner"));
        QVERIFY(WriteFile(folder + S("/file"), "f"));
        QVERIFY(WriteFile(folder + S("/.hidden"), "h"));
        QVERIFY(Symlink(outside_ + S("/victim"), folder + S("/link")));
        QVERIFY(Symlink(outside_, folder + S("/folder link")));
        const auto before = Snapshot(outside_, {});

        QVERIFY(modSyncFileWorks::ClearFolder(folder));
        QCOMPARE(
            QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList{S("sub")});
        QCOMPARE(ReadFile(folder + S("/sub/inner")), QByteArray("inner"));
        QCOMPARE(Snapshot(outside_, {}), before);

        QVERIFY(modSyncFileWorks::ClearFolder(folder)); // nothing left to delete
        QVERIFY(modSyncFileWorks::ClearFolder(Path(S("no such folder"))));
        QVERIFY(Symlink(outside_, Path(S("clear link"))));
        QVERIFY(!modSyncFileWorks::ClearFolder(Path(S("clear link")))); // never emptied through a link
        QCOMPARE(Snapshot(outside_, {}), before);
    }

    // The LinkBase flag belongs to one reading of one file: it refuses a second entry there, and the
    // next reading starts without it.
    void linkBaseEntrySeenBelongsToOneReading() {
        const QByteArray two =
            SyncBuilder(2).Entry(1, S("Links.XML"), "x").Entry(1, S("Links.XML"), "y").bytes;
        QVERIFY(WriteFile(input_, two));
        const int fd = ::open(QFile::encodeName(input_).constData(), O_RDONLY);
        QVERIFY(fd >= 0);
        modSyncFileWorks::SyncFileHandle file;
        file.fd = fd;
        file.length = two.size();
        file.position = 42;
        const bool first = modSyncFileWorks::CheckSyncEntry(file);
        const bool seen = file.LinkBaseEntrySeen;
        const bool second = modSyncFileWorks::CheckSyncEntry(file);
        ::close(fd);
        QVERIFY(first);
        QVERIFY(seen);
        QVERIFY(!second);

        QVERIFY(WriteFile(input_, SyncBuilder(1).Entry(1, S("Links.XML"), "x").bytes));
        QVERIFY(modSyncFileWorks::CheckSyncFile(input_));
        QVERIFY(modSyncFileWorks::CheckSyncFile(input_));
        QVERIFY(modSyncFileWorks::UnpackSyncFile(input_, target_));
    }

    void askSaveSyncFileName() {
        skellion::test::ScriptedUi ui(state);
        ui.fileNames << S("/somewhere/chosen.Sync") << QString();
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);

        QCOMPARE(modSyncFileWorks::AskSaveSyncFileName(state.Ui()), S("/somewhere/chosen.Sync"));
        QCOMPARE(modSyncFileWorks::AskSaveSyncFileName(state.Ui()), QString());
        QCOMPARE(ui.dialogs.size(), 2);
        const auto& dialog = ui.dialogs.first();
        QVERIFY(dialog.save);
        QCOMPARE(dialog.filter, QStringLiteral("Файлы синхронизации (*.Sync)|*.Sync|Все файлы|*.*"));
        const QRegularExpression proposed(S("^Links (\\d{4}-\\d\\d-\\d\\d \\d\\d-\\d\\d-\\d\\d)\\.Sync$"));
        const auto match = proposed.match(dialog.initialFileName);
        QVERIFY2(match.hasMatch(), qPrintable(dialog.initialFileName));
        const QDateTime stamp = QDateTime::fromString(match.captured(1), S("yyyy-MM-dd HH-mm-ss"));
        QVERIFY(stamp >= before.addMSecs(-before.time().msec()) && stamp <= QDateTime::currentDateTime());
    }

    void askOpenSyncFileName() {
        skellion::test::ScriptedUi ui(state);
        ui.fileNames << S("/somewhere/chosen.Sync");

        QCOMPARE(modSyncFileWorks::AskOpenSyncFileName(state.Ui()), S("/somewhere/chosen.Sync"));
        QCOMPARE(modSyncFileWorks::AskOpenSyncFileName(state.Ui()), QString());
        QCOMPARE(ui.dialogs.size(), 2);
        QVERIFY(!ui.dialogs.first().save);
        QCOMPARE(ui.dialogs.first().filter,
                 QStringLiteral("Файлы синхронизации (*.Sync)|*.Sync|Все файлы|*.*"));
        QCOMPARE(ui.dialogs.first().initialFileName, QString());
    }

private:
    struct Caches {
        QString links;
        QString thumbs;
        QString pictures;
    };

    Caches MakeCaches(const QString& name) const {
        const QString base = Path(name);
        QDir(base).removeRecursively();
        const Caches caches{base + S("/XML/Links.XML"), base + S("/Thumbs"), base + S("/Pictures")};
        QDir().mkpath(base + S("/XML"));
        QDir().mkpath(caches.thumbs);
        QDir().mkpath(caches.pictures);
        return caches;
    }

    bool Plant(const QString& kind, const QString& path) const {
        if (kind == S("symlink to a file"))
            return Symlink(outside_ + S("/victim"), path);
        if (kind == S("symlink to a folder"))
            return Symlink(outside_ + S("/sub"), path);
        if (kind == S("dangling symlink"))
            return Symlink(outside_ + S("/created through a link"), path);
        return HardLink(outside_ + S("/victim"), path);
    }
};

SKELLION_TEST_MAIN(tst_modSyncFileWorks)
#include "tst_modSyncFileWorks.moc"
