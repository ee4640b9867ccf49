// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/RegistryReader.h"

#include "platform/AnsiCodePage.h"
#include "platform/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

namespace outside {

namespace {

// Reads an escaped text from pos up to the first unescaped terminator and leaves pos after it.
// The escapes are those a Wine hive writes: \\ \" \a \b \t \n \v \f \r \e, up to three octal digits,
// and \x with up to four hex digits (one UTF-16 code unit). Any other escaped character stands for
// itself, which also covers the \\ and \" of the .reg exports. False when the terminator is missing.
bool ReadEscaped(QStringView line, qsizetype& pos, QChar terminator, QString& out) {
    out.clear();
    while (pos < line.size()) {
        const QChar c = line[pos++];
        if (c == terminator)
            return true;
        if (c != QLatin1Char('\\') || pos >= line.size()) {
            out.append(c);
            continue;
        }
        const QChar e = line[pos++];
        switch (e.unicode()) {
        case u'a':
            out.append(QChar(0x07));
            break;
        case u'b':
            out.append(QChar(0x08));
            break;
        case u't':
            out.append(QChar(0x09));
            break;
        case u'n':
            out.append(QChar(0x0A));
            break;
        case u'v':
            out.append(QChar(0x0B));
            break;
        case u'f':
            out.append(QChar(0x0C));
            break;
        case u'r':
            out.append(QChar(0x0D));
            break;
        case u'e':
            out.append(QChar(0x1B));
            break;
        case u'x': {
            int value = 0;
            int digits = 0;
            while (digits < 4 && pos < line.size() && HexDigitValue(line[pos]) >= 0) {
                value = value * 16 + HexDigitValue(line[pos++]);
                ++digits;
            }
            if (digits == 0)
                out.append(e);
            else
                out.append(QChar(static_cast<char16_t>(value)));
            break;
        }
        default:
            if (e >= QLatin1Char('0') && e <= QLatin1Char('7')) {
                int value = e.unicode() - u'0';
                for (int digits = 1; digits < 3 && pos < line.size() && line[pos] >= QLatin1Char('0') &&
                                     line[pos] <= QLatin1Char('7');
                     ++digits)
                    value = value * 8 + (line[pos++].unicode() - u'0');
                out.append(QChar(static_cast<char16_t>(value)));
            } else {
                out.append(e);
            }
        }
    }
    return false;
}

QString NormalizedPath(const QString& path) {
    QString p = path.toCaseFolded();
    while (p.endsWith(QLatin1Char('\\')))
        p.chop(1);
    while (p.startsWith(QLatin1Char('\\')))
        p.remove(0, 1);
    return p;
}

enum class Form { Unknown, Wine, Export };

// The bytes of "hex:01,02,..." (commas and blanks between them); false when one is not a hex byte.
bool ReadHexBytes(QStringView text, QByteArray& bytes) {
    bytes.clear();
    for (QStringView part : text.split(QLatin1Char(','))) {
        part = part.trimmed();
        if (part.isEmpty())
            continue;
        if (part.size() > 2)
            return false;
        int value = 0;
        for (const QChar c : part) {
            if (HexDigitValue(c) < 0)
                return false;
            value = value * 16 + HexDigitValue(c);
        }
        bytes.append(static_cast<char>(value));
    }
    return true;
}

QString TextOfUtf16(const QByteArray& bytes) {
    QString text = QStringDecoder(QStringConverter::Utf16LE)(bytes);
    while (text.endsWith(QChar(0)))
        text.chop(1);
    return text;
}

QString UpToNul(QString text) {
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0)
        text.truncate(nul);
    return text;
}

} // namespace

