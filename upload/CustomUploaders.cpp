// SPDX-License-Identifier: GPL-3.0-or-later
#include "upload/CustomUploaders.h"

#include "files/FileServices.h"
#include "platform/SecretStore.h"
#include "platform/SupportLibrary.h"
#include "state/ProgramState.h"
#include "upload/CustomDestination.h"
#include "upload/UploaderFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace CustomUploaders {

namespace {

constexpr QLatin1StringView Extension(".json");

QString Folder(const ProgramState& state) {
    return outside::qsBuildFileName(state.DataFolder, QStringLiteral("Uploaders"));
}

// The name as a file name of its own: a byte that could make it a path, a hidden or a control
// character, and "%" itself, as "%XX".
QString FileNameOf(const QString& name) {
    const QByteArray bytes = name.toUtf8();
    QByteArray encoded;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x20 || c == 0x7F || c == '%' || c == '/' || c == '\\' || c == ':' || (i == 0 && c == '.'))
            encoded += '%' + QByteArray::number(c, 16).rightJustified(2, '0').toUpper();
        else
            encoded += static_cast<char>(c);
    }
    return QString::fromUtf8(encoded) + Extension;
}

QString NameOfFile(const QString& fileName) {
    return QString::fromUtf8(QByteArray::fromPercentEncoding(fileName.chopped(Extension.size()).toUtf8()));
}

QString PathOf(const ProgramState& state, const QString& name) {
    return outside::qsBuildFileName(Folder(state), FileNameOf(name));
}

Imported ImportedOf(const UploaderDefinition& definition) {
    Imported imported;
    imported.Name = definition.Name;
    imported.Method = definition.Method;
    imported.RequestURL = definition.RequestURL;
    imported.AddressSecret = definition.AddressSecret;
    imported.Body = definition.Body;
    imported.FileFormName = definition.FileFormName;
    imported.Values = definition.Values;
    imported.DataSecret = definition.DataSecret;
    imported.Definition = UploaderFile::Stored(definition, true);
    return imported;
}

QString Described(const SentValue& value) {
    switch (value.Where) {
    case SentValue::Kind::Header:
        return QStringLiteral("заголовок «%1»").arg(value.Name);
    case SentValue::Kind::Parameter:
        return QStringLiteral("параметр адреса «%1»").arg(value.Name);
    case SentValue::Kind::Argument:
        return QStringLiteral("поле формы «%1»").arg(value.Name);
    }
    return value.Name;
}

// The mark that a secret value is shown as.
QString Masked() {
    return QStringLiteral("•••••• (секретное значение)");
}

// A secret request address as it is shown: its scheme and host, without a login, and the path masked.
QString MaskedAddress(const QString& address) {
    const qsizetype scheme = address.indexOf(QLatin1StringView("://"));
    if (scheme < 0)
        return Masked();
    const qsizetype host = scheme + 3;
    qsizetype path = address.indexOf(u'/', host);
    if (path < 0)
        path = address.size();
    const QString authority = address.mid(host, path - host);
    return address.left(host) + authority.mid(authority.lastIndexOf(u'@') + 1) + u'/' + Masked();
}

QString NotStored() {
    return QStringLiteral("Секретные значения не удалось сохранить в хранилище паролей (Secret Service не "
                          "отвечает или заперт); в открытом виде они не хранятся.");
}

QString Unavailable(const QString& name) {
    return QStringLiteral("Секретные значения сервера «%1» не прочитать: хранилище паролей (Secret "
                          "Service) не отвечает или заперто.")
        .arg(name);
}

QString Missing(const QString& what, const QString& name) {
    return QStringLiteral("Секретное значение (%1) сервера «%2» не найдено в хранилище паролей. "
                          "Добавьте файл загрузчика заново.")
        .arg(what, name);
}

// A text that a definition keeps in the Secret Service: its key there, the text in the definition, and
// what it is, for a message.
struct KeptSecret {
    QString Key;
    QString* Text;
    QString What;
};

// What the definition keeps in the Secret Service, in the order in which it is written and read: the
// values marked secret, the body, the address.
QList<KeptSecret> KeptSecrets(UploaderDefinition& definition) {
    QList<KeptSecret> kept;
    for (qsizetype i = 0; i < definition.Values.size(); ++i) {
        SentValue& value = definition.Values[i];
        if (value.Secret)
            kept.append({definition.SecretKey(i), &value.Value, Described(value)});
    }
    if (definition.DataSecret)
        kept.append({definition.DataSecretKey(), &definition.Data, QStringLiteral("тело запроса")});
    if (definition.AddressSecret)
        kept.append({definition.AddressSecretKey(), &definition.RequestURL, QStringLiteral("адрес запроса")});
    return kept;
}

