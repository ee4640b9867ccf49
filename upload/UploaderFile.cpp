// SPDX-License-Identifier: GPL-3.0-or-later
#include "upload/UploaderFile.h"

#include "upload/Destinations.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>
#include <QVersionNumber>

namespace UploaderFile {

namespace {

using CustomUploaders::SentValue;

constexpr QLatin1StringView Methods[] = {QLatin1StringView("POST"), QLatin1StringView("PUT"),
                                         QLatin1StringView("PATCH"), QLatin1StringView("GET"),
                                         QLatin1StringView("DELETE")};
constexpr QLatin1StringView Bodies[] = {QLatin1StringView("MultipartFormData"),
                                        QLatin1StringView("FormURLEncoded"),
                                        QLatin1StringView("JSON"),
                                        QLatin1StringView("XML"),
                                        QLatin1StringView("Binary"),
                                        QLatin1StringView("None")};
// Names of a request address's path segments whose next segment is taken for a token or a key.
constexpr QLatin1StringView KeyedSegments[] = {
    QLatin1StringView("token"),   QLatin1StringView("tokens"), QLatin1StringView("key"),
    QLatin1StringView("keys"),    QLatin1StringView("apikey"), QLatin1StringView("api_key"),
    QLatin1StringView("api-key"), QLatin1StringView("secret"), QLatin1StringView("secrets"),
    QLatin1StringView("hook"),    QLatin1StringView("hooks"),  QLatin1StringView("webhook"),
    QLatin1StringView("webhooks")};
// A name longer than this makes no file name of its own.
constexpr qsizetype MaxNameLength = 100;

struct ValueList {
    SentValue::Kind where;
    QLatin1StringView field;
};
constexpr ValueList Lists[] = {{SentValue::Kind::Header, QLatin1StringView("Headers")},
                               {SentValue::Kind::Parameter, QLatin1StringView("Parameters")},
                               {SentValue::Kind::Argument, QLatin1StringView("Arguments")}};

// A text field; an absent one is empty. Numbers and Booleans are taken as their text.
bool Text(const QJsonObject& root, const QString& field, QString& text, outside::Result& result) {
    const QJsonValue value = root.value(field);
    if (value.isUndefined() || value.isNull()) {
        text.clear();
        return true;
    }
    if (value.isString())
        text = value.toString();
    else if (value.isDouble() || value.isBool())
        text = QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact))
                   .mid(1)
                   .chopped(1);
    else {
        result = FieldRefused(field, QStringLiteral("ожидалась строка"));
        return false;
    }
    return true;
}

template <std::size_t N> QString Matching(const QLatin1StringView (&names)[N], const QString& text) {
    for (const QLatin1StringView name : names)
        if (text.compare(name, Qt::CaseInsensitive) == 0)
            return name.toString();
    return QString();
}

bool IsToken(const QString& name) {
    if (name.isEmpty())
        return false;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        const bool letter = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
        if (!letter && !QStringView(u"!#$%&'*+-.^_`|~").contains(c))
            return false;
    }
    return true;
}

bool HasLineBreak(const QString& text) {
    return text.contains(u'\r') || text.contains(u'\n') || text.contains(QChar(0));
}

// The names of the members of the root's object field, in the order that the text has them: a
// QJsonObject keeps its members sorted, and a host may read its fields in the order they come. The
// text is one that the JSON parser took; values holds the members as it read them.
QStringList MemberNames(const QByteArray& text, QLatin1StringView field, const QJsonObject& values) {
    QStringList names;
    QByteArray open;    // the objects and arrays around the scan, "{" or "["
    bool name = false;  // the next string is a member's name
    QString rootMember; // the root's member whose value the scan is in
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            const qsizetype start = i++;
            while (i < text.size() && text[i] != '"')
                i += text[i] == '\\' ? 2 : 1;
            if (!name)
                continue;
            name = false;
            const QString member =
                QJsonDocument::fromJson('[' + text.mid(start, i + 1 - start) + ']').array().at(0).toString();
            if (open.size() == 1)
                rootMember = member;
            else if (open.size() == 2 && open.back() == '{' && rootMember == field &&
                     values.contains(member) && !names.contains(member))
                names.append(member);
        } else if (c == '{' || c == '[') {
            open.append(c);
            name = c == '{';
        } else if (c == '}' || c == ']') {
            open.chop(1);
            name = false;
        } else if (c == ',') {
            name = open.endsWith('{');
        }
    }
    // Whatever the scan missed still goes out, after the rest.
    for (const QString& member : values.keys())
        if (!names.contains(member))
            names.append(member);
    return names;
}

