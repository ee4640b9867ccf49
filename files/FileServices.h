// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace outside {

// Whole files in raw mode, and the one writer of the program: every file that it writes goes through
// here. Results are 0 or the errno value of the failure.
//
// A replacement is written to a file of its own in the target's folder (one without a name where the
// file system has such files, else one named as IsTemporaryName says), flushed to disk, renamed over
// the target (a missing target gets the unnamed file at its name directly) and the folder flushed: at
// every moment the target holds its old bytes or all of the new ones. A target that is a symbolic link has
// the file it names replaced; the link stays.
//
// Unflushed, a replacement skips both flushes: it is as atomic for every reader and survives the
// program's own end (a crash, a kill, a signal), as the kernel keeps what was written, but a power loss
// may leave the old bytes, or an empty or cut-short file, at the target. For files that can be made
// again or whose reader takes that; a flush costs milliseconds, more than a small file's whole write.
enum class Durability { Flushed, Unflushed };

class FileServices {
public:
    // The mode argument of a replacement: a replaced file keeps its mode, a new one gets 0666 less the umask.
    static constexpr int KeepMode = -1;

    // Empty when the file is empty or cannot be read.
    static QByteArray LoadFile(const QString& path);
    // Replaces the file in one step; false when it could not be written.
    static bool SaveFile(const QString& path, const QByteArray& data,
                         Durability durability = Durability::Flushed);

    // Text mode: UTF-8 both ways. LoadTextFile reads at most maxBytes (all for -1); error is the
    // Russian text of a failure's cause, empty on success.
    static QString LoadTextFile(const QString& path, QString& error, qint64 maxBytes = -1);
    static bool SaveTextFile(const QString& path, const QString& text, QString& error);

    // Any other mode is taken less the umask.
    static int ReplaceFile(const QString& path, QByteArrayView data, int mode = KeepMode,
                           Durability durability = Durability::Flushed);
    // The blocks one after another, as one file.
    static int ReplaceFile(const QString& path, const QByteArrayList& blocks, int mode = KeepMode,
                           Durability durability = Durability::Flushed);
    // With what is left to read from the descriptor source, copied in bounded steps (a FileCopy run to
    // its end).
    static int ReplaceFileFrom(const QString& path, int source, int mode = KeepMode,
                               Durability durability = Durability::Flushed);
    // Copies the plain file source over the cache file target (a CacheFileCopy run to its end).
    static int CopyOverCacheFile(const QString& source, const QString& target, int mode,
                                 Durability durability = Durability::Flushed);

    // A file that did not exist, not even as a link, with mode less the umask. A file that could not be
    // written whole is removed again.
    static int WriteNewFile(const QString& path, QByteArrayView data, int mode);
    // The file that a RewriteFile left at its path.
    struct Written {
        QByteArray path;
        quint64 device = 0;
        quint64 inode = 0;
        quint32 mode = 0;
    };
    // Writes data as the whole of a file that only this program writes (a debug copy), unflushed. When
    // the path still holds the file that last (of the same Written) left there, untouched in its kind,
    // links and mode, that file is overwritten in place: a new file costs the file system far more than
    // rewriting a page. Anything else there goes first and a new file is written as WriteNewFile does.
    // A file that could not be written whole is removed again.
    static int RewriteFile(const QString& path, QByteArrayView data, int mode, Written& last);

    // Creates name in the open folder, refusing anything already there; a descriptor, or -1 and errno.
    static int CreateNewFileAt(int folder, const QByteArray& name, int mode);

    // Adds data at the end of a file (made with mode less the umask when missing; a link there is
    // refused), unflushed. A reader may find the last append cut short after a power loss.
    static int AppendToFile(const QString& path, QByteArrayView data, int mode);

    // Writes all of data at the descriptor's position.
    static int WriteAll(int fd, QByteArrayView data);

    // Whether a write failed for want of room: a full disk or quota, or a file larger than the file
    // system or the process may write.
    static bool IsOutOfSpace(int error);

    // The name of a temporary file of a replacement: "." + the target's name + "." + six letters or
    // digits + ".tmp".
    static bool IsTemporaryName(const QString& name);
    // Removes the temporary files that an interrupted replacement left directly inside folder.
    static void RemoveLeftovers(const QString& folder);
    // Removes the temporary files that interrupted replacements of the file at path left beside it.
    static void RemoveTemporariesOf(const QString& path);

    // An uninitialised buffer of size bytes for a whole file or a form that holds one.
    static QByteArray Buffer(qsizetype size);