// The keys of the values that the stored definition at path keeps in the Secret Service.
QSet<QString> StoredSecretKeys(const QString& path) {
    QSet<QString> keys;
    outside::Result ignored;
    std::optional<UploaderDefinition> stored =
        UploaderFile::ReadStored(outside::FileServices::LoadFile(path), ignored);
    if (!stored)
        return keys;
    for (const KeptSecret& secret : KeptSecrets(*stored))
        keys.insert(secret.Key);
    return keys;
}

} // namespace

bool IsUploaderFile(const QString& path) {
    return QFileInfo(path).suffix().compare(u"sxcu", Qt::CaseInsensitive) == 0;
}

QStringList TakeUploaderFiles(QStringList& files) {
    QStringList uploaders;
    QStringList others;
    for (const QString& file : std::as_const(files))
        (IsUploaderFile(file) ? uploaders : others) << file;
    files = std::move(others);
    return uploaders;
}

std::optional<Imported> Read(const QByteArray& bytes, outside::Result& result) {
    const std::optional<UploaderDefinition> definition = UploaderFile::Read(bytes, result);
    if (!definition)
        return std::nullopt;
    result = {};
    return ImportedOf(*definition);
}

std::optional<Imported> ReadFile(const QString& path, outside::Result& result) {
    QFile file(path);
    const QFileInfo info(path);
    // A file that is not there or is no file is never opened: its error text would say nothing.
    if (!info.exists() || !info.isFile() || !file.open(QIODevice::ReadOnly)) {
        result =
            outside::Result::Failure(QStringLiteral("Не удалось прочитать файл загрузчика «%1».").arg(path),
                                     !info.exists() ? QStringLiteral("Файл не найден.")
                                     : !info.isFile() ? QStringLiteral("Это не файл, а папка или устройство.")
                                                      : file.errorString());
        return std::nullopt;
    }
    // One byte beyond the cap tells a file that is too large from one that fills it.
    const QByteArray bytes = file.read(UploaderFile::MaxSize + 1);
    if (file.error() != QFileDevice::NoError) {
        result = outside::Result::Failure(
            QStringLiteral("Не удалось прочитать файл загрузчика «%1».").arg(path), file.errorString());
        return std::nullopt;
    }
    return Read(bytes, result);
}

QString Summary(const Imported& imported) {
    QString text =
        QStringLiteral("Сервер «%1»\nЗапрос: %2 %3\n")
            .arg(imported.Name, imported.Method,
                 imported.AddressSecret ? MaskedAddress(imported.RequestURL) : imported.RequestURL);
    if (imported.Body == QLatin1String("MultipartFormData"))
        text +=
            QStringLiteral("Тело: форма multipart/form-data, файл в поле «%1»\n").arg(imported.FileFormName);
    else if (imported.Body == QLatin1String("FormURLEncoded"))
        text += QStringLiteral("Тело: поля формы application/x-www-form-urlencoded, без файла\n");
    else if (imported.Body == QLatin1String("JSON") || imported.Body == QLatin1String("XML")) {
        outside::Result ignored;
        const std::optional<UploaderDefinition> definition =
            UploaderFile::ReadStored(imported.Definition, ignored);
        const bool secret = !definition || imported.DataSecret;
        text += QStringLiteral("Тело: %1 без файла: %2\n")
                    .arg(imported.Body, secret ? Masked() : definition->Data);
    } else if (imported.Body == QLatin1String("Binary"))
        text += QStringLiteral("Тело: сам файл\n");
    else
        text += QStringLiteral("Тело: нет\n");
    const std::pair<SentValue::Kind, QString> groups[] = {
        {SentValue::Kind::Header, QStringLiteral("Заголовки:")},
        {SentValue::Kind::Parameter, QStringLiteral("Параметры адреса:")},
        {SentValue::Kind::Argument, QStringLiteral("Поля формы:")}};
    for (const auto& [kind, title] : groups) {
        QString lines;
        for (const SentValue& value : imported.Values) {
            if (value.Where != kind)
                continue;
            const QString shown = value.Secret ? Masked() : value.Value;
            lines += QStringLiteral("    ") + value.Name +
                     (kind == SentValue::Kind::Header ? QStringLiteral(": ") : QStringLiteral(" = ")) +
                     shown + u'\n';
        }
        if (!lines.isEmpty())
            text += title + u'\n' + lines;
    }
    return text;
}

