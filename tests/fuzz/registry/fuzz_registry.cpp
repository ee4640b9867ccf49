// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as the current user's registry hive (a Wine user.reg, a REGEDIT4 export or a UTF-16
// "5.00" export: the reader tells them by their first line). Aborts when the reader lists one name
// twice, or a text with a NUL; when the values read, written back as a Wine hive, read back other
// than they were; or when the toolbar history has other records than the values name, in another order,
// or an entry without the current user's name as its location.

#include "linkbase/CLinks.h"
#include "linkbase/ReadToolbarHistory.h"
#include "platform/RegistryReader.h"
#include "platform/SupportLibrary.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QSet>

#include <cstdint>
#include <optional>

using namespace skellion::fuzz;

namespace {

struct Toolbar {
    QString key;
    QString prefix;
};

const Toolbar Toolbars[] = {
    {QStringLiteral("Software\\TarnlowToolbar\\History"), QString()},
    {QStringLiteral("Software\\GeckoTarnlowToolbar\\History"), QStringLiteral("Gecko_")},
};

QString hivePath;
QString rewrittenPath;

struct Values {
    QStringList names;
    QStringList data;
    bool operator==(const Values&) const = default;
};

std::optional<Values> Read(outside::RegistryReader& reader, const QString& key) {
    const std::optional<QStringList> names = reader.EnumValues(outside::HKEY_CURRENT_USER, key);
    if (!names)
        return std::nullopt;
    Values values{*names, {}};
    QSet<QString> folded;
    for (const QString& name : *names) {
        if (folded.contains(name.toCaseFolded()))
            Fail("a value is listed twice");
        folded.insert(name.toCaseFolded());
        // The kind is not looked at: a value of kind 0 (hex(0)) reads as 0, as a missing one does.
        qint32 kind = 0;
        values.data.append(reader.ReadValue(outside::HKEY_CURRENT_USER, key, name, 0, kind));
        if (values.data.back().contains(QChar(0)))
            Fail("a value's text holds a NUL");
    }
    return values;
}

// A quoted text of a Wine hive: every character outside printable ASCII as \x with four digits, so
// that no digit after it can be taken into the escape.
QByteArray WineQuoted(const QString& text) {
    QByteArray quoted = "\"";
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"')) {
            quoted += '\\';
            quoted += static_cast<char>(c.unicode());
        } else if (c.unicode() >= 0x20 && c.unicode() < 0x7F) {
            quoted += static_cast<char>(c.unicode());
        } else {
            quoted += "\\x" + QByteArray::number(c.unicode(), 16).rightJustified(4, '0');
        }
    }
    return quoted + '"';
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const QString work = MakeWorkFolder("registry");
    ::setenv("WINEPREFIX", QFile::encodeName(work).constData(), 1);
    hivePath = work + QStringLiteral("/user.reg");
    rewrittenPath = work + QStringLiteral("/rewritten.reg");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WriteAll(hivePath, QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));

    outside::RegistryReader reader(hivePath);
    QByteArray rewritten = "WINE REGISTRY Version 2\n";
    std::optional<Values> read[2];
    for (int t = 0; t < 2; ++t) {
        read[t] = Read(reader, Toolbars[t].key);
        if (!read[t])
            continue;
        rewritten += "\n[" + Toolbars[t].key.toLatin1().replace("\\", "\\\\") + "]\n";
        for (qsizetype i = 0; i < read[t]->names.size(); ++i)
            rewritten += (read[t]->names[i].isEmpty() ? QByteArray("@") : WineQuoted(read[t]->names[i])) +
                         '=' + WineQuoted(read[t]->data[i]) + '\n';
    }
    WriteAll(rewrittenPath, rewritten);
    outside::RegistryReader again(rewrittenPath);
    for (int t = 0; t < 2; ++t)
        if (Read(again, Toolbars[t].key) != read[t])
            Fail("the values read, written as a Wine hive, read back otherwise");

    // The records, in the order in which their first values come.
    QStringList records;
    for (int t = 0; t < 2; ++t) {
        if (!read[t])
            continue;
        for (const QString& name : read[t]->names) {
            const QString entryName = (Toolbars[t].prefix + name).toLower();
            const qsizetype dot = entryName.indexOf(QLatin1Char('.'));
            if (dot >= 0 && !records.contains(entryName.left(dot)))
                records.append(entryName.left(dot));
        }
    }
    const std::shared_ptr<CLinks> history = modMain::ReadToolbarHistory();
    if (!history) {
        if (!records.isEmpty())
            Fail("the history is empty although values name records");
        return 0;
    }
    if (history->Count() == 0)
        Fail("an empty history was answered");
    QStringList keys;
    static const QString userName = outside::qsGetFullUserName(0);
    for (qint32 i = 0; i < history->Count(); ++i) {
        keys.append(history->Key(i));
        if (history->Item(i)->Location != userName)
            Fail("an entry's location is not the current user's name");
    }
    if (keys != records)
        Fail("the history's records are not those that the values name, in their order");
    return 0;
}
