#pragma once

#include <QByteArray>
#include <QString>

namespace outside {

// Whole files in raw mode: the bytes as they are on disk.
class FileServices {
public:
    // Empty when the file is empty or cannot be read.
    static QByteArray LoadFile(const QString& path);
    // Replaces the file in one step; false when it could not be written.
    static bool SaveFile(const QString& path, const QByteArray& data);

    // Text mode: UTF-8 both ways. LoadTextFile reads at most maxBytes (all for -1); error is the
    // system's text of a failure, empty on success.
    static QString LoadTextFile(const QString& path, QString& error, qint64 maxBytes = -1);
    static bool SaveTextFile(const QString& path, const QString& text, QString& error);

    // An uninitialised buffer of size bytes for a whole file or a form that holds one.
    static QByteArray Buffer(qsizetype size);
};

} // namespace outside