// "key=value&..." of an address's query, decoded, as parameters.
void TakeQuery(UploaderDefinition& definition, QList<SentValue>& parameters) {
    const qsizetype fragment = definition.RequestURL.indexOf(u'#');
    if (fragment >= 0)
        definition.RequestURL = definition.RequestURL.left(fragment).trimmed();
    const qsizetype question = definition.RequestURL.indexOf(u'?');
    if (question < 0)
        return;
    const QString query = definition.RequestURL.mid(question + 1);
    definition.RequestURL.truncate(question);
    definition.RequestURL = definition.RequestURL.trimmed();
    const auto decoded = [](QString text) {
        return QString::fromUtf8(QByteArray::fromPercentEncoding(text.replace(u'+', u' ').toUtf8()));
    };
    for (const QString& pair : query.split(u'&', Qt::SkipEmptyParts)) {
        const qsizetype equals = pair.indexOf(u'=');
        SentValue value;
        value.Where = SentValue::Kind::Parameter;
        value.Name = decoded(equals < 0 ? pair : pair.left(equals));
        value.Value = equals < 0 ? QString() : decoded(pair.mid(equals + 1));
        parameters.append(value);
    }
}

// The older form of the texts ("$json:...$") where the file says it is older than the newer syntax,
// or where none of its texts holds a call of the newer form and, in a file that names a version of
// the newer numbering, one holds a call of the older form: files were written in the older syntax
// for some versions after 13.0.
UploaderSyntax::Form SyntaxOf(const QJsonObject& root, const UploaderDefinition& definition) {
    const QString version = root.value(QStringLiteral("Version")).toString();
    if (!version.isEmpty() && QVersionNumber::fromString(version) < QVersionNumber(13))
        return UploaderSyntax::Form::Dollars;
    QStringList texts = {definition.RequestURL,  definition.FileFormName, definition.Data,
                         definition.URL,         definition.ThumbnailURL, definition.DeletionURL,
                         definition.ErrorMessage};
    for (const SentValue& value : definition.Values)
        texts << value.Name << value.Value;
    const auto holdsCalls = [&texts](UploaderSyntax::Form form, const QStringList& regexList) {
        for (const QString& text : texts) {
            QString error;
            const std::optional<UploaderSyntax::Template> parsed =
                UploaderSyntax::Parse(text, form, regexList, error);
            if (parsed ? !UploaderSyntax::IsPlain(*parsed) : form == UploaderSyntax::Form::Braces)
                return true;
        }
        return false;
    };
    if (holdsCalls(UploaderSyntax::Form::Braces, {}))
        return UploaderSyntax::Form::Braces;
    if (version.isEmpty() || holdsCalls(UploaderSyntax::Form::Dollars, definition.RegexList))
        return UploaderSyntax::Form::Dollars;
    return UploaderSyntax::Form::Braces;
}

bool DestinationTaken(const QJsonObject& root, outside::Result& result) {
    QString types;
    if (!Text(root, QStringLiteral("DestinationType"), types, result))
        return false;
    bool files = types.trimmed().isEmpty();
    QStringList refused;
    for (const QString& type : types.split(u',', Qt::SkipEmptyParts)) {
        const QString name = type.trimmed();
        if (name.compare(u"ImageUploader", Qt::CaseInsensitive) == 0 ||
            name.compare(u"FileUploader", Qt::CaseInsensitive) == 0 ||
            name.compare(u"None", Qt::CaseInsensitive) == 0)
            files = true;
        else if (name.compare(u"URLShortener", Qt::CaseInsensitive) == 0 ||
                 name.compare(u"TextUploader", Qt::CaseInsensitive) == 0 ||
                 name.compare(u"URLSharingService", Qt::CaseInsensitive) == 0)
            refused << name;
        else {
            result = FieldRefused(QStringLiteral("DestinationType"),
                                  QStringLiteral("неизвестный вид назначения «%1»").arg(name));
            return false;
        }
    }
    if (!files) {
        result = FieldRefused(QStringLiteral("DestinationType"),
                              QStringLiteral("«%1» не закачивает картинок; Skellion принимает только "
                                             "загрузчики картинок и файлов, а не сокращатели ссылок и "
                                             "загрузчики текста")
                                  .arg(refused.join(QStringLiteral(", "))));
        return false;
    }
    return true;
}

