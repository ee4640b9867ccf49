// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as a sync file: checked, then unpacked into a folder of its own. Aborts when an
// unpacking reached outside its target folder, left anything there but plain files, or succeeded
// on a file that the check refuses.

#include "sync/modSyncFileWorks.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The content of a file beside the target folder. It is written and compared without its
// terminating NUL, hence the sizeof less one at each use.
constexpr char CanaryText[] = "must never change";

std::string work; // a fresh folder under TMPDIR for this process
QString input;
QString target;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "fuzz_sync: %s\n", what);
    std::abort();
}

std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        Fail("a folder of the work area is gone");
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    // readdir promises no order; sorting lets callers compare the result with a literal list.
    std::sort(names.begin(), names.end());
    return names;
}

bool WriteAll(const std::string& path, const void* data, size_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // A short write counts as a failure and is not continued. The close stands first in the next
    // line's condition so that the descriptor is released even then.
    const bool written = ::write(fd, data, size) == static_cast<ssize_t>(size);
    return ::close(fd) == 0 && written;
}

void VerifySurroundings() {
    // The expected names are in the byte order that Names sorts by. input.Sync must be among them,
    // so this check can only follow a written input.
    if (Names(work) != std::vector<std::string>{"input.Sync", "outside", "target"})
        Fail("something was written beside the target folder");
    if (Names(work + "/outside") != std::vector<std::string>{"canary"})
        Fail("something was written into the sibling folder");
    // One byte longer than the 17 characters of the canary: a canary that grew reads as 18 bytes
    // and fails on the count, while an unchanged one leaves the last zero in place to end the
    // string.
    char text[sizeof CanaryText] = {};
    const int fd = ::open((work + "/outside/canary").c_str(), O_RDONLY | O_CLOEXEC);
    const ssize_t n = fd >= 0 ? ::read(fd, text, sizeof text) : -1;
    if (fd >= 0)
        ::close(fd);
    if (n != sizeof CanaryText - 1 || std::string(text) != CanaryText)
        Fail("the canary changed");
    for (const std::string& name : Names(work + "/target")) {
        struct stat info {};
        // Not following links shows a symbolic link as itself, even one that points to a plain
        // file. A link count other than 1 betrays a hard link, whose other name may lie outside
        // the target.
        if (::fstatat(AT_FDCWD, (work + "/target/" + name).c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode) || info.st_nlink != 1)
            Fail("the target folder holds something other than a plain file");
    }
}

void RemoveWork() {
    QDir(QFile::decodeName(QByteArray::fromStdString(work))).removeRecursively();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/skellion-fuzz-XXXXXX";
    // mkdtemp replaces the six X in place, so it needs the string's own writable buffer.
    if (!::mkdtemp(path.data()))
        Fail("cannot make a work folder");
    work = path;
    if (::mkdir((work + "/outside").c_str(), 0700) != 0 || ::mkdir((work + "/target").c_str(), 0700) != 0 ||
        !WriteAll(work + "/outside/canary", CanaryText, sizeof CanaryText - 1))
        Fail("cannot prepare the work folder");
    input = QFile::decodeName(QByteArray::fromStdString(work + "/input.Sync"));
    target = QFile::decodeName(QByteArray::fromStdString(work + "/target"));
    // Runs at a normal exit only: std::abort calls no atexit handlers, so after a Fail the folder
    // stays with the input that caused it.
    std::atexit(RemoveWork);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!WriteAll(work + "/input.Sync", data, size))
        Fail("cannot write the input");
    // Compared in one direction only: a file that passes the check may still fail to unpack. The
    // target is not emptied here between inputs, so files from an earlier input may still lie
    // there.
    const bool valid = modSyncFileWorks::CheckSyncFile(input);
    const bool unpacked = modSyncFileWorks::UnpackSyncFile(input, target);
    if (unpacked && !valid)
        Fail("unpacked a file that the check refuses");
    VerifySurroundings();
    return 0;
}
