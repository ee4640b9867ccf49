// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/FileServices.h"

#include "platform/SystemErrorText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace outside {

namespace {
// Read in pieces that stay in the processor's cache: the system copies into them far faster than
// into a large buffer that it touches for the first time.
constexpr qint64 ReadPiece = 256 * 1024;
// A step of a copy inside the kernel; one call copies at most about 2 GB anyway.
constexpr size_t CopyStep = 64 * 1024 * 1024;
// The letters of a temporary name that tell one from another.
constexpr qsizetype UniqueLength = 6;
constexpr char TemporaryEnd[] = ".tmp";

QByteArray FolderOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
}

void SyncFolder(const QByteArray& folder) {
    // The rename itself is only durable once the folder is flushed.
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The failures of a copy inside the kernel (copy_file_range, splice) that say only that these files
// cannot be copied so.
bool InKernelRefused(int error) {
    return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == EPERM;
}

// How every temporary name of a file of the name given begins: a dot, the name, a dot. A name of the
// longest length a folder takes still gets a temporary name: its start stands for it, cut where a
// character starts.
QByteArray TemporaryStem(QByteArrayView fileName) {
    qsizetype keep = std::min(fileName.size(),
                              qsizetype(NAME_MAX - 2 - UniqueLength - qsizetype(sizeof TemporaryEnd - 1)));
    while (keep > 0 && keep < fileName.size() && (static_cast<unsigned char>(fileName[keep]) & 0xC0) == 0x80)
        --keep;
    return '.' + fileName.first(keep).toByteArray() + '.';
}

// Whether a name ends as a temporary one: a dot, six letters or digits, ".tmp".
bool HasTemporaryEnd(QByteArrayView name) {
    constexpr qsizetype tail = 1 + UniqueLength + qsizetype(sizeof TemporaryEnd - 1);
    if (name.size() < 2 + tail || name.front() != '.' || !name.endsWith(TemporaryEnd) ||
        name[name.size() - tail] != '.')
        return false;
    const QByteArrayView unique = name.sliced(name.size() - tail + 1, UniqueLength);
    return std::all_of(unique.begin(), unique.end(),
                       [](char c) { return c > 0 && std::isalnum(static_cast<unsigned char>(c)); });
}

// The entries of folder (open) that pass keep: not folders, and no links to something that is there
// (such a link is not the writer's, whatever it points to; one that leads nowhere goes with the files).
template <typename Keep> void RemoveEntries(const QString& folder, Keep keep) {
    DIR* const dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return;
    std::vector<QByteArray> found;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArrayView name(entry->d_name);
        if (!keep(name))
            continue;
        struct stat info {};
        if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(info.st_mode))
            continue;
        if (S_ISLNK(info.st_mode) && ::fstatat(::dirfd(dir), entry->d_name, &info, 0) == 0)
            continue;
        found.push_back(name.toByteArray());
    }
    // By the bytes of the name: a name that is no UTF-8 would not come back the same through a QString.
    for (const QByteArray& name : found)
        ::unlinkat(::dirfd(dir), name.constData(), 0);
    ::closedir(dir);
}

// Runs make (which answers -1 and errno when it fails) on fresh names of the temporary pattern beside
// target until one is free; temporary is the name taken, or empty.
template <typename Make> int OnTemporaryName(const QByteArray& target, QByteArray& temporary, Make make) {
    static constexpr char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray stem = TemporaryStem(QByteArrayView(target).sliced(slash + 1));
    for (int attempt = 0; attempt < 100; ++attempt) {
        char unique[UniqueLength];
        for (char& c : unique)
            c = Letters[QRandomGenerator::global()->bounded(int(sizeof Letters - 1))];
        temporary = target.left(slash + 1) + stem + QByteArrayView(unique, UniqueLength) + TemporaryEnd;
        const int result = make(temporary);
        if (result >= 0)
            return result;
        if (errno != EEXIST)
            break;
    }
    const int error = errno;
    temporary.clear();
    errno = error;
    return -1;
}

} // namespace

std::optional<FileServices::Stamp> FileServices::StampOf(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    const auto nanoseconds = [](const timespec& time) {
        return static_cast<qint64>(time.tv_sec) * 1000000000 + time.tv_nsec;
    };
    return Stamp{info.st_dev, info.st_ino, info.st_size, nanoseconds(info.st_mtim),
                 nanoseconds(info.st_ctim)};
}