// The fields that both forms share, and the checks of a whole definition.
// answerCall: the call that the older ResponseType makes the URL of, when the file gives no URL.
// addressKept: the stored form holds no address, as the Secret Service keeps it.
bool ReadCommon(const QJsonObject& root, UploaderDefinition& definition, QString& answerCall,
                outside::Result& result, bool addressKept = false) {
    QString method;
    QString oldMethod;
    QString body;
    QString responseType;
    if (!Text(root, QStringLiteral("Name"), definition.Name, result) ||
        !Text(root, QStringLiteral("RequestMethod"), method, result) ||
        !Text(root, QStringLiteral("RequestType"), oldMethod, result) ||
        !Text(root, QStringLiteral("RequestURL"), definition.RequestURL, result) ||
        !Text(root, QStringLiteral("Body"), body, result) ||
        !Text(root, QStringLiteral("FileFormName"), definition.FileFormName, result) ||
        !Text(root, QStringLiteral("Data"), definition.Data, result) ||
        !Text(root, QStringLiteral("URL"), definition.URL, result) ||
        !Text(root, QStringLiteral("ThumbnailURL"), definition.ThumbnailURL, result) ||
        !Text(root, QStringLiteral("DeletionURL"), definition.DeletionURL, result) ||
        !Text(root, QStringLiteral("ErrorMessage"), definition.ErrorMessage, result) ||
        !Text(root, QStringLiteral("ResponseType"), responseType, result))
        return false;

    if (method.isEmpty())
        method = oldMethod.isEmpty() ? QStringLiteral("POST") : oldMethod;
    definition.Method = Matching(Methods, method.trimmed());
    if (definition.Method.isEmpty()) {
        result = FieldRefused(root.contains(QStringLiteral("RequestMethod")) ? QStringLiteral("RequestMethod")
                                                                             : QStringLiteral("RequestType"),
                              QStringLiteral("неизвестный метод «%1»").arg(method));
        return false;
    }

    definition.RequestURL = definition.RequestURL.trimmed();
    if (!(addressKept && definition.RequestURL.isEmpty()) &&
        !definition.RequestURL.startsWith(u"http://", Qt::CaseInsensitive) &&
        !definition.RequestURL.startsWith(u"https://", Qt::CaseInsensitive)) {
        result =
            FieldRefused(QStringLiteral("RequestURL"), QStringLiteral("адрес «%1» не начинается с http:// "
                                                                      "или https://")
                                                           .arg(definition.RequestURL));
        return false;
    }

    if (body.isEmpty()) {
        // Files older than the Body field say it with the file's field name.
        bool fields = false;
        for (const SentValue& value : definition.Values)
            fields = fields || value.Where == SentValue::Kind::Argument;
        body = !definition.FileFormName.isEmpty()                    ? QStringLiteral("MultipartFormData")
               : fields && definition.Method != QLatin1String("GET") ? QStringLiteral("FormURLEncoded")
                                                                     : QStringLiteral("None");
    }
    definition.Body = Matching(Bodies, body.trimmed());
    if (definition.Body.isEmpty()) {
        result = FieldRefused(QStringLiteral("Body"), QStringLiteral("неизвестный вид тела «%1»").arg(body));
        return false;
    }
    if (definition.Body == QLatin1String("MultipartFormData") &&
        definition.FileFormName.trimmed().isEmpty()) {
        result = FieldRefused(QStringLiteral("FileFormName"),
                              QStringLiteral("пусто, а файл отправляется в теле MultipartFormData"));
        return false;
    }

    if (!responseType.isEmpty() && responseType.compare(u"Text", Qt::CaseInsensitive) != 0) {
        const bool redirection = responseType.compare(u"RedirectionURL", Qt::CaseInsensitive) == 0;
        const bool location = responseType.compare(u"LocationHeader", Qt::CaseInsensitive) == 0;
        if (!redirection && !location) {
            result = FieldRefused(QStringLiteral("ResponseType"),
                                  QStringLiteral("неизвестный вид ответа «%1»").arg(responseType));
            return false;
        }
        if (definition.URL.isEmpty())
            answerCall = redirection ? QStringLiteral("responseurl") : QStringLiteral("header:Location");
    }

    const QJsonValue regexList = root.value(QStringLiteral("RegexList"));
    if (!regexList.isUndefined() && !regexList.isNull()) {
        if (!regexList.isArray()) {
            result = FieldRefused(QStringLiteral("RegexList"), QStringLiteral("ожидался список строк"));
            return false;
        }
        for (const QJsonValue& pattern : regexList.toArray()) {
            if (!pattern.isString()) {
                result = FieldRefused(QStringLiteral("RegexList"), QStringLiteral("ожидался список строк"));
                return false;
            }
            const QRegularExpression compiled(pattern.toString());
            if (!compiled.isValid()) {
                result = FieldRefused(QStringLiteral("RegexList"),
                                      QStringLiteral("регулярное выражение «%1» не читается: %2")
                                          .arg(pattern.toString(), compiled.errorString()));
                return false;
            }
            definition.RegexList.append(pattern.toString());
        }
    }

    for (const SentValue& value : definition.Values) {
        if (value.Where != SentValue::Kind::Header)
            continue;
        if (HasLineBreak(value.Name) || HasLineBreak(value.Value)) {
            result = FieldRefused(
                QStringLiteral("Headers"),
                QStringLiteral("в заголовке «%1» есть перевод строки").arg(value.Name.simplified()));
            return false;
        }
        if (!IsToken(value.Name)) {
            result = FieldRefused(QStringLiteral("Headers"),
                                  QStringLiteral("«%1» не может быть именем заголовка").arg(value.Name));
            return false;
        }
    }

    if (definition.Name.trimmed().isEmpty())
        definition.Name = QUrl(definition.RequestURL).host();
    definition.Name = definition.Name.simplified();
    for (const QChar c : definition.Name)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format) {
            result = FieldRefused(QStringLiteral("Name"), QStringLiteral("в имени есть управляющие символы"));
            return false;
        }
    if (definition.Name.isEmpty()) {
        result = FieldRefused(QStringLiteral("Name"), QStringLiteral("имени нет, и его не из чего взять"));
        return false;
    }
    if (definition.Name.size() > MaxNameLength) {
        result =
            FieldRefused(QStringLiteral("Name"), QStringLiteral("имя длиннее %1 знаков").arg(MaxNameLength));
        return false;
    }
    if (definition.Name.compare(Destinations::TarnlowName, Qt::CaseInsensitive) == 0) {
        result = FieldRefused(QStringLiteral("Name"),
                              QStringLiteral("имя «%1» занято встроенным сервером").arg(definition.Name));
        return false;
    }
    return true;
}