    // What tells one version of a file from another without reading it: a write changes its times of
    // data and of status, a replacement its inode, and no program can set the time of status back.
    struct Stamp {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = 0;
        qint64 modified = 0; // nanoseconds
        qint64 changed = 0;  // nanoseconds
        bool operator==(const Stamp&) const = default;
    };
    // The stamp of the file that path names (through a link); none when there is no file to stamp.
    static std::optional<Stamp> StampOf(const QString& path);
};

// Copies file data from an offset of one file to the position of another, file after file. The bytes
// go from the source's page cache to the target's inside the kernel, through a pipe that the copier
// keeps from one copy to the next, in steps of half the pipe that start at whole steps from the copy's
// start whatever the source's offset. A file system then gives the target large pages of cache, where a
// plain copy_file_range of a source that starts inside a page writes it in pieces cut at the source's
// page ends, page by page. Files that the kernel cannot splice pass through a buffer of at most 1 MB.
class SpliceCopier {
public:
    SpliceCopier() = default;
    ~SpliceCopier();
    SpliceCopier(const SpliceCopier&) = delete;
    SpliceCopier& operator=(const SpliceCopier&) = delete;

    // Copies count bytes of source from offset, which moves on by what was copied, to the position of
    // target. 0 or the errno value of the failure; ENODATA when the source ends first.
    int Copy(int source, qint64& offset, int target, qint64 count);

private:
    bool OpenPipe();
    void ClosePipe();
    int CopyThroughBuffer(int source, qint64& offset, int target, qint64 count);

    int pipe_[2] = {-1, -1};
    qint64 step_ = 0;
    QByteArray buffer_;
};

// A replacement written piece by piece, for a file too large to be held in memory. Nothing changes at
// the target until Commit; destroyed uncommitted, it leaves the target as it was.
class FileReplacement {
public:
    explicit FileReplacement(const QString& path, int mode = FileServices::KeepMode,
                             Durability durability = Durability::Flushed);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // The failure of the start; Handle is -1 then.
    int Error() const { return error_; }
    // The temporary file, for writes of the caller's own.
    int Handle() const { return fd_; }
    int Write(QByteArrayView data);
    // Has the disk start on what was written so far and returns at once, so that the flush of a long
    // write overlaps the making of the rest and Commit waits for less. Nothing for an unflushed one.
    void StartFlush();
    int Commit();

private:
    void Discard();

    QByteArray target_;
    QByteArray temporary_;
    int fd_ = -1;
    int error_ = 0;
    bool existed_ = true; // the target was there when the replacement began
    Durability durability_;
};

// A replacement filled with what is left to read from a descriptor, a step at a time: between steps
// the copy may pass from one thread to another. Each step runs inside the kernel where it can, else
// through a buffer of its own that is used again by every step.
class FileCopy {
public:
    FileCopy(const QString& path, int source, int mode = FileServices::KeepMode,
             Durability durability = Durability::Flushed);
    FileCopy(const FileCopy&) = delete;
    FileCopy& operator=(const FileCopy&) = delete;

    // Copies up to max bytes, or commits the replacement at the source's end. False once the copy is
    // over, committed or failed.
    bool Step(qint64 max);
    // 0 once the copy is committed, else the errno value of its failure.
    int Result() const { return result_; }

private:
    bool Finish(int result);

    FileReplacement file_;
    int source_;
    bool inKernel_ = true; // no copy inside the kernel has failed yet
    bool first_ = true;
    bool over_ = false;
    int result_ = 0;
    QByteArray piece_;
};

// A plain file copied over a cache file, a step at a time like a FileCopy; the source is opened at the
// first step. A source that is no plain file is refused (a folder with EISDIR, a pipe or a device with
// EINVAL, never waited for), and a failure leaves the old target whole. A link planted at the target is
// removed first, so that the copy lands in the cache and never where the link points. A file copied
// onto itself keeps its bytes: the source stays open on the old file while the new one is written.
class CacheFileCopy {
public:
    CacheFileCopy(const QString& source, const QString& target, int mode, Durability durability);
    ~CacheFileCopy();
    CacheFileCopy(const CacheFileCopy&) = delete;
    CacheFileCopy& operator=(const CacheFileCopy&) = delete;

    // Copies up to max bytes, or commits the copy at the source's end. False once the copy is over.
    bool Step(qint64 max);
    // 0 once the copy is committed, else the errno value of its failure.
    int Result() const { return result_; }

private:
    bool Start();
    bool Finish(int result);

    QString source_;
    QString target_;
    int mode_;
    Durability durability_;
    int in_ = -1;
    std::optional<FileCopy> copy_;
    bool over_ = false;
    int result_ = 0;
};

} // namespace outside