QByteArray FileServices::Buffer(qsizetype size) {
    QByteArray buffer(size, Qt::Uninitialized);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // A first touch of every 4 KB page costs a fault; for tens of megabytes huge pages spare nearly all.
    constexpr std::uintptr_t Huge = 2 * 1024 * 1024;
    if (size >= 4 * static_cast<qsizetype>(Huge)) {
        const auto start = reinterpret_cast<std::uintptr_t>(buffer.data());
        const std::uintptr_t first = (start + Huge - 1) & ~(Huge - 1);
        const std::uintptr_t last = (start + static_cast<std::uintptr_t>(size)) & ~(Huge - 1);
        if (last > first)
            ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
#endif
    return buffer;
}

QByteArray FileServices::LoadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {};
    const qint64 size = file.size();
    if (size <= 0)
        return file.readAll(); // a file of the system's whose size is not known beforehand
    QByteArray data = Buffer(static_cast<qsizetype>(size));
    QByteArray piece(static_cast<qsizetype>(std::min(size, ReadPiece)), Qt::Uninitialized);
    qint64 got = 0;
    while (got < size) {
        const qint64 read = file.read(piece.data(), std::min<qint64>(piece.size(), size - got));
        if (read < 0)
            return {};
        if (read == 0)
            break; // the file became shorter meanwhile
        std::memcpy(data.data() + got, piece.constData(), static_cast<size_t>(read));
        got += read;
    }
    data.truncate(static_cast<qsizetype>(got));
    return data;
}

bool FileServices::SaveFile(const QString& path, const QByteArray& data, Durability durability) {
    return ReplaceFile(path, QByteArrayView(data), KeepMode, durability) == 0;
}

int FileServices::ReplaceFile(const QString& path, QByteArrayView data, int mode, Durability durability) {
    FileReplacement file(path, mode, durability);
    if (file.Error() != 0)
        return file.Error();
    const int error = file.Write(data);
    return error != 0 ? error : file.Commit();
}

int FileServices::ReplaceFile(const QString& path, const QByteArrayList& blocks, int mode,
                              Durability durability) {
    FileReplacement file(path, mode, durability);
    if (file.Error() != 0)
        return file.Error();
    qint64 size = 0;
    for (const QByteArray& block : blocks)
        size += block.size();
    // Reserving the blocks at once spares the file system a reservation for every piece written. Only a
    // hint: the size stays as written.
    if (size > 0)
        ::fallocate(file.Handle(), FALLOC_FL_KEEP_SIZE, 0, size);
    for (const QByteArray& block : blocks) {
        if (const int error = file.Write(block); error != 0)
            return error;
    }
    return file.Commit();
}

int FileServices::ReplaceFileFrom(const QString& path, int source, int mode, Durability durability) {
    FileCopy copy(path, source, mode, durability);
    while (copy.Step(CopyStep)) {
    }
    return copy.Result();
}