// The text of a value that is not written as a plain string, as the registry's value data converted to
// text: a dword or qword becomes its decimal digits, an expandable string its text as stored, the
// strings of a multi-string one per line, binary data its bytes read as UTF-16LE up to a NUL.
// False for a form that is not understood or a value that is deleted ("-").
bool RegistryReader::TypedValueText(const QString& typed, QString& text, qint32& kind) {
    const qsizetype colon = typed.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return false;
    const QString type = typed.left(colon).trimmed().toLower();
    const QStringView rest = QStringView(typed).mid(colon + 1).trimmed();
    if (type == u"dword") {
        bool ok = false;
        const quint32 value = rest.toUInt(&ok, 16);
        if (!ok || rest.size() > 8)
            return false;
        kind = REG_DWORD;
        text = QString::number(value);
        return true;
    }
    // Wine writes strings of other kinds as str(n):"...".
    if (type.startsWith(u"str(")) {
        qsizetype pos = 0;
        if (!rest.startsWith(QLatin1Char('"')))
            return false;
        pos = 1;
        QString value;
        if (!ReadEscaped(rest, pos, QLatin1Char('"'), value))
            return false;
        kind = type == u"str(7)" ? REG_MULTI_SZ : REG_EXPAND_SZ;
        if (kind == REG_MULTI_SZ) {
            QStringList strings = value.split(QChar(0));
            while (!strings.isEmpty() && strings.last().isEmpty())
                strings.removeLast();
            text = strings.join(QStringLiteral("\r\n"));
        } else {
            text = UpToNul(value);
        }
        return true;
    }
    if (type != u"hex" && !type.startsWith(u"hex("))
        return false;
    QByteArray bytes;
    if (!ReadHexBytes(rest, bytes))
        return false;
    bool ok = true;
    const int code = type == u"hex" ? REG_BINARY : type.mid(4, type.size() - 5).toInt(&ok, 16);
    if (!ok)
        return false;
    kind = code;
    switch (code) {
    case REG_SZ:
    case REG_EXPAND_SZ:
        text = UpToNul(TextOfUtf16(bytes));
        return true;
    case REG_MULTI_SZ: {
        QStringList strings = TextOfUtf16(bytes).split(QChar(0));
        while (!strings.isEmpty() && strings.last().isEmpty())
            strings.removeLast();
        text = strings.join(QStringLiteral("\r\n"));
        return true;
    }
    case REG_DWORD:
    case REG_QWORD: {
        if (bytes.size() != (code == REG_DWORD ? 4 : 8))
            return false;
        quint64 value = 0;
        for (qsizetype b = bytes.size() - 1; b >= 0; --b)
            value = value * 256 + static_cast<quint8>(bytes[b]);
        text = QString::number(value);
        return true;
    }
    default:
        // Bytes taken for text are read two to a character, as the registry's own strings are.
        text = UpToNul(TextOfUtf16(bytes));
        return true;
    }
}

namespace {} // namespace

RegistryReader::RegistryReader()
    : RegistryReader(DefaultHivePath()) {}

RegistryReader::RegistryReader(const QString& hivePath)
    : m_hivePath(hivePath) {}

QString RegistryReader::DefaultHivePath() {
    const QString named = SettingsStore().Read(settings::RegistryFile);
    if (!named.isEmpty())
        return named;
    const QString prefix = qEnvironmentVariable("WINEPREFIX");
    if (!prefix.isEmpty())
        return prefix + QStringLiteral("/user.reg");
    return QDir::homePath() + QStringLiteral("/.wine/user.reg");
}

std::optional<QStringList> RegistryReader::EnumValues(quint32 root, const QString& keyPath) {
    const Key* key = Find(root, keyPath);
    if (!key)
        return std::nullopt;
    return key->names;
}

QString RegistryReader::ReadValue(quint32 root, const QString& keyPath, const QString& valueName,
                                  qint32 flags, qint32& kind) {
    Q_UNUSED(flags);
    kind = 0;
    const Key* key = Find(root, keyPath);
    if (!key)
        return {};
    const auto found = key->data.constFind(valueName.toCaseFolded());
    if (found == key->data.constEnd())
        return {};
    kind = key->kinds.value(valueName.toCaseFolded(), REG_SZ);
    return *found;
}

