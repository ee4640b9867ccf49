// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/TestFiles.h"

#include "linkbase/CLinks.h"
#include "linkbase/LinksWriter.h"
#include "linkbase/modXML.h"
#include "platform/Result.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <sys/stat.h>

namespace skellion::test {

namespace {

// Reads and writes whole files for tests and turns a failure into a test failure at the caller's
// source line. The location is passed down from the outermost call, so PutFile reports its own
// caller rather than itself.
void Fail(const char* what, const QFile& file, const std::source_location& where) {
    const QByteArray message =
        QByteArray(what) + ' ' + QFile::encodeName(file.fileName()) + ": " + file.errorString().toUtf8();
    QTest::qFail(message.constData(), where.file_name(), static_cast<int>(where.line()));
}

} // namespace

QByteArray ReadFile(const QString& path, std::source_location where) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Fail("cannot read", file, where);
        return {};
    }
    QByteArray bytes = file.readAll();
    // readAll returns what it got even when it stops on an error, so the error state has to be
    // asked for separately.
    if (file.error() != QFileDevice::NoError) {
        Fail("cannot read", file, where);
        return {};
    }
    return bytes;
}

bool WriteFile(const QString& path, const QByteArray& bytes, std::source_location where) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() ||
        !file.flush()) {
        Fail("cannot write", file, where);
        return false;
    }
    return true;
}

bool PutFile(const QString& path, const QByteArray& bytes, std::source_location where) {
    // A folder that cannot be made shows up as a failed write below.
    QDir().mkpath(QFileInfo(path).path());
    return WriteFile(path, bytes, where);
}

int ModeOf(const QString& path) {
    struct stat info {};
    // The mask drops the file type: 0100644 becomes 0644.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

std::shared_ptr<CLinks> LoadBase(const QString& path) {
    outside::Result failure;
    return modXML::LoadLinks(path, failure);
}

QByteArray WrittenForm(const CLinks& links) {
    QByteArray bytes = modXML::LinksFileHead();
    for (qint32 i = 0; i < links.Count(); ++i)
        bytes += modXML::LinkFileText(links.Link(i));
    return bytes + modXML::LinksFileTail();
}

} // namespace skellion::test