std::optional<UploaderDefinition> Compiled(UploaderDefinition definition, const QString& answerCall,
                                           outside::Result& result) {
    if (!answerCall.isEmpty())
        definition.URL = definition.Syntax == UploaderSyntax::Form::Dollars ? u'$' + answerCall + u'$'
                                                                            : u'{' + answerCall + u'}';
    if (!Compile(definition, result))
        return std::nullopt;
    return definition;
}

// text: the JSON as it was parsed, without a byte-order mark and in UTF-8.
std::optional<QJsonObject> RootOf(const QByteArray& bytes, outside::Result& result, QByteArray& text) {
    if (bytes.size() > MaxSize) {
        result =
            outside::Result::Failure(QStringLiteral("Файл загрузчика больше 1 МБ: это не файл загрузчика."));
        return std::nullopt;
    }
    QJsonParseError error;
    // A byte-order mark is no part of JSON, but editors write one, some with the file in UTF-16.
    text = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        text = QStringDecoder(QStringDecoder::Utf16)(bytes).operator QString().toUtf8();
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError) {
        result =
            outside::Result::Failure(QStringLiteral("Файл загрузчика не читается как JSON (знак %1): %2.")
                                         .arg(error.offset)
                                         .arg(error.errorString()));
        return std::nullopt;
    }
    if (!document.isObject()) {
        result =
            outside::Result::Failure(QStringLiteral("Файл загрузчика не читается: в нём нет объекта JSON."));
        return std::nullopt;
    }
    return document.object();
}

} // namespace

