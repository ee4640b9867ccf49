// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The small utility operations that the rest of the program calls by name.

#include <QString>
#include <QtGlobal>

namespace outside {

void qsRegisterAppPath();
// Always false here: the program never runs inside a development environment that hosts it.
bool qsIsInIDE();

qint32 qsMakeLong(quint16 low, quint16 high);
quint16 qsLoWord(qint32 value);

// 26 is the per-user application-data folder; empty when it cannot be found.
QString qsGetSpecialFolder(int folder);
QString qsGetTempPath();
QString qsBuildFileName(const QString& folder, const QString& name);
bool qsCreateComplexDirectory(const QString& path);
bool qsIsFileExist(const QString& path);
bool qsIsDirectoryExist(const QString& path);
qint64 qsGetFileSize(const QString& path);
QString qsGetFileName(const QString& path);
QString qsGetFileExtension(const QString& path);
QString qsFormatByteSize(double size);
QString qsTrimEx(const QString& text);
QString qsTrimCRLF(const QString& text);
QString qsCutLeft(const QString& text, int count);
QString qsCutRight(const QString& text, int count);
QString qsGetFullUserName(int format = 0);
// The program's resource ":/{type}/{name}", a text in Windows-1251; empty when there is none.
QString qsLoadResTextA(const QString& name, const QString& type);
// A debug line on standard error, in the category "skellion.debug": off unless ShowDebugLines was
// called or Qt's logging rules (QT_LOGGING_RULES="skellion.debug.debug=true") turn it on.
void qsDebugPrint(const QString& text);
void ShowDebugLines();

} // namespace outside