outside::Result Add(const ProgramState& state, const Imported& imported) {
    outside::Result result;
    std::optional<UploaderDefinition> definition = UploaderFile::ReadStored(imported.Definition, result);
    if (!definition)
        return result;
    // The person's marks, where the values are still those that were read.
    for (qsizetype i = 0; i < definition->Values.size() && i < imported.Values.size(); ++i) {
        SentValue& value = definition->Values[i];
        if (value.Where == imported.Values[i].Where && value.Name == imported.Values[i].Name)
            value.Secret = imported.Values[i].Secret;
    }
    if (definition->Body == QLatin1String("JSON") || definition->Body == QLatin1String("XML"))
        definition->DataSecret = imported.DataSecret;
    definition->AddressSecret = imported.AddressSecret;
    const QString failed = QStringLiteral("Не удалось добавить сервер «%1».").arg(definition->Name);
    if (!QDir().mkpath(Folder(state)))
        return outside::Result::Failure(failed,
                                        QStringLiteral("Не удалось создать папку «%1».").arg(Folder(state)));
    const QString path = PathOf(state, definition->Name);
    QSet<QString> gone = StoredSecretKeys(path);
    for (const KeptSecret& secret : KeptSecrets(*definition)) {
        gone.remove(secret.Key);
        if (!outside::SecretStore::Write(secret.Key, *secret.Text))
            return outside::Result::Failure(failed, NotStored());
    }
    if (!outside::FileServices::SaveFile(path, UploaderFile::Stored(*definition, false)))
        return outside::Result::Failure(failed, QStringLiteral("Не удалось записать файл «%1».").arg(path));
    for (const QString& key : gone)
        outside::SecretStore::Remove(key);
    return {};
}

outside::Result Remove(const ProgramState& state, const QString& name) {
    const QString path = PathOf(state, name);
    if (!QFileInfo(path).isFile())
        return outside::Result::Failure(QStringLiteral("Сервера «%1» нет в списке.").arg(name));
    for (const QString& key : StoredSecretKeys(path))
        outside::SecretStore::Remove(key);
    QFile file(path);
    if (!file.remove())
        return outside::Result::Failure(QStringLiteral("Не удалось удалить сервер «%1».").arg(name),
                                        file.errorString());
    return {};
}

QStringList Names(const ProgramState& state) {
    QStringList names;
    const QStringList files =
        QDir(Folder(state)).entryList({QStringLiteral("*.json")}, QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& file : files)
        if (!outside::FileServices::IsTemporaryName(file))
            names.append(NameOfFile(file));
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
}

std::unique_ptr<Destination> Open(const ProgramState& state, const QString& name, outside::Result& result) {
    const QString path = PathOf(state, name);
    if (!QFileInfo(path).isFile()) {
        result = outside::Result::Failure(QStringLiteral("Сервера «%1» нет в списке.").arg(name));
        return nullptr;
    }
    std::optional<UploaderDefinition> definition =
        UploaderFile::ReadStored(outside::FileServices::LoadFile(path), result);
    if (!definition) {
        result = outside::Result::Failure(QStringLiteral("Не удалось прочитать сервер «%1».").arg(name),
                                          result.Text());
        return nullptr;
    }
    const auto fetch = [&](const QString& key, QString& into, const QString& what) {
        switch (outside::SecretStore::Read(key, into)) {
        case outside::SecretStore::Result::Found:
            return true;
        case outside::SecretStore::Result::NotFound:
            result = outside::Result::Failure(Missing(what, name));
            return false;
        case outside::SecretStore::Result::Unavailable:
            result = outside::Result::Failure(Unavailable(name));
            return false;
        }
        return false;
    };
    for (const KeptSecret& secret : KeptSecrets(*definition))
        if (!fetch(secret.Key, *secret.Text, secret.What))
            return nullptr;
    std::optional<UploaderTemplates> templates = Compile(*definition, result);
    if (!templates)
        return nullptr;
    result = {};
    return std::make_unique<CustomDestination>(std::move(*definition), std::move(*templates));
}

} // namespace CustomUploaders
