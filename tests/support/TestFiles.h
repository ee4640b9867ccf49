// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <source_location>

class CLinks;

namespace skellion::test {

// Fixture files, read and written whole. A failure fails the running test at the caller's line, naming
// the file and the system's reason; a missing file is such a failure, never an empty one.
QByteArray ReadFile(const QString& path, std::source_location where = std::source_location::current());
// Creates or truncates path. True when every byte was written, so that QVERIFY can also stop the test.
bool WriteFile(const QString& path, const QByteArray& bytes,
               std::source_location where = std::source_location::current());

// WriteFile, making the folders that lead to path first.
bool PutFile(const QString& path, const QByteArray& bytes,
             std::source_location where = std::source_location::current());
// The permission bits of path itself (a link is not followed); -1 when nothing is there.
int ModeOf(const QString& path);

// modXML::LoadLinks without the reason of a refusal: nullptr when the file is no readable base.
std::shared_ptr<CLinks> LoadBase(const QString& path);
// The bytes that modXML::SaveLinks writes for links, made in memory: nothing is written or recorded.
QByteArray WrittenForm(const CLinks& links);

} // namespace skellion::test