FileCopy::FileCopy(const QString& path, int source, int mode, Durability durability)
    : file_(path, mode, durability)
    , source_(source) {
    if (file_.Error() != 0)
        return;
    // Reserving what is left of a file at once spares the file system a reservation for every piece
    // copied. Only a hint: the size stays as copied.
    struct stat info {};
    const off_t at = ::lseek(source, 0, SEEK_CUR);
    if (at >= 0 && ::fstat(source, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > at)
        ::fallocate(file_.Handle(), FALLOC_FL_KEEP_SIZE, 0, info.st_size - at);
}

bool FileCopy::Finish(int result) {
    over_ = true;
    result_ = result;
    return false;
}

bool FileCopy::Step(qint64 max) {
    if (over_)
        return false;
    if (file_.Error() != 0)
        return Finish(file_.Error());
    max = std::max<qint64>(max, 1);
#ifdef __linux__
    // Copied inside the kernel, without a pass through the program's memory; the buffer below is for
    // what cannot be copied so (a pipe, another file system on an older kernel).
    while (inKernel_) {
        const ssize_t copied =
            ::copy_file_range(source_, nullptr, file_.Handle(), nullptr, static_cast<size_t>(max), 0);
        if (copied == 0)
            return Finish(file_.Commit());
        if (copied > 0) {
            first_ = false;
            return true;
        }
        if (errno == EINTR)
            continue;
        if (!first_ || !(InKernelRefused(errno) || errno == EBADF))
            return Finish(errno);
        inKernel_ = false;
    }
#endif
    first_ = false;
    if (piece_.isEmpty())
        piece_ = QByteArray(ReadPiece, Qt::Uninitialized);
    const auto take = static_cast<size_t>(std::min<qint64>(piece_.size(), max));
    for (;;) {
        const ssize_t got = ::read(source_, piece_.data(), take);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return Finish(errno);
        if (got == 0)
            return Finish(file_.Commit());
        if (const int error = file_.Write(QByteArrayView(piece_.constData(), got)); error != 0)
            return Finish(error);
        return true;
    }
}

int FileServices::CopyOverCacheFile(const QString& source, const QString& target, int mode,
                                    Durability durability) {
    CacheFileCopy copy(source, target, mode, durability);
    while (copy.Step(CopyStep)) {
    }
    return copy.Result();
}

CacheFileCopy::CacheFileCopy(const QString& source, const QString& target, int mode, Durability durability)
    : source_(source)
    , target_(target)
    , mode_(mode)
    , durability_(durability) {}

CacheFileCopy::~CacheFileCopy() {
    copy_.reset();
    if (in_ >= 0)
        ::close(in_);
}

bool CacheFileCopy::Start() {
    // Non-blocking, so that a named pipe cannot hang the copy; it is refused below.
    in_ = ::open(QFile::encodeName(source_).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in_ < 0)
        return Finish(errno);
    struct stat info {};
    if (::fstat(in_, &info) != 0 || !S_ISREG(info.st_mode))
        return Finish(S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
    const QByteArray target = QFile::encodeName(target_);
    struct stat old {};
    if (::lstat(target.constData(), &old) == 0 && S_ISLNK(old.st_mode) && ::unlink(target.constData()) != 0)
        return Finish(errno);
    copy_.emplace(target_, in_, mode_, durability_);
    return true;
}

bool CacheFileCopy::Finish(int result) {
    over_ = true;
    result_ = result;
    copy_.reset();
    if (in_ >= 0)
        ::close(std::exchange(in_, -1));
    return false;
}

bool CacheFileCopy::Step(qint64 max) {
    if (over_ || (!copy_ && !Start()))
        return false;
    if (!copy_->Step(max))
        return Finish(copy_->Result());
    return true;
}

int FileServices::WriteNewFile(const QString& path, QByteArrayView data, int mode) {
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          static_cast<mode_t>(mode));
    if (fd < 0)
        return errno;
    int error = WriteAll(fd, data);
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0)
        ::unlink(name.constData());
    return error;
}

int FileServices::RewriteFile(const QString& path, QByteArrayView data, int mode, Written& last) {
    const QByteArray name = QFile::encodeName(path);
    if (name == last.path) {
        // Neither a link nor a pipe is opened: the file must be the one written last.
        const int fd = ::open(name.constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat info {};
        if (fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1 &&
            info.st_dev == last.device && info.st_ino == last.inode && (info.st_mode & 07777) == last.mode) {
            int error = WriteAll(fd, data);
            if (error == 0 && info.st_size > data.size() && ::ftruncate(fd, data.size()) != 0)
                error = errno;
            if (::close(fd) != 0 && error == 0)
                error = errno;
            if (error != 0) {
                ::unlink(name.constData());
                last = {};
            }
            return error;
        }
        if (fd >= 0)
            ::close(fd);
    }
    last = {};
    ::unlink(name.constData());
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          static_cast<mode_t>(mode));
    if (fd < 0)
        return errno;
    struct stat info {};
    int error = ::fstat(fd, &info) == 0 ? WriteAll(fd, data) : errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0) {
        ::unlink(name.constData());
        return error;
    }
    last = {name, static_cast<quint64>(info.st_dev), static_cast<quint64>(info.st_ino),
            static_cast<quint32>(info.st_mode & 07777)};
    return 0;
}

int FileServices::AppendToFile(const QString& path, QByteArrayView data, int mode) {
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd < 0)
        return errno;
    const int error = WriteAll(fd, data);
    return ::close(fd) != 0 && error == 0 ? errno : error;
}

int FileServices::CreateNewFileAt(int folder, const QByteArray& name, int mode) {
    return ::openat(folder, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    static_cast<mode_t>(mode));
}

