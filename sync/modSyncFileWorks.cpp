// SPDX-License-Identifier: GPL-3.0-or-later
#include "sync/modSyncFileWorks.h"

#include "files/FileServices.h"
#include "linkbase/InParts.h"
#include "platform/Application.h"
#include "platform/SupportLibrary.h"
#include "prompts/FileDialog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace modSyncFileWorks {

namespace {

constexpr qint64 SignatureSize = 38;
constexpr qint32 MaxNameLength = 260;
constexpr qint64 MaxDataLength = std::numeric_limits<qint32>::max();
constexpr qint64 WindowSize = 64 * 1024;
// The fields of an entry before its data: kind, name length, the longest name, data length.
constexpr qint64 EntryHeadSize = 12 + 2 * MaxNameLength;
// Written data is sent to the disk every so often, so that the final flush has little left to do.
constexpr qint64 WritebackStep = qint64(8) << 20;
// Fewer files than this a part are written on the calling thread alone.
constexpr qint64 MinFilesPerPart = 8;

static_assert(sizeof(outside::ApplicationIdentifier) == SignatureSize + 1);

QString SyncFilter() {
    return QStringLiteral("Файлы синхронизации (*.Sync)|*.Sync|Все файлы|*.*");
}

class Fd {
public:
    explicit Fd(int fd)
        : fd_(fd) {}
    Fd(Fd&& other) noexcept
        : fd_(std::exchange(other.fd_, -1)) {}
    ~Fd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd& operator=(Fd&&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // A close that reports the write errors that the file system may only see now.
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

void AppendInt32(QByteArray& out, qint32 value) {
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

qint64 BytesLeft(const SyncFileHandle& file) {
    return file.length - file.position;
}

// Reads at least size bytes from the position into the window, more when the entries look small.
bool Fill(SyncFileHandle& file, qint64 size) {
    const qint64 want = std::min(BytesLeft(file), std::max(size, file.readAhead));
    file.window.resize(want);
    file.windowStart = file.position;
    qint64 done = 0;
    while (done < want) {
        const ssize_t n = ::pread(file.fd, file.window.data() + done, static_cast<size_t>(want - done),
                                  static_cast<off_t>(file.position + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            file.window.clear();
            return false;
        }
        done += n;
    }
    return true;
}

bool ReadBytes(SyncFileHandle& file, char* data, qint64 size) {
    if (size > BytesLeft(file))
        return false;
    qint64 offset = file.position - file.windowStart;
    if (offset < 0 || offset + size > file.window.size()) {
        if (!Fill(file, size))
            return false;
        offset = 0;
    }
    std::memcpy(data, file.window.constData() + offset, static_cast<size_t>(size));
    file.position += size;
    return true;
}

bool ReadInt32(SyncFileHandle& file, qint32& value) {
    char bytes[4];
    if (!ReadBytes(file, bytes, 4))
        return false;
    value = qFromLittleEndian<qint32>(bytes);
    return true;
}

bool Skip(SyncFileHandle& file, qint64 size) {
    if (size > BytesLeft(file))
        return false;
    file.position += size;
    return true;
}

// After the data of an entry: a small entry is closely followed by the next ones, so a window is worth
// reading; after a large one, only the fields of the next entry.
void PassedData(SyncFileHandle& file, qint64 dataLength) {
    file.readAhead = dataLength < WindowSize / 4 ? WindowSize : EntryHeadSize;
}

// Opens a file for reading, refusing anything that is not a regular file (a FIFO would block).
Fd OpenRegularFile(const QString& path, qint64& size) {
    Fd fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat info {};
    if (!fd.valid() || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return Fd(-1);
    size = info.st_size;
    return fd;
}

bool ReadKind(SyncFileHandle& file, qint32& kind) {
    if (!ReadInt32(file, kind) || kind < LinkBase || kind > Picture)
        return false;
    if (kind == LinkBase) {
        if (file.LinkBaseEntrySeen)
            return false;
        file.LinkBaseEntrySeen = true;
    }
    return true;
}

bool ReadNameLength(SyncFileHandle& file, qint32& nameLength) {
    return ReadInt32(file, nameLength) && nameLength >= 1 && nameLength <= MaxNameLength;
}

// Reads the header and the entries of the open file, one step per entry; true exactly when the file
// ends after as many entries as the header declares.
template <typename EntryStep> bool ReadEntriesOf(int fd, qint64 length, EntryStep step) {
    SyncFileHandle file;
    file.fd = fd;
    file.length = length;
    char signature[SignatureSize];
    qint32 count = 0;
    if (!ReadBytes(file, signature, SignatureSize) ||
        std::memcmp(signature, outside::ApplicationIdentifier, SignatureSize) != 0 ||
        !ReadInt32(file, count) || count < 1)
        return false;
    qint32 seen = 0;
    while (file.position < file.length) {
        // A byte after the last declared entry makes the file invalid; no need to read on.
        if (seen == count || !step(file))
            return false;
        ++seen;
    }
    return seen == count;
}

// Opens a sync file that is there and not empty; an invalid descriptor otherwise.
Fd OpenSyncFile(const QString& path, qint64& length) {
    if (!outside::qsIsFileExist(path) || outside::qsGetFileSize(path) == 0)
        return Fd(-1);
    return OpenRegularFile(path, length);
}

template <typename EntryStep> bool ReadEntries(const QString& path, EntryStep step) {
    qint64 length = 0;
    const Fd fd = OpenSyncFile(path, length);
    return fd.valid() && ReadEntriesOf(fd.get(), length, step);
}

bool IsBareName(const QString& name) {
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() == 0)
            return false;
    }
    return true;
}

QString UnpackedName(qint32 kind, const QString& name) {
    switch (kind) {
    case Thumbnail:
        return QStringLiteral("Thumbs_") + name;
    case Picture:
        return QStringLiteral("Pictures_") + name;
    default:
        return name;
    }
}

int OpenFolder(const QString& folder) {
    return ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Starts the disk writes of what was written since the last start, so that they overlap the copying.
void StartWriteback(const SyncFileHandle& file, qint64& started) {
    if (file.position - started < WritebackStep)
        return;
    // Only a hint: a write error shows at the final flush.
    ::sync_file_range(file.fd, started, file.position - started, SYNC_FILE_RANGE_WRITE);
    started = file.position;
}

// An entry to unpack: the file's name in the target folder and where its data lies in the sync file.
struct UnpackedFile {
    QByteArray name;
    qint64 offset = 0;
    qint64 length = 0;
};

// Reads the fields of the entry at the position and passes its data; false when the fields are wrong
// or the name is not a bare file name. Every length is known to fit before a file is touched.
bool ReadUnpackedFile(SyncFileHandle& file, UnpackedFile& entry) {
    qint32 kind = 0;
    qint32 nameLength = 0;
    if (!ReadKind(file, kind) || !ReadNameLength(file, nameLength))
        return false;
    char units[2 * MaxNameLength];
    if (!ReadBytes(file, units, 2 * qint64(nameLength)))
        return false;
    QString name(nameLength, Qt::Uninitialized);
    for (qint32 i = 0; i < nameLength; ++i)
        name[i] = QChar(qFromLittleEndian<quint16>(units + 2 * i));
    if (!IsBareName(name))
        return false;
    qint32 dataLength = 0;
    if (!ReadInt32(file, dataLength) || dataLength < 0 || dataLength > BytesLeft(file))
        return false;
    entry.name = QFile::encodeName(UnpackedName(kind, name));
    entry.offset = file.position;
    entry.length = dataLength;
    file.position += dataLength;
    PassedData(file, dataLength);
    return true;
}

// Writes the file of an entry into the open folder; 0 or the errno value of the failure.
int WriteUnpackedFile(int folder, int source, const UnpackedFile& entry, outside::SpliceCopier& copier) {
    // The file is created afresh and never reached through a link: whatever lies under its name (a
    // link planted there, the file of an earlier entry) goes first.
    int fd = outside::FileServices::CreateNewFileAt(folder, entry.name, 0666);
    if (fd < 0 && errno == EEXIST) {
        if (::unlinkat(folder, entry.name.constData(), 0) != 0 && errno != ENOENT)
            return errno;
        fd = outside::FileServices::CreateNewFileAt(folder, entry.name, 0666);
    }
    if (fd < 0)
        return errno;
    Fd out(fd);
    // Reserving the blocks at once spares the file system a reservation for every block the copy
    // writes. Only a hint: the size stays as copied, so a failed copy leaves the same file as without.
    if (entry.length > 0)
        ::fallocate(out.get(), FALLOC_FL_KEEP_SIZE, 0, entry.length);
    qint64 offset = entry.offset;
    if (const int error = copier.Copy(source, offset, out.get(), entry.length); error != 0)
        return error;
    return out.close() ? 0 : errno;
}

} // namespace

QStringList ListFolderFiles(const QString& folder) {
    QStringList paths;
    if (folder.isEmpty())
        return paths;
    // Files follows links to files; broken links, FIFOs and devices are left out.
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& name : names)
        paths.append(outside::qsBuildFileName(folder, name));
    return paths;
}

bool WriteSyncFile(const QString& SyncPath, const QString& LinksPath, const QString& ThumbsFolder,
                   const QString& PicturesFolder) {
    if (!outside::qsIsFileExist(LinksPath))
        return false;
    const QStringList thumbs = ListFolderFiles(ThumbsFolder);
    const QStringList pictures = ListFolderFiles(PicturesFolder);
    const qint64 count = qint64(thumbs.size()) + 1 + qint64(pictures.size());
    if (count > std::numeric_limits<qint32>::max())
        return false;

    // A file that its owner made read-only is not replaced.
    const QFileInfo existing(SyncPath);
    if (existing.exists() && !existing.isWritable())
        return false;
    // An export that was killed leaves its temporary file beside the target, in a folder that no
    // start-up looks into: the next export to that name takes it away.
    outside::FileServices::RemoveTemporariesOf(SyncPath);
    outside::FileReplacement out(SyncPath);
    if (out.Error() != 0)
        return false;
    SyncFileHandle file;
    file.fd = out.Handle();
    QByteArray header(outside::ApplicationIdentifier, SignatureSize);
    AppendInt32(header, static_cast<qint32>(count));
    bool written = outside::FileServices::WriteAll(file.fd, header) == 0;
    file.position = header.size();
    qint64 sentToDisk = 0;
    const auto writeEntry = [&](const QString& path, SyncEntryKind kind) {
        if (!WriteSyncEntry(file, path, kind))
            return false;
        StartWriteback(file, sentToDisk);
        return true;
    };
    written = written && writeEntry(LinksPath, LinkBase);
    for (qsizetype i = 0; written && i < thumbs.size(); ++i)
        written = writeEntry(thumbs.at(i), Thumbnail);
    for (qsizetype i = 0; written && i < pictures.size(); ++i)
        written = writeEntry(pictures.at(i), Picture);
    return written && out.Commit() == 0;
}

bool WriteSyncEntry(SyncFileHandle& SyncFile, const QString& path, SyncEntryKind kind) {
    qint64 size = 0;
    const Fd source = OpenRegularFile(path, size);
    // The data length is a signed 32-bit field: a larger file cannot be framed.
    if (!source.valid() || size > MaxDataLength)
        return false;

    const QString name = outside::qsGetFileName(path);
    QByteArray head;
    head.reserve(12 + 2 * name.size());
    AppendInt32(head, kind);
    AppendInt32(head, static_cast<qint32>(name.size()));
    for (const QChar c : name) {
        char unit[2];
        qToLittleEndian(c.unicode(), unit);
        head.append(unit, 2);
    }
    AppendInt32(head, static_cast<qint32>(size));
    if (outside::FileServices::WriteAll(SyncFile.fd, head) != 0)
        return false;
    SyncFile.position += head.size();

    qint64 sourceOffset = 0;
    if (SyncFile.copier.Copy(source.get(), sourceOffset, SyncFile.fd, size) != 0)
        return false;
    SyncFile.position += size;
    return true;
}

bool CheckSyncFile(const QString& path) {
    return ReadEntries(path, CheckSyncEntry);
}

bool CheckSyncEntry(SyncFileHandle& SyncFile) {
    qint32 kind = 0;
    qint32 nameLength = 0;
    qint32 dataLength = 0;
    if (!ReadKind(SyncFile, kind) || !ReadNameLength(SyncFile, nameLength) ||
        !Skip(SyncFile, 2 * qint64(nameLength)) || !ReadInt32(SyncFile, dataLength) || dataLength < 0 ||
        !Skip(SyncFile, dataLength))
        return false;
    PassedData(SyncFile, dataLength);
    return true;
}

bool UnpackSyncFile(const QString& path, const QString& TargetFolder) {
    int writeError = 0;
    return UnpackSyncFile(path, TargetFolder, writeError);
}

bool UnpackSyncFile(const QString& path, const QString& TargetFolder, int& WriteError) {
    WriteError = 0;
    if (!outside::qsIsFileExist(path) || outside::qsGetFileSize(path) == 0)
        return false;
    if (!outside::qsIsDirectoryExist(TargetFolder))
        ::mkdir(QFile::encodeName(TargetFolder).constData(), 0700);
    if (!outside::qsIsDirectoryExist(TargetFolder) || !ClearFolder(TargetFolder))
        return false;
    qint64 length = 0;
    const Fd syncFile = OpenRegularFile(path, length);
    const Fd folder(OpenFolder(TargetFolder));
    if (!syncFile.valid() || !folder.valid())
        return false;
    // The fields are read first, which costs little: the entries lie in one file, the fields of each
    // before its data. The files of the entries before a wrong one are written all the same.
    std::vector<UnpackedFile> files;
    const bool whole = ReadEntriesOf(syncFile.get(), length, [&files](SyncFileHandle& file) {
        UnpackedFile entry;
        if (!ReadUnpackedFile(file, entry))
            return false;
        files.push_back(std::move(entry));
        return true;
    });
    // The copying of page cache to page cache takes a core's whole time: the files are written on
    // every core at hand. The files of one name are written by one part, in the order of the entries,
    // so that the later one stays.
    const qint64 parts = PartsFor(qint64(files.size()), MinFilesPerPart);
    std::vector<int> errors(static_cast<size_t>(parts), 0);
    std::atomic<bool> failed = false;
    InParts(parts, parts, [&](qint64 part, qint64, qint64) {
        outside::SpliceCopier copier;
        for (const UnpackedFile& entry : files) {
            if (qint64(qHash(entry.name) % size_t(parts)) != part)
                continue;
            if (failed.load(std::memory_order_relaxed))
                return;
            if (const int error = WriteUnpackedFile(folder.get(), syncFile.get(), entry, copier);
                error != 0) {
                errors[static_cast<size_t>(part)] = error;
                failed = true;
                return;
            }
        }
    });
    for (const int error : errors) {
        if (error != 0) {
            WriteError = error;
            return false;
        }
    }
    return whole;
}

bool UnpackSyncEntry(SyncFileHandle& SyncFile, const QString& TargetFolder) {
    UnpackedFile entry;
    if (!ReadUnpackedFile(SyncFile, entry))
        return false;
    const Fd folder(OpenFolder(TargetFolder));
    if (!folder.valid())
        return false;
    return WriteUnpackedFile(folder.get(), SyncFile.fd, entry, SyncFile.copier) == 0;
}

bool ClearFolder(const QString& folder) {
    Fd fd(OpenFolder(folder));
    if (!fd.valid())
        return errno == ENOENT;
    DIR* dir = ::fdopendir(::dup(fd.get()));
    if (!dir)
        return false;
    std::vector<QByteArray> names;
    bool listed = true;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            listed = errno == 0;
            break;
        }
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN) {
            struct stat info {};
            if (::fstatat(fd.get(), name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode))
                type = DT_DIR;
        }
        if (type != DT_DIR)
            names.emplace_back(name);
    }
    ::closedir(dir);
    if (!listed)
        return false;
    bool removed = true;
    for (const QByteArray& name : names) {
        if (::unlinkat(fd.get(), name.constData(), 0) != 0 && errno != ENOENT)
            removed = false;
    }
    return removed;
}

QString AskSaveSyncFileName(outside::UiPort& ui) {
    outside::FileDialog dialog;
    dialog.Filter = SyncFilter();
    dialog.InitialFileName = QStringLiteral("Links ") +
                             QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH-mm-ss")) +
                             QStringLiteral(".Sync");
    return dialog.ShowSave(ui) ? dialog.FileName : QString();
}

QString AskOpenSyncFileName(outside::UiPort& ui) {
    outside::FileDialog dialog;
    dialog.Filter = SyncFilter();
    return dialog.ShowOpen(ui) ? dialog.FileName : QString();
}

} // namespace modSyncFileWorks
