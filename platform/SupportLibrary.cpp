// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SupportLibrary.h"

#include "platform/AnsiCodePage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QStandardPaths>

#include <cmath>
#include <iterator>

#include <pwd.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcDebug, "skellion.debug", QtInfoMsg)

namespace outside {

void qsRegisterAppPath() {}
bool qsIsInIDE() {
    return false;
}

qint32 qsMakeLong(quint16 low, quint16 high) {
    return static_cast<qint32>((static_cast<quint32>(high) << 16) | low);
}

quint16 qsLoWord(qint32 value) {
    return static_cast<quint16>(static_cast<quint32>(value) & 0xFFFFu);
}

QString qsGetSpecialFolder(int folder) {
    if (folder != 26)
        return {};
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString qsGetTempPath() {
    const QString tmp = qEnvironmentVariable("TMPDIR");
    if (!tmp.isEmpty())
        return tmp;
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
}

QString qsBuildFileName(const QString& folder, const QString& name) {
    if (folder.isEmpty())
        return name;
    if (name.isEmpty())
        return folder;
    const bool folderEnds = folder.endsWith(QLatin1Char('/'));
    const bool nameStarts = name.startsWith(QLatin1Char('/'));
    if (folderEnds && nameStarts)
        return folder + name.mid(1);
    if (folderEnds || nameStarts)
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

bool qsCreateComplexDirectory(const QString& path) {
    return !path.isEmpty() && QDir().mkpath(path) && QFileInfo(path).isDir();
}

bool qsIsFileExist(const QString& path) {
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

bool qsIsDirectoryExist(const QString& path) {
    return QFileInfo(path).isDir();
}

qint64 qsGetFileSize(const QString& path) {
    return QFileInfo(path).size();
}

QString qsGetFileName(const QString& path) {
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

QString qsGetFileExtension(const QString& path) {
    // The name alone first: a backslash separates folders here too.
    return QFileInfo(qsGetFileName(path)).suffix();
}

QString qsFormatByteSize(double size) {
    // Russian short units; a kilobyte is 1024 bytes, as the old text counted it.
    constexpr QStringView units[] = {u"Б", u"КБ", u"МБ", u"ГБ", u"ТБ"};
    const QLocale russian(QLocale::Russian);
    std::size_t unit = 0;
    while (std::abs(size) >= 1024.0 && unit + 1 < std::size(units)) {
        size /= 1024.0;
        ++unit;
    }
    const QString number =
        unit == 0 ? russian.toString(static_cast<qint64>(size)) : russian.toString(size, 'f', 1);
    return number + QLatin1Char(' ') + units[unit];
}

namespace {
bool IsBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') ||
           c == QLatin1Char('\n');
}
} // namespace

QString qsTrimEx(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && IsBlank(text.at(start)))
        ++start;
    while (end > start && IsBlank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

QString qsTrimCRLF(const QString& text) {
    qsizetype end = text.size();
    while (end > 0 && (text.at(end - 1) == QLatin1Char('\r') || text.at(end - 1) == QLatin1Char('\n')))
        --end;
    return text.left(end);
}

QString qsCutLeft(const QString& text, int count) {
    return count <= 0 ? text : text.mid(count);
}

QString qsCutRight(const QString& text, int count) {
    return count <= 0 ? text : text.left(std::max<qsizetype>(0, text.size() - count));
}

QString qsGetFullUserName(int) {
    const passwd* entry = getpwuid(getuid());
    if (entry) {
        const QString gecos = QString::fromLocal8Bit(entry->pw_gecos ? entry->pw_gecos : "");
        const QString fullName = gecos.section(QLatin1Char(','), 0, 0).trimmed();
        if (!fullName.isEmpty())
            return fullName;
        if (entry->pw_name && *entry->pw_name)
            return QString::fromLocal8Bit(entry->pw_name);
    }
    return qEnvironmentVariable("USER");
}

QString qsLoadResTextA(const QString& name, const QString& type) {
    QFile file(QStringLiteral(":/") + type + QLatin1Char('/') + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return FromAnsi(file.readAll());
}

void qsDebugPrint(const QString& text) {
    qCDebug(lcDebug).noquote() << text;
}

void ShowDebugLines() {
    QLoggingCategory::setFilterRules(QStringLiteral("skellion.debug.debug=true"));
}

} // namespace outside