int FileServices::WriteAll(int fd, QByteArrayView data) {
    const char* next = data.data();
    size_t left = static_cast<size_t>(data.size());
    while (left > 0) {
        const ssize_t written = ::write(fd, next, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return errno;
        if (written == 0)
            return EIO;
        next += written;
        left -= static_cast<size_t>(written);
    }
    return 0;
}

bool FileServices::IsOutOfSpace(int error) {
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

bool FileServices::IsTemporaryName(const QString& name) {
    return HasTemporaryEnd(QFile::encodeName(name));
}

void FileServices::RemoveLeftovers(const QString& folder) {
    // The caches hold a file per picture, a hundred thousand of them in a large base: only the names
    // are read, and only an entry of a temporary name is looked at further.
    RemoveEntries(folder, HasTemporaryEnd);
}

void FileServices::RemoveTemporariesOf(const QString& path) {
    const QFileInfo info(path);
    const QFileInfo target(info.isSymLink() && info.exists() ? info.canonicalFilePath() : path);
    const QByteArray stem = TemporaryStem(QFile::encodeName(target.fileName()));
    constexpr qsizetype tail = UniqueLength + qsizetype(sizeof TemporaryEnd - 1);
    RemoveEntries(target.path(), [&stem](QByteArrayView name) {
        return name.size() == stem.size() + tail && name.startsWith(stem) && HasTemporaryEnd(name);
    });
}

namespace {
// As large a pipe as a process may make without a privilege: a step of a copy is half of it.
constexpr int CopyPipeSize = 1024 * 1024;
// The buffer of a copy that the kernel cannot splice.
constexpr qint64 CopyChunk = 1024 * 1024;
} // namespace

SpliceCopier::~SpliceCopier() {
    ClosePipe();
}

bool SpliceCopier::OpenPipe() {
    if (pipe_[0] >= 0)
        return true;
    if (::pipe2(pipe_, O_CLOEXEC) != 0) {
        pipe_[0] = pipe_[1] = -1;
        return false;
    }
    // A user who holds many large pipes already gets one of the usual size.
    ::fcntl(pipe_[1], F_SETPIPE_SZ, CopyPipeSize);
    const int size = ::fcntl(pipe_[1], F_GETPIPE_SZ);
    // A step that starts inside a page of the source takes one page more of the pipe than its length:
    // half of a pipe of two pages or more always fits.
    step_ = size >= 2 * 4096 ? size / 2 : 4096;
    return true;
}

void SpliceCopier::ClosePipe() {
    for (int& fd : pipe_) {
        if (fd >= 0)
            ::close(std::exchange(fd, -1));
    }
}

int SpliceCopier::Copy(int source, qint64& offset, int target, qint64 count) {
    while (count > 0) {
        if (!OpenPipe())
            return CopyThroughBuffer(source, offset, target, count);
        auto from = static_cast<loff_t>(offset);
        const ssize_t got =
            ::splice(source, &from, pipe_[1], nullptr, static_cast<size_t>(std::min(count, step_)), 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got == 0)
            return ENODATA;
        if (got < 0)
            return InKernelRefused(errno) ? CopyThroughBuffer(source, offset, target, count) : errno;
        // The pipe is emptied before the next step, so that a splice into it never waits for room.
        qint64 left = got;
        while (left > 0) {
            const ssize_t put = ::splice(pipe_[0], nullptr, target, nullptr, static_cast<size_t>(left), 0);
            if (put < 0 && errno == EINTR)
                continue;
            if (put > 0) {
                left -= put;
                continue;
            }
            const int error = put < 0 ? errno : EIO;
            ClosePipe(); // what is left in it belongs to no copy
            // Nothing of this step was written: it is taken again from the source.
            if (left == got && InKernelRefused(error))
                return CopyThroughBuffer(source, offset, target, count);
            return error;
        }
        offset += got;
        count -= got;
    }
    return 0;
}

int SpliceCopier::CopyThroughBuffer(int source, qint64& offset, int target, qint64 count) {
    if (buffer_.size() < CopyChunk)
        buffer_.resize(CopyChunk);
    while (count > 0) {
        const ssize_t got = ::pread(source, buffer_.data(), static_cast<size_t>(std::min(count, CopyChunk)),
                                    static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return got < 0 ? errno : ENODATA;
        if (const int error = FileServices::WriteAll(target, QByteArrayView(buffer_.constData(), got));
            error != 0)
            return error;
        offset += got;
        count -= got;
    }
    return 0;
}

FileReplacement::FileReplacement(const QString& path, int mode, Durability durability)
    : durability_(durability) {
    QString targetPath = path;
    const QFileInfo info(path);
    if (info.isSymLink() && info.exists())
        targetPath = info.canonicalFilePath();
    target_ = QFile::encodeName(targetPath);

    struct stat old {};
    const bool exists = ::stat(target_.constData(), &old) == 0;
    existed_ = exists;
    if (exists && S_ISDIR(old.st_mode)) {
        error_ = EISDIR;
        return;
    }
    const bool keep = mode == FileServices::KeepMode;
    // The kernel takes the umask off.
    const auto newMode = static_cast<mode_t>(keep ? 0666 : mode);
#ifdef O_TMPFILE
    // A file without a name until Commit: a crash meanwhile leaves nothing behind. Not every file
    // system has such files.
    fd_ = ::open(FolderOf(target_).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, newMode);
#endif
    if (fd_ < 0)
        fd_ = OnTemporaryName(target_, temporary_, [newMode](const QByteArray& name) {
            return ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, newMode);
        });
    if (fd_ < 0) {
        error_ = errno;
        return;
    }
    // The old mode as it was, not less the umask a second time.
    if (keep && exists && ::fchmod(fd_, old.st_mode & 07777) != 0) {
        error_ = errno;
        Discard();
    }
}

FileReplacement::~FileReplacement() {
    Discard();
}

int FileReplacement::Write(QByteArrayView data) {
    if (fd_ < 0)
        return error_ != 0 ? error_ : EBADF;
    const int error = FileServices::WriteAll(fd_, data);
    if (error != 0) {
        error_ = error;
        Discard();
    }
    return error;
}

void FileReplacement::StartFlush() {
    // A hint: a failure shows again in Commit's flush.
    if (fd_ >= 0 && durability_ == Durability::Flushed)
        ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
}

int FileReplacement::Commit() {
    if (fd_ < 0)
        return error_ != 0 ? error_ : EBADF;
    int error = durability_ == Durability::Flushed && ::fsync(fd_) != 0 ? errno : 0;
    bool placed = false; // linked at the target's name itself
    if (error == 0 && temporary_.isEmpty()) {
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd_);
        const int fd = fd_;
        const auto link = [&self, fd](const QByteArray& name) {
            if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0)
                return 0;
            if (errno != ENOENT)
                return -1;
            // Without /proc: needs a privilege that most users lack.
            return ::linkat(fd, "", AT_FDCWD, name.constData(), AT_EMPTY_PATH);
        };
        // A target that was not there gets the unnamed file at its name at once: a link refuses a name
        // that is taken, so it never lands over a file made meanwhile, and no rename over a file is
        // needed. Otherwise the file gets a name of the pattern first, to be renamed over the target.
        if (!existed_ && link(target_) == 0)
            placed = true;
        else if (!existed_ && errno != EEXIST)
            error = errno;
        else if (OnTemporaryName(target_, temporary_, link) < 0)
            error = errno;
    }
    if (::close(std::exchange(fd_, -1)) != 0 && error == 0)
        error = errno;
    if (error != 0 && placed) {
        ::unlink(target_.constData());
        placed = false;
    }
    if (error == 0 && !placed && ::rename(temporary_.constData(), target_.constData()) != 0)
        error = errno;
    if (error != 0) {
        error_ = error;
        Discard();
        return error;
    }
    temporary_.clear();
    if (durability_ == Durability::Flushed)
        SyncFolder(FolderOf(target_));
    return 0;
}

