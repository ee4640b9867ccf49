// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the fuzz targets share: a work folder of their own, whole-file reads and writes, and a person in
// front of the message boxes who counts them and answers as a closed box would.

#include "prompts/UiPort.h"
#include "state/ProgramState.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <stdlib.h>

namespace skellion::fuzz {

[[noreturn]] inline void Fail(const char* what) {
    std::fprintf(stderr, "fuzz target: %s\n", what);
    std::abort();
}

class CountingUi : public outside::UiPort {
public:
    explicit CountingUi(ProgramState& state)
        : state_(state)
        , before_(state.SetUi(this)) {}
    ~CountingUi() override { state_.SetUi(before_); }
    CountingUi(const CountingUi&) = delete;
    CountingUi& operator=(const CountingUi&) = delete;

    outside::BoxAnswer MessageBox(const QString& text, outside::BoxStyle style) override {
        texts.append(text);
        styles.append(style);
        return outside::mb::ClosedAnswer(style);
    }

    QStringList texts;
    QList<outside::BoxStyle> styles;

private:
    ProgramState& state_;
    outside::UiPort* before_;
};

// A fresh folder under TMPDIR, removed when the process ends. HOME and the configuration folder point
// into it, so that nothing of the person running the fuzzer is read or changed.
inline QString MakeWorkFolder(const char* name) {
    const char* tmp = std::getenv("TMPDIR");
    QByteArray path = QByteArray(tmp && *tmp ? tmp : "/tmp") + "/skellion-fuzz-" + name + "-XXXXXX";
    if (!::mkdtemp(path.data()))
        Fail("cannot make a work folder");
    static QString work;
    work = QFile::decodeName(path);
    ::setenv("HOME", path.constData(), 1);
    ::setenv("XDG_CONFIG_HOME", QByteArray(path + "/config").constData(), 1);
    ::setenv("XDG_DATA_HOME", QByteArray(path + "/data").constData(), 1);
    std::atexit([] { QDir(work).removeRecursively(); });
    return work;
}

inline QByteArray ReadAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        Fail("cannot read a file of the work folder");
    return file.readAll();
}

inline void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() ||
        !file.flush())
        Fail("cannot write a file of the work folder");
}

// The names in a folder, hidden ones too, sorted.
inline QStringList Names(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

} // namespace skellion::fuzz