bool LooksSecret(SentValue::Kind where, const QString& name, const QString& value) {
    const QString lower = name.toLower();
    if (where == SentValue::Kind::Header &&
        (lower == u"authorization" || lower == u"cookie" || lower == u"proxy-authorization"))
        return true;
    for (const QLatin1StringView word :
         {QLatin1StringView("key"), QLatin1StringView("token"), QLatin1StringView("secret"),
          QLatin1StringView("passw"), QLatin1StringView("auth"), QLatin1StringView("pwd"),
          QLatin1StringView("session")})
        if (lower.contains(word))
            return true;
    // Short names of a password or a login's session, as words of their own ("pass", "user_pw").
    const QRegularExpression shortNames(QStringLiteral("(^|[^a-z])(pass|pw|sid)($|[^a-z])"));
    if (shortNames.match(lower).hasMatch())
        return true;
    const QString start = value.trimmed().section(u' ', 0, 0).toLower();
    return start == u"bearer" || start == u"basic" || start == u"token";
}

bool DataLooksSecret(const QString& data) {
    // "name": in JSON, <name> or name= of an attribute in XML.
    const QRegularExpression names(
        QStringLiteral("\"([^\"\\\\]{1,64})\"\\s*:|<([\\w:.-]{1,64})[\\s>/]|([\\w:.-]{1,64})\\s*=\\s*[\"']"));
    for (QRegularExpressionMatchIterator i = names.globalMatch(data); i.hasNext();) {
        const QRegularExpressionMatch match = i.next();
        for (int group = 1; group <= 3; ++group)
            if (!match.captured(group).isEmpty() &&
                LooksSecret(SentValue::Kind::Argument, match.captured(group), QString()))
                return true;
    }
    return false;
}

bool AddressLooksSecret(const QString& address) {
    // Kept narrow, so that an ordinary path ("/api/1/upload", "/upload.php") stays readable: a segment
    // of at least 20 letters, digits, "_" and "-" with both letters and digits in it, or any segment
    // after one that names a token, a key, a secret or a webhook ("/api/hooks/123456/...").
    // A login in the address ("https://name:password@host/") is one too.
    const qsizetype scheme = address.indexOf(QLatin1StringView("://"));
    const qsizetype path = address.indexOf(u'/', scheme < 0 ? 0 : scheme + 3);
    const qsizetype login = address.indexOf(u'@', scheme < 0 ? 0 : scheme + 3);
    if (login >= 0 && (path < 0 || login < path))
        return true;
    if (path < 0)
        return false;
    bool named = false;
    for (const QString& part : address.mid(path + 1).split(u'/', Qt::SkipEmptyParts)) {
        if (named)
            return true;
        const QString segment = QString::fromUtf8(QByteArray::fromPercentEncoding(part.toUtf8()));
        bool letters = false;
        bool digits = false;
        bool other = false;
        for (const QChar c : segment) {
            const char16_t u = c.unicode();
            if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z'))
                letters = true;
            else if (u >= u'0' && u <= u'9')
                digits = true;
            else if (u != u'_' && u != u'-')
                other = true;
        }
        if (segment.size() >= 20 && letters && digits && !other)
            return true;
        named = !Matching(KeyedSegments, segment).isEmpty();
    }
    return false;
}

std::optional<UploaderDefinition> Read(const QByteArray& bytes, outside::Result& result) {
    QByteArray text;
    const std::optional<QJsonObject> root = RootOf(bytes, result, text);
    if (!root || !DestinationTaken(*root, result))
        return std::nullopt;
    UploaderDefinition definition;
    QList<SentValue> fromQuery;
    for (const ValueList& list : Lists) {
        const QJsonValue field = root->value(list.field);
        if (field.isUndefined() || field.isNull())
            continue;
        if (!field.isObject()) {
            result = FieldRefused(list.field, QStringLiteral("ожидался объект из имён и значений"));
            return std::nullopt;
        }
        const QJsonObject values = field.toObject();
        for (const QString& name : MemberNames(text, list.field, values)) {
            SentValue value;
            value.Where = list.where;
            value.Name = name;
            if (!Text(values, name, value.Value, result)) {
                result = FieldRefused(list.field, QStringLiteral("значение «%1» не строка").arg(name));
                return std::nullopt;
            }
            definition.Values.append(value);
        }
    }
    QString answerCall;
    if (!ReadCommon(*root, definition, answerCall, result))
        return std::nullopt;
    definition.Syntax = SyntaxOf(*root, definition);
    TakeQuery(definition, fromQuery);
    // The address's own parameters go first, as they stood in it.
    qsizetype at = 0;
    while (at < definition.Values.size() && definition.Values[at].Where == SentValue::Kind::Header)
        ++at;
    for (const SentValue& value : fromQuery)
        definition.Values.insert(at++, value);
    for (SentValue& value : definition.Values)
        value.Secret = LooksSecret(value.Where, value.Name, value.Value);
    definition.DataSecret =
        (definition.Body == QLatin1String("JSON") || definition.Body == QLatin1String("XML")) &&
        DataLooksSecret(definition.Data);
    definition.AddressSecret = AddressLooksSecret(definition.RequestURL);
    return Compiled(std::move(definition), answerCall, result);
}