void FileReplacement::Discard() {
    if (fd_ >= 0)
        ::close(std::exchange(fd_, -1));
    if (!temporary_.isEmpty())
        ::unlink(temporary_.constData());
    temporary_.clear();
}

QString FileServices::LoadTextFile(const QString& path, QString& error, qint64 maxBytes) {
    error.clear();
    // Opened here, so that the cause of a failure is the system's own code.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    const int code = fd < 0 ? errno : ::fstat(fd, &info) != 0 ? errno : S_ISDIR(info.st_mode) ? EISDIR : 0;
    QFile file;
    if (code != 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        error = SystemErrorText(code != 0 ? code : EBADF);
        if (fd >= 0)
            ::close(fd);
        return QString();
    }
    // QFile::read takes room for the whole limit at once: a small file asks for no more than it holds.
    if (maxBytes >= 0 && !file.isSequential())
        maxBytes = std::min(maxBytes, file.size());
    const QByteArray bytes = maxBytes < 0 ? file.readAll() : file.read(maxBytes);
    if (file.error() != QFileDevice::NoError)
        error = FileErrorText(file.error());
    return QString::fromUtf8(bytes);
}

bool FileServices::SaveTextFile(const QString& path, const QString& text, QString& error) {
    const int code = ReplaceFile(path, QByteArrayView(text.toUtf8()));
    error = SystemErrorText(code);
    return code == 0;
}

} // namespace outside
