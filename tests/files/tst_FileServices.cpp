// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/FileServices.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using outside::Durability;
using outside::FileServices;
using skellion::test::ModeOf;
using skellion::test::ReadFile;
using skellion::test::WriteFile;

namespace {

// Sets the umask for the life of the object.
class Umask {
public:
    explicit Umask(int mask)
        : old_(::umask(static_cast<mode_t>(mask))) {}
    ~Umask() { ::umask(old_); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

private:
    mode_t old_;
};

// Larger than a few steps of a copier's pipe, and no whole number of pages.
constexpr qint64 SourceSize = 3 * 1024 * 1024 + 777;

// Bytes that differ from their neighbours, so that a piece copied from the wrong place shows.
QByteArray Pattern(qint64 size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char(i * 131 % 251);
    return bytes;
}

} // namespace

Q_DECLARE_METATYPE(outside::Durability)

class tst_FileServices : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString folder_;
    QString target_;

    QStringList Names() const {
        return QDir(folder_).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                       QDir::Name);
    }

private Q_SLOTS:
    void init() {
        folder_ = dir_.filePath(QString::fromLatin1(QTest::currentTestFunction()) + QLatin1Char('-') +
                                QString::fromUtf8(QTest::currentDataTag()));
        QVERIFY(QDir().mkpath(folder_));
        target_ = folder_ + QStringLiteral("/Links.XML");
    }

    // A replacement gives the new bytes and the mode the caller asked for, and leaves nothing beside.
    void replaceFile_data() {
        QTest::addColumn<int>("existingMode"); // -1: no file there
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("umask");
        QTest::addColumn<int>("expected");
        QTest::addColumn<Durability>("durability");
        QTest::newRow("new file, kept mode: 0666 less the umask")
            << -1 << FileServices::KeepMode << 022 << 0644 << Durability::Flushed;
        QTest::newRow("replaced file keeps its mode")
            << 0640 << FileServices::KeepMode << 077 << 0640 << Durability::Flushed;
        QTest::newRow("new file with a mode: less the umask")
            << -1 << 0644 << 027 << 0640 << Durability::Flushed;
        QTest::newRow("replaced file takes the mode asked for")
            << 0600 << 0644 << 022 << 0644 << Durability::Flushed;
        QTest::newRow("unflushed, new file with a mode: less the umask")
            << -1 << 0644 << 027 << 0640 << Durability::Unflushed;
        QTest::newRow("unflushed, replaced file keeps its mode")
            << 0640 << FileServices::KeepMode << 077 << 0640 << Durability::Unflushed;
    }
    void replaceFile() {
        QFETCH(int, existingMode);
        QFETCH(int, mode);
        QFETCH(int, umask);
        QFETCH(int, expected);
        QFETCH(Durability, durability);
        if (existingMode >= 0) {
            QVERIFY(WriteFile(target_, "old bytes"));
            QCOMPARE(::chmod(QFile::encodeName(target_).constData(), mode_t(existingMode)), 0);
        }
        const Umask mask(umask);
        QCOMPARE(FileServices::ReplaceFile(target_, QByteArrayList{"new ", "", "bytes"}, mode, durability),
                 0);
        QCOMPARE(ReadFile(target_), QByteArray("new bytes"));
        QCOMPARE(ModeOf(target_), expected);
        QCOMPARE(Names(), QStringList{QStringLiteral("Links.XML")});
    }

    void replaceFileThroughALinkKeepsTheLink_data() {
        QTest::addColumn<Durability>("durability");
        QTest::newRow("flushed") << Durability::Flushed;
        QTest::newRow("unflushed") << Durability::Unflushed;
    }
    void replaceFileThroughALinkKeepsTheLink() {
        QFETCH(Durability, durability);
        const QString real = folder_ + QStringLiteral("/real.xml");
        QVERIFY(WriteFile(real, "old"));
        QVERIFY(QFile::link(real, target_));
        QCOMPARE(
            FileServices::ReplaceFile(target_, QByteArrayView("new"), FileServices::KeepMode, durability), 0);
        QVERIFY(QFileInfo(target_).isSymLink());
        QCOMPARE(ReadFile(real), QByteArray("new"));
    }

    // The temporary name beside a name of the longest length takes only its start.
    void replaceFileOfTheLongestName() {
        const QString longest = folder_ + QLatin1Char('/') + QString(NAME_MAX, QLatin1Char('n'));
        QVERIFY(WriteFile(longest, "old"));
        QCOMPARE(FileServices::ReplaceFile(longest, QByteArrayView("new")), 0);
        QCOMPARE(ReadFile(longest), QByteArray("new"));
        QCOMPARE(Names(), QStringList{QFileInfo(longest).fileName()});
    }

    // A replacement that cannot be made leaves the folder as it was.
    void replaceFileFailures_data() {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("error");
        QTest::addColumn<Durability>("durability");
        QTest::newRow("a folder in the target's place") << "folder" << EISDIR << Durability::Flushed;
        QTest::newRow("the target's folder missing") << "no folder" << ENOENT << Durability::Flushed;
        QTest::newRow("unflushed, a folder in the target's place")
            << "folder" << EISDIR << Durability::Unflushed;
        QTest::newRow("unflushed, the target's folder missing")
            << "no folder" << ENOENT << Durability::Unflushed;
    }
    void replaceFileFailures() {
        QFETCH(QString, failure);
        QFETCH(int, error);
        QFETCH(Durability, durability);
        QString target = target_;
        if (failure == QLatin1String("folder"))
            QVERIFY(QDir().mkdir(target_));
        else
            target = folder_ + QStringLiteral("/missing/Links.XML");
        const QStringList before = Names();
        QCOMPARE(
            FileServices::ReplaceFile(target, QByteArrayView("bytes"), FileServices::KeepMode, durability),
            error);
        QCOMPARE(Names(), before);
    }

    // A text file that cannot be read or written is told of in Russian.
    void textFileFailures_data() {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("error");
        QTest::newRow("a folder in the file's place") << "folder"
                                                      << "На этом месте каталог, а не файл.";
        QTest::newRow("the file's folder missing") << "no folder"
                                                   << "Нет такого файла или каталога.";
    }
    void textFileFailures() {
        QFETCH(QString, failure);
        QFETCH(QString, error);
        QString target = target_;
        if (failure == QLatin1String("folder"))
            QVERIFY(QDir().mkdir(target_));
        else
            target = folder_ + QStringLiteral("/missing/Links.XML");
        QString loaded = QStringLiteral("not yet");
        QCOMPARE(FileServices::LoadTextFile(target, loaded), QString());
        QCOMPARE(loaded, error);
        QString saved;
        QVERIFY(!FileServices::SaveTextFile(target, QStringLiteral("текст"), saved));
        QCOMPARE(saved, error);
    }

    // From a descriptor: what is left to read, whatever its size beside the writer's piece.
    void replaceFileFromADescriptor() {
        QByteArray source(600 * 1024 + 7, Qt::Uninitialized);
        for (qsizetype i = 0; i < source.size(); ++i)
            source[i] = char(i * 131 % 251);
        const QString from = folder_ + QStringLiteral("/source");
        QVERIFY(WriteFile(from, source));
        QVERIFY(WriteFile(target_, "old"));
        const int fd = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        const bool skipped = ::lseek(fd, 10, SEEK_SET) == 10;
        const int error = FileServices::ReplaceFileFrom(target_, fd);
        ::close(fd);
        QVERIFY(skipped);
        QCOMPARE(error, 0);
        QCOMPARE(ReadFile(target_), source.mid(10));
    }

    // A copier gives the target the bytes of the source from the offset on, whatever the offset's place
    // in a page and however many steps of its pipe the count takes; a target that the kernel cannot
    // splice into (one opened to append) gets them through the buffer.
    void spliceCopier_data() {
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<bool>("append");
        QTest::addColumn<int>("error");
        const qint64 size = SourceSize;
        QTest::newRow("from the start, part of a step") << qint64(0) << qint64(300 * 1024 + 3) << false << 0;
        QTest::newRow("from inside a page, many steps")
            << qint64(4097 + 38) << size - 4097 - 38 << false << 0;
        QTest::newRow("nothing") << qint64(1234) << qint64(0) << false << 0;
        QTest::newRow("source ends first") << size - 5000 << qint64(5001) << false << ENODATA;
        QTest::newRow("through the buffer, from inside a page")
            << qint64(4097 + 38) << size - 4097 - 38 << true << 0;
        QTest::newRow("through the buffer, source ends first")
            << size - 5000 << qint64(5001) << true << ENODATA;
    }
    void spliceCopier() {
        QFETCH(qint64, offset);
        QFETCH(qint64, count);
        QFETCH(bool, append);
        QFETCH(int, error);
        const QByteArray source = Pattern(SourceSize);
        const QString from = folder_ + QStringLiteral("/source");
        QVERIFY(WriteFile(from, source));
        const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
        const int out = ::open(QFile::encodeName(target_).constData(),
                               O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | (append ? O_APPEND : 0), 0600);
        QVERIFY(in >= 0 && out >= 0);
        outside::SpliceCopier copier;
        qint64 position = offset;
        const int result = copier.Copy(in, position, out, count);
        ::close(in);
        ::close(out);
        QCOMPARE(result, error);
        const qint64 copied = std::min(count, SourceSize - offset);
        QCOMPARE(position, offset + copied);
        QCOMPARE(ReadFile(target_), source.mid(offset, copied));
    }

    // One copier serves file after file, also after a copy that failed halfway through a step.
    void spliceCopierAfterAFailure() {
        const QByteArray source = Pattern(SourceSize);
        const QString from = folder_ + QStringLiteral("/source");
        QVERIFY(WriteFile(from, source));
        const QString readOnly = folder_ + QStringLiteral("/read-only");
        QVERIFY(WriteFile(readOnly, "kept"));
        const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
        const int refusing = ::open(QFile::encodeName(readOnly).constData(), O_RDONLY | O_CLOEXEC);
        const int out =
            ::open(QFile::encodeName(target_).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        QVERIFY(in >= 0 && refusing >= 0 && out >= 0);
        outside::SpliceCopier copier;
        qint64 first = 100;
        const int failed = copier.Copy(in, first, refusing, 200 * 1024);
        qint64 second = 38;
        const int copied = copier.Copy(in, second, out, SourceSize - 38);
        ::close(in);
        ::close(refusing);
        ::close(out);
        QCOMPARE(failed, EBADF);
        QCOMPARE(first, qint64(100));
        QCOMPARE(copied, 0);
        QCOMPARE(second, SourceSize);
        QCOMPARE(ReadFile(readOnly), QByteArray("kept"));
        QCOMPARE(ReadFile(target_), source.mid(38));
    }

    // A copy taken step by step, inside the kernel or through its buffer (a pipe), changes the target
    // only with its last step.
    void fileCopyInSteps_data() {
        QTest::addColumn<bool>("pipe");
        QTest::newRow("from a file") << false;
        QTest::newRow("from a pipe") << true;
    }
    void fileCopyInSteps() {
        QFETCH(bool, pipe);
        QByteArray source(40 * 1024 + 5, Qt::Uninitialized);
        for (qsizetype i = 0; i < source.size(); ++i)
            source[i] = char(i * 131 % 251);
        QVERIFY(WriteFile(target_, "old"));
        int fd = -1;
        int ends[2] = {-1, -1};
        if (pipe) {
            QVERIFY(::pipe2(ends, O_CLOEXEC) == 0);
            QCOMPARE(::write(ends[1], source.constData(), static_cast<size_t>(source.size())), source.size());
            ::close(ends[1]);
            fd = ends[0];
        } else {
            const QString from = folder_ + QStringLiteral("/source");
            QVERIFY(WriteFile(from, source));
            fd = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
        }
        QVERIFY(fd >= 0);
        int steps = 0;
        {
            outside::FileCopy copy(target_, fd, FileServices::KeepMode, Durability::Unflushed);
            while (copy.Step(4096)) {
                ++steps;
                QCOMPARE(ReadFile(target_), QByteArray("old"));
            }
            QCOMPARE(copy.Result(), 0);
            QVERIFY(!copy.Step(4096));
        }
        ::close(fd);
        QCOMPARE(steps, 11);
        QCOMPARE(ReadFile(target_), source);
        const QStringList names = pipe ? QStringList{QStringLiteral("Links.XML")}
                                       : QStringList{QStringLiteral("Links.XML"), QStringLiteral("source")};
        QCOMPARE(Names(), names);
    }

    // A cache file gets the source's bytes and the mode asked for; a source that is no plain file is
    // refused at once and the old cache file stays, and a link planted at the cache file is replaced,
    // never written through.
    void copyOverCacheFile_data() {
        QTest::addColumn<QString>("source"); // "file", "missing", "folder", "pipe" or "the target"
        QTest::addColumn<QString>("target"); // "file", "missing", "link" or "folder"
        QTest::addColumn<int>("error");
        QTest::newRow("over an old cache file") << "file"
                                                << "file" << 0;
        QTest::newRow("where no cache file was") << "file"
                                                 << "missing" << 0;
        QTest::newRow("over a planted link") << "file"
                                             << "link" << 0;
        QTest::newRow("onto itself") << "the target"
                                     << "file" << 0;
        QTest::newRow("a folder in the cache file's place") << "file"
                                                            << "folder" << EISDIR;
        QTest::newRow("the source missing") << "missing"
                                            << "file" << ENOENT;
        QTest::newRow("the source a folder") << "folder"
                                             << "file" << EISDIR;
        QTest::newRow("the source a named pipe") << "pipe"
                                                 << "file" << EINVAL;
    }
    void copyOverCacheFile() {
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(int, error);
        const QByteArray bytes = Pattern(SourceSize);
        const QString victim = folder_ + QStringLiteral("/victim");
        QVERIFY(WriteFile(victim, "keep me"));
        if (target == QLatin1String("file"))
            QVERIFY(WriteFile(target_, "old"));
        else if (target == QLatin1String("link"))
            QVERIFY(QFile::link(victim, target_));
        else if (target == QLatin1String("folder"))
            QVERIFY(QDir().mkdir(target_));
        QString from = folder_ + QStringLiteral("/source");
        if (source == QLatin1String("file"))
            QVERIFY(WriteFile(from, bytes));
        else if (source == QLatin1String("folder"))
            QVERIFY(QDir().mkdir(from));
        else if (source == QLatin1String("pipe"))
            QCOMPARE(::mkfifo(QFile::encodeName(from).constData(), 0600), 0);
        else if (source == QLatin1String("the target"))
            from = target_;
        const QStringList before = Names();
        const Umask mask(022);
        QCOMPARE(FileServices::CopyOverCacheFile(from, target_, 0644), error);
        QCOMPARE(ReadFile(victim), QByteArray("keep me"));
        QStringList after = before;
        if (error == 0 && target == QLatin1String("missing")) {
            after << QStringLiteral("Links.XML");
            after.sort();
        }
        QCOMPARE(Names(), after);
        if (error != 0) {
            QCOMPARE(QFileInfo(target_).isDir(), target == QLatin1String("folder"));
            if (target == QLatin1String("file"))
                QCOMPARE(ReadFile(target_), QByteArray("old"));
            return;
        }
        QVERIFY(!QFileInfo(target_).isSymLink());
        QCOMPARE(ReadFile(target_), from == target_ ? QByteArray("old") : bytes);
        QCOMPARE(ModeOf(target_), 0644);
    }

    // A file written again under its name is written over when it is still the one written last;
    // whatever else came to the name is left alone and a new file is written there.
    void rewriteFile_data() {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<bool>("inPlace");
        QTest::newRow("nothing, longer content") << "" << QByteArray("second answer, longer") << true;
        QTest::newRow("nothing, shorter content") << "" << QByteArray("2nd") << true;
        QTest::newRow("another file put there") << "replaced" << QByteArray("second") << false;
        QTest::newRow("a link put there") << "link" << QByteArray("second") << false;
        QTest::newRow("a second link to the file") << "hard link" << QByteArray("second") << false;
        QTest::newRow("its mode changed") << "mode" << QByteArray("second") << false;
    }
    void rewriteFile() {
        QFETCH(QString, meanwhile);
        QFETCH(QByteArray, second);
        QFETCH(bool, inPlace);
        const Umask mask(022);
        const QString other = folder_ + QStringLiteral("/other");
        FileServices::Written last;
        QCOMPARE(FileServices::RewriteFile(target_, "first answer", 0666, last), 0);
        QCOMPARE(ModeOf(target_), 0644);
        struct stat before {};
        QVERIFY(::stat(QFile::encodeName(target_).constData(), &before) == 0);
        if (meanwhile == QLatin1String("replaced")) {
            QVERIFY(QFile::rename(target_, other));
            QVERIFY(WriteFile(target_, "someone else's"));
        } else if (meanwhile == QLatin1String("link")) {
            QVERIFY(QFile::rename(target_, other));
            QVERIFY(QFile::link(other, target_));
        } else if (meanwhile == QLatin1String("hard link")) {
            QVERIFY(::link(QFile::encodeName(target_).constData(), QFile::encodeName(other).constData()) ==
                    0);
        } else if (meanwhile == QLatin1String("mode")) {
            QVERIFY(::chmod(QFile::encodeName(target_).constData(), 0600) == 0);
        }

        QCOMPARE(FileServices::RewriteFile(target_, second, 0666, last), 0);
        QCOMPARE(ReadFile(target_), second);
        QVERIFY(!QFileInfo(target_).isSymLink());
        QCOMPARE(ModeOf(target_), 0644);
        struct stat after {};
        QVERIFY(::stat(QFile::encodeName(target_).constData(), &after) == 0);
        // A file removed hands its inode on to the next one: only a file kept elsewhere tells.
        if (meanwhile != QLatin1String("mode"))
            QCOMPARE(after.st_ino == before.st_ino, inPlace);
        if (!meanwhile.isEmpty() && meanwhile != QLatin1String("mode"))
            QCOMPARE(ReadFile(other), QByteArray("first answer"));
        // Written over again from here on.
        QCOMPARE(FileServices::RewriteFile(target_, "third", 0666, last), 0);
        QCOMPARE(ReadFile(target_), QByteArray("third"));
        struct stat third {};
        QVERIFY(::stat(QFile::encodeName(target_).constData(), &third) == 0);
        QCOMPARE(third.st_ino, after.st_ino);
    }

    // An append makes a missing file, adds to one that is there, and never writes through a link.
    void appendToFile() {
        const Umask mask(022);
        QCOMPARE(FileServices::AppendToFile(target_, QByteArrayView("first "), 0666), 0);
        QCOMPARE(FileServices::AppendToFile(target_, QByteArrayView("second"), 0600), 0);
        QCOMPARE(ReadFile(target_), QByteArray("first second"));
        QCOMPARE(ModeOf(target_), 0644);

        const QString real = folder_ + QStringLiteral("/real.xml");
        const QString link = folder_ + QStringLiteral("/planted.xml");
        QVERIFY(WriteFile(real, "kept"));
        QVERIFY(QFile::link(real, link));
        QCOMPARE(FileServices::AppendToFile(link, QByteArrayView("more"), 0666), ELOOP);
        QCOMPARE(ReadFile(real), QByteArray("kept"));
    }

    void uncommittedReplacementChangesNothing() {
        QVERIFY(WriteFile(target_, "old"));
        const QStringList before = Names();
        {
            outside::FileReplacement replacement(target_);
            QCOMPARE(replacement.Error(), 0);
            QCOMPARE(replacement.Write("half of the new"), 0);
        }
        QCOMPARE(ReadFile(target_), QByteArray("old"));
        QCOMPARE(Names(), before);
    }

    // A missing target gets the new file at its name; one that turns up while the replacement is
    // written is replaced whole, a link there as the link itself, and what it names is left alone.
    void replacementOfAMissingTarget_data() {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<Durability>("durability");
        QTest::newRow("nothing there") << "" << Durability::Unflushed;
        QTest::newRow("flushed, nothing there") << "" << Durability::Flushed;
        QTest::newRow("a file made meanwhile") << "file" << Durability::Unflushed;
        QTest::newRow("a link made meanwhile") << "link" << Durability::Unflushed;
        QTest::newRow("a dangling link there from the start") << "dangling" << Durability::Unflushed;
    }
    void replacementOfAMissingTarget() {
        QFETCH(QString, meanwhile);
        QFETCH(Durability, durability);
        const QString real =
            dir_.filePath(QStringLiteral("real-") + QString::fromUtf8(QTest::currentDataTag()));
        QVERIFY(WriteFile(real, "kept"));
        if (meanwhile == QLatin1String("dangling"))
            QVERIFY(QFile::link(folder_ + QStringLiteral("/nowhere"), target_));
        outside::FileReplacement replacement(target_, FileServices::KeepMode, durability);
        QCOMPARE(replacement.Error(), 0);
        QCOMPARE(replacement.Write("new bytes"), 0);
        if (meanwhile == QLatin1String("file"))
            QVERIFY(WriteFile(target_, "made meanwhile"));
        else if (meanwhile == QLatin1String("link"))
            QVERIFY(QFile::link(real, target_));
        QCOMPARE(replacement.Commit(), 0);
        QVERIFY(!QFileInfo(target_).isSymLink());
        QCOMPARE(ReadFile(target_), QByteArray("new bytes"));
        QCOMPARE(ReadFile(real), QByteArray("kept"));
        QCOMPARE(Names(), QStringList{QStringLiteral("Links.XML")});
    }

    // A new file is never made through whatever lies at its name already.
    void writeNewFile_data() {
        QTest::addColumn<QString>("existing");
        QTest::addColumn<int>("error");
        QTest::newRow("nothing there") << "" << 0;
        QTest::newRow("a file there") << "file" << EEXIST;
        QTest::newRow("a link to a file not yet made") << "dangling link" << EEXIST;
    }
    void writeNewFile() {
        QFETCH(QString, existing);
        QFETCH(int, error);
        const QString path = folder_ + QStringLiteral("/new.jpg");
        const QString victim = folder_ + QStringLiteral("/victim");
        if (existing == QLatin1String("file"))
            QVERIFY(WriteFile(path, "old"));
        else if (existing == QLatin1String("dangling link"))
            QVERIFY(QFile::link(victim, path));

        const Umask mask(022);
        QCOMPARE(FileServices::WriteNewFile(path, "picture", 0644), error);
        if (error == 0) {
            QCOMPARE(ReadFile(path), QByteArray("picture"));
            QCOMPARE(ModeOf(path), 0644);
        } else if (existing == QLatin1String("file")) {
            QCOMPARE(ReadFile(path), QByteArray("old"));
        } else {
            QVERIFY(QFileInfo(path).isSymLink());
            QVERIFY(!QFileInfo::exists(victim));
        }
    }

    void isTemporaryName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("temporary");
        QTest::newRow("hidden name, six letters and digits, .tmp") << ".Links.XML.a1B2c3.tmp" << true;
        QTest::newRow("name of one character") << ".x.000000.tmp" << true;
        QTest::newRow("not hidden") << "Links.XML.a1B2c3.tmp" << false;
        QTest::newRow("five letters") << ".Links.XML.a1B2c.tmp" << false;
        QTest::newRow("seven letters") << ".Links.XML.a1B2c3d.tmp" << false;
        QTest::newRow("a sign among the letters") << ".Links.XML.a1-2c3.tmp" << false;
        QTest::newRow("a non-ASCII letter") << ".Links.XML.a1Б2c3.tmp" << false;
        QTest::newRow("more after .tmp") << ".Links.XML.a1B2c3.tmp.keep" << false;
        QTest::newRow("capital TMP") << ".Links.XML.a1B2c3.TMP" << false;
        QTest::newRow("no target name") << "..a1B2c3.tmp" << false;
        QTest::newRow("only the tail") << ".a1B2c3.tmp" << false;
    }
    void isTemporaryName() {
        QFETCH(QString, name);
        QFETCH(bool, temporary);
        QCOMPARE(FileServices::IsTemporaryName(name), temporary);
    }

    // Only plain files of the pattern go; a link or a folder of such a name is not the writer's.
    void removeLeftovers() {
        const QString outsideFile = dir_.filePath(QStringLiteral("outside"));
        QVERIFY(WriteFile(outsideFile, "kept"));
        QVERIFY(WriteFile(folder_ + QStringLiteral("/.Links.XML.a1B2c3.tmp"), "leftover"));
        QVERIFY(WriteFile(folder_ + QStringLiteral("/Links.XML"), "base"));
        QVERIFY(WriteFile(folder_ + QStringLiteral("/.Links.XML.a1B2c3.tmp.keep"), "alike"));
        QVERIFY(QFile::link(outsideFile, folder_ + QStringLiteral("/.a.jpg.Zz09Ab.tmp")));
        QVERIFY(QDir().mkdir(folder_ + QStringLiteral("/.b.jpg.Zz09Ab.tmp")));
        // A link that leads nowhere and a special file of that name go with the files.
        QVERIFY(QFile::link(folder_ + QStringLiteral("/nowhere"),
                            folder_ + QStringLiteral("/.c.jpg.Zz09Ab.tmp")));
        QCOMPARE(
            ::mkfifo(QFile::encodeName(folder_ + QStringLiteral("/.d.jpg.Zz09Ab.tmp")).constData(), 0600), 0);

        FileServices::RemoveLeftovers(folder_);
        QCOMPARE(Names(), (QStringList{QStringLiteral(".Links.XML.a1B2c3.tmp.keep"),
                                       QStringLiteral(".a.jpg.Zz09Ab.tmp"),
                                       QStringLiteral(".b.jpg.Zz09Ab.tmp"), QStringLiteral("Links.XML")}));
        QCOMPARE(ReadFile(outsideFile), QByteArray("kept"));
    }

    // A cache of many pictures keeps every one of them; the leftovers among them go.
    void removeLeftoversAmongManyFiles() {
        for (int i = 0; i < 3000; ++i)
            QVERIFY(WriteFile(folder_ + QStringLiteral("/http~~~t.example~%1.jpg").arg(i), "p"));
        QVERIFY(WriteFile(folder_ + QStringLiteral("/.http~~~t.example~7.jpg.Qw3rT9.tmp"), "half"));
        QVERIFY(WriteFile(folder_ + QStringLiteral("/.Снимок.jpg.a1B2c3.tmp"), "half"));
        QVERIFY(WriteFile(folder_ + QStringLiteral("/.hidden"), "kept"));

        FileServices::RemoveLeftovers(folder_);
        const QStringList names = Names();
        QCOMPARE(names.size(), 3001);
        QVERIFY(names.contains(QStringLiteral(".hidden")));
        QVERIFY(!names.contains(QStringLiteral(".Снимок.jpg.a1B2c3.tmp")));
        QVERIFY(names.contains(QStringLiteral("http~~~t.example~2999.jpg")));
    }

    // A name is taken by its bytes: one that is no UTF-8 goes all the same.
    void removeLeftoverOfANameThatIsNoUtf8() {
        const QByteArray name = QFile::encodeName(folder_) + "/.\xD0.jpg.a1B2c3.tmp";
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        QVERIFY(fd >= 0);
        ::close(fd);
        QVERIFY(WriteFile(folder_ + QStringLiteral("/Links.XML"), "base"));

        FileServices::RemoveLeftovers(folder_);
        QCOMPARE(Names(), QStringList{QStringLiteral("Links.XML")});
    }

    void removeLeftoversOfAMissingFolder() {
        FileServices::RemoveLeftovers(folder_ + QStringLiteral("/none"));
        QVERIFY(!QFileInfo::exists(folder_ + QStringLiteral("/none")));
    }
};

SKELLION_TEST_MAIN(tst_FileServices)
#include "tst_FileServices.moc"