const RegistryReader::Key* RegistryReader::Find(quint32 root, const QString& keyPath) {
    if (root != HKEY_CURRENT_USER)
        return nullptr;
    if (!m_loaded)
        Load();
    const auto found = m_keys.constFind(NormalizedPath(keyPath));
    return found == m_keys.constEnd() ? nullptr : &*found;
}

void RegistryReader::Load() {
    m_loaded = true;
    QFile file(m_hivePath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return;

    QString text;
    if (bytes.startsWith("\xFF\xFE"))
        text = QStringDecoder(QStringConverter::Utf16LE)(bytes);
    else if (bytes.startsWith("REGEDIT4"))
        text = FromAnsi(bytes);
    else
        text = QStringDecoder(QStringConverter::Utf8)(bytes);

    const QList<QStringView> lines = QStringView(text).split(QLatin1Char('\n'));
    Form form = Form::Unknown;
    if (!lines.isEmpty()) {
        const QStringView header = lines.front().trimmed();
        if (header == u"WINE REGISTRY Version 2")
            form = Form::Wine;
        else if (header == u"Windows Registry Editor Version 5.00" || header == u"REGEDIT4")
            form = Form::Export;
    }
    if (form == Form::Unknown)
        return;

    const QString rootName = QStringLiteral("HKEY_CURRENT_USER");
    Key* current = nullptr;
    QString name;
    QString data;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringView line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;

        if (line.startsWith(QLatin1Char('['))) {
            current = nullptr;
            QString path;
            if (form == Form::Wine) {
                qsizetype pos = 1;
                if (!ReadEscaped(line, pos, QLatin1Char(']'), path))
                    continue;
            } else {
                const qsizetype end = line.lastIndexOf(QLatin1Char(']'));
                if (end < 1 || line.mid(1).startsWith(QLatin1Char('-')))
                    continue; // a key to be deleted holds nothing to read
                path = line.mid(1, end - 1).toString();
                if (path.compare(rootName, Qt::CaseInsensitive) == 0)
                    path.clear();
                else if (path.startsWith(rootName + QLatin1Char('\\'), Qt::CaseInsensitive))
                    path.remove(0, rootName.size() + 1);
                else
                    continue;
            }
            current = &m_keys[NormalizedPath(path)];
            continue;
        }

        qsizetype pos = 0;
        if (line.startsWith(QLatin1Char('@'))) {
            name.clear();
            pos = 1;
        } else if (line.startsWith(QLatin1Char('"'))) {
            pos = 1;
            if (!ReadEscaped(line, pos, QLatin1Char('"'), name))
                continue;
        } else {
            continue; // not a value line: a damaged line is passed over
        }
        while (pos < line.size() && line[pos].isSpace())
            ++pos;
        if (pos >= line.size() || line[pos] != QLatin1Char('='))
            continue;
        ++pos;
        while (pos < line.size() && line[pos].isSpace())
            ++pos;
        qint32 kind = REG_SZ;
        if (pos >= line.size() || line[pos] != QLatin1Char('"')) {
            // A value of another kind; its bytes may go on over continuation lines ending in "\".
            QString typed = line.mid(pos).toString();
            while (typed.endsWith(QLatin1Char('\\')) && i + 1 < lines.size()) {
                typed.chop(1);
                typed += lines[++i].trimmed();
            }
            if (!current || !TypedValueText(typed, data, kind))
                continue;
        } else {
            ++pos;
            if (!ReadEscaped(line, pos, QLatin1Char('"'), data) || !current)
                continue;
        }
        // The text of a string value ends at its first NUL, as a string read from the registry does.
        const qsizetype nul = data.indexOf(QChar(0));
        if (nul >= 0)
            data.truncate(nul);
        const QString folded = name.toCaseFolded();
        if (!current->data.contains(folded))
            current->names.append(name);
        current->data.insert(folded, data);
        current->kinds.insert(folded, kind);
    }
}

} // namespace outside
