#include "outside/FileServices.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cstdint>
#include <cstring>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace outside {

namespace {
// Read in pieces that stay in the processor's cache: the system copies into them far faster than
// into a large buffer that it touches for the first time.
constexpr qint64 ReadPiece = 256 * 1024;
} // namespace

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

bool FileServices::SaveFile(const QString& path, const QByteArray& data) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QString FileServices::LoadTextFile(const QString& path, QString& error, qint64 maxBytes) {
    error.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return QString();
    }
    const QByteArray bytes = maxBytes < 0 ? file.readAll() : file.read(maxBytes);
    if (file.error() != QFileDevice::NoError)
        error = file.errorString();
    return QString::fromUtf8(bytes);
}

bool FileServices::SaveTextFile(const QString& path, const QString& text, QString& error) {
    error.clear();
    QSaveFile file(path);
    const QByteArray bytes = text.toUtf8();
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    error = file.errorString();
    file.cancelWriting();
    return false;
}

} // namespace outside