QByteArray Stored(const UploaderDefinition& definition, bool withSecretValues) {
    QJsonObject root;
    root.insert(QStringLiteral("Name"), definition.Name);
    root.insert(QStringLiteral("Syntax"), definition.Syntax == UploaderSyntax::Form::Dollars
                                              ? QStringLiteral("Dollars")
                                              : QStringLiteral("Braces"));
    root.insert(QStringLiteral("RequestMethod"), definition.Method);
    if (definition.AddressSecret)
        root.insert(QStringLiteral("AddressSecret"), true);
    if (!definition.AddressSecret || withSecretValues)
        root.insert(QStringLiteral("RequestURL"), definition.RequestURL);
    root.insert(QStringLiteral("Body"), definition.Body);
    root.insert(QStringLiteral("FileFormName"), definition.FileFormName);
    if (definition.DataSecret)
        root.insert(QStringLiteral("DataSecret"), true);
    if (!definition.DataSecret || withSecretValues)
        root.insert(QStringLiteral("Data"), definition.Data);
    root.insert(QStringLiteral("URL"), definition.URL);
    root.insert(QStringLiteral("ThumbnailURL"), definition.ThumbnailURL);
    root.insert(QStringLiteral("DeletionURL"), definition.DeletionURL);
    root.insert(QStringLiteral("ErrorMessage"), definition.ErrorMessage);
    root.insert(QStringLiteral("RegexList"), QJsonArray::fromStringList(definition.RegexList));
    for (const ValueList& list : Lists) {
        QJsonArray values;
        for (const SentValue& value : definition.Values) {
            if (value.Where != list.where)
                continue;
            QJsonObject entry{{QStringLiteral("Name"), value.Name}};
            if (value.Secret)
                entry.insert(QStringLiteral("Secret"), true);
            if (!value.Secret || withSecretValues)
                entry.insert(QStringLiteral("Value"), value.Value);
            values.append(entry);
        }
        root.insert(list.field, values);
    }
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

std::optional<UploaderDefinition> ReadStored(const QByteArray& bytes, outside::Result& result) {
    QByteArray text;
    const std::optional<QJsonObject> root = RootOf(bytes, result, text);
    if (!root)
        return std::nullopt;
    UploaderDefinition definition;
    for (const ValueList& list : Lists) {
        for (const QJsonValue& item : root->value(list.field).toArray()) {
            const QJsonObject entry = item.toObject();
            SentValue value;
            value.Where = list.where;
            value.Name = entry.value(QStringLiteral("Name")).toString();
            value.Value = entry.value(QStringLiteral("Value")).toString();
            value.Secret = entry.value(QStringLiteral("Secret")).toBool();
            definition.Values.append(value);
        }
    }
    QString answerCall;
    definition.AddressSecret = root->value(QStringLiteral("AddressSecret")).toBool();
    if (!ReadCommon(*root, definition, answerCall, result,
                    definition.AddressSecret && !root->contains(QStringLiteral("RequestURL"))))
        return std::nullopt;
    definition.DataSecret = root->value(QStringLiteral("DataSecret")).toBool();
    definition.Syntax = root->value(QStringLiteral("Syntax")).toString() == QLatin1String("Dollars")
                            ? UploaderSyntax::Form::Dollars
                            : UploaderSyntax::Form::Braces;
    return Compiled(std::move(definition), QString(), result);
}

} // namespace UploaderFile
