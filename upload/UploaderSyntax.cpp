// SPDX-License-Identifier: GPL-3.0-or-later
#include "upload/UploaderSyntax.h"

#include "linkbase/modXML.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <pugixml.hpp>

#include <algorithm>
#include <limits>

namespace UploaderSyntax {

namespace {

// Calls inside calls, at most this deep: a text from outside must not run the parser out of stack.
constexpr int MaxDepth = 16;

enum class Arity { None, One, Some, Regex, Question };

struct Function {
    QLatin1StringView name;
    Arity arity;
};

constexpr Function Functions[] = {
    {QLatin1StringView("response"), Arity::None},   {QLatin1StringView("responseurl"), Arity::None},
    {QLatin1StringView("filename"), Arity::None},   {QLatin1StringView("header"), Arity::One},
    {QLatin1StringView("json"), Arity::One},        {QLatin1StringView("xml"), Arity::One},
    {QLatin1StringView("base64"), Arity::One},      {QLatin1StringView("regex"), Arity::Regex},
    {QLatin1StringView("random"), Arity::Some},     {QLatin1StringView("select"), Arity::Some},
    {QLatin1StringView("prompt"), Arity::Question}, {QLatin1StringView("inputbox"), Arity::Question},
};

const Function* FindFunction(QStringView name) {
    for (const Function& function : Functions)
        if (name.compare(function.name, Qt::CaseInsensitive) == 0)
            return &function;
    return nullptr;
}

// A step of a JSON path: a member's name, or an array's index.
struct PathStep {
    QString key;
    qsizetype index = -1;
};

// "data.files[0].url", with or without a leading "$." ("$[0]" too); a name in brackets may be quoted.
std::optional<QList<PathStep>> JsonPath(QStringView path) {
    if (path.startsWith(u'$'))
        path = path.mid(path.size() > 1 && path[1] == u'.' ? 2 : 1);
    QList<PathStep> steps;
    qsizetype i = 0;
    bool wantName = true; // at the start and after a dot, a name or a bracket must follow
    while (i < path.size()) {
        if (path[i] == u'[') {
            const qsizetype close = path.indexOf(u']', i);
            if (close < 0)
                return std::nullopt;
            const QStringView inside = path.mid(i + 1, close - i - 1);
            PathStep step;
            if (inside.size() >= 2 && (inside.front() == u'"' || inside.front() == u'\'') &&
                inside.back() == inside.front()) {
                step.key = inside.mid(1, inside.size() - 2).toString();
            } else {
                bool number = false;
                step.index = inside.toLongLong(&number);
                if (!number || step.index < 0 || inside.front() == u'+')
                    return std::nullopt;
            }
            steps.append(step);
            i = close + 1;
            wantName = false;
        } else if (path[i] == u'.') {
            if (wantName)
                return std::nullopt;
            wantName = true;
            ++i;
        } else {
            if (!wantName)
                return std::nullopt;
            qsizetype end = i;
            while (end < path.size() && path[end] != u'.' && path[end] != u'[')
                ++end;
            steps.append({path.mid(i, end - i).toString(), -1});
            i = end;
            wantName = false;
        }
    }
    if (wantName)
        return std::nullopt;
    return steps;
}

QString JsonText(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        // A whole number of the answer's is kept as it was written: a host's numbers of pictures run
        // beyond the digits of a double.
        constexpr qint64 NotWhole = std::numeric_limits<qint64>::min();
        if (const qint64 whole = value.toInteger(NotWhole); whole != NotWhole)
            return QString::number(whole);
        return QString::number(value.toDouble(), 'g', 17);
    }
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    default:
        return QString();
    }
}

// Where an XPath stops parsing, counted in characters from 1; the library's own description is English.
QString XPathError(const QString& path) {
    const QByteArray query = path.toUtf8();
    const auto at = [&query](const pugi::xpath_parse_result& result) {
        const qsizetype offset = std::clamp<qsizetype>(result.offset, 0, query.size());
        return QStringLiteral("ошибка в знаке %1").arg(QString::fromUtf8(query.left(offset)).size() + 1);
    };
    try {
        const pugi::xpath_query compiled(query.constData());
        if (!compiled)
            return at(compiled.result());
    } catch (const pugi::xpath_exception& error) {
        return at(error.result());
    }
    return QString();
}

// The group of a regex call: a number, or a name of the pattern's; empty for the whole match.
bool IsGroupOf(const QRegularExpression& pattern, const QString& group) {
    bool number = false;
    const int index = group.toInt(&number);
    if (number)
        return index >= 0 && index <= pattern.captureCount() && !group.startsWith(u'+');
    return pattern.namedCaptureGroups().contains(group);
}

bool IsNumber(const QString& text) {
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
}

QString PlainText(const Template& text) {
    QString plain;
    for (const Piece& piece : text)
        plain += piece.text;
    return plain;
}

Template Joined(const QList<Template>& parts) {
    Template joined;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            joined.append({QStringLiteral("|"), nullptr});
        joined += parts[i];
    }
    return joined;
}

class Parser {
public:
    Parser(const QString& text, Form form, const QStringList& regexList, QString& error)
        : Text_(text)
        , Form_(form)
        , RegexList_(regexList)
        , Error_(error) {}

    std::optional<Template> Whole() {
        Template text = Pieces(0, false);
        if (!Error_.isEmpty())
            return std::nullopt;
        return text;
    }

private:
    QChar Close() const { return Form_ == Form::Braces ? u'}' : u'$'; }
    bool IsSpecial(QChar c) const {
        return c == u'\\' || c == u'|' || (Form_ == Form::Braces ? c == u'{' || c == u'}' : c == u'$');
    }

    // Text up to its end or, inside a call, up to the "|" or the close that ends an argument.
    Template Pieces(int depth, bool inside) {
        Template text;
        QString plain;
        const auto flush = [&] {
            if (!plain.isEmpty())
                text.append({std::exchange(plain, QString()), nullptr});
        };
        // Braces of the text's own inside an argument ("\\d{2}" of a pattern) pair up before one closes
        // the call.
        qsizetype ownBraces = 0;
        while (Pos_ < Text_.size() && Error_.isEmpty()) {
            const QChar c = Text_[Pos_];
            if (c == u'\\' && Pos_ + 1 < Text_.size() && IsSpecial(Text_[Pos_ + 1])) {
                plain += Text_[Pos_ + 1];
                Pos_ += 2;
                continue;
            }
            if (inside && c == u'}' && ownBraces > 0) {
                --ownBraces;
            } else if (inside && (c == u'|' || c == Close())) {
                break;
            } else if (c == (Form_ == Form::Braces ? u'{' : u'$')) {
                if (std::shared_ptr<const Call> call = CallAt(depth)) {
                    flush();
                    text.append({QString(), std::move(call)});
                    continue;
                }
                ownBraces += c == u'{' ? 1 : 0;
            }
            plain += c;
            ++Pos_;
        }
        flush();
        return text;
    }

    // The call that begins at Pos_, which then stands after it; null, with Pos_ unchanged, when the
    // opening character begins plain text there (a JSON body's own braces, a price in dollars).
    std::shared_ptr<const Call> CallAt(int depth) {
        const qsizetype start = Pos_;
        if (Form_ == Form::Dollars)
            if (std::shared_ptr<const Call> call = OldestRegexAt())
                return call;
        qsizetype end = start + 1;
        while (end < Text_.size() && Text_[end].unicode() < 0x80 &&
               (Text_[end].isLetter() || (end > start + 1 && Text_[end].isDigit())))
            ++end;
        if (end >= Text_.size() || (Text_[end] != u':' && Text_[end] != Close()))
            return nullptr;
        const Function* function = FindFunction(QStringView(Text_).mid(start + 1, end - start - 1));
        if (!function)
            return nullptr;
        if (depth >= MaxDepth) {
            Fail(QStringLiteral("вызовы вложены глубже %1 уровней").arg(MaxDepth));
            return nullptr;
        }
        auto call = std::make_shared<Call>();
        call->name = function->name.toString();
        Pos_ = end;
        if (Text_[Pos_] == u':') {
            for (;;) {
                ++Pos_;
                call->args.append(Pieces(depth + 1, true));
                if (!Error_.isEmpty())
                    return nullptr;
                if (Pos_ >= Text_.size()) {
                    Fail(QStringLiteral("вызов «%1» не закрыт").arg(Text_.mid(start, 40)));
                    return nullptr;
                }
                if (Text_[Pos_] == Close())
                    break;
            }
        }
        ++Pos_;
        call->source = Text_.mid(start, Pos_ - start);
        return Checked(std::move(call), *function) ? call : nullptr;
    }

    bool Checked(const std::shared_ptr<Call>& call, const Function& function) {
        const QString& name = call->name;
        QList<Template>& args = call->args;
        switch (function.arity) {
        case Arity::None:
            if (!args.isEmpty())
                return Fail(QStringLiteral("вызов «%1» не принимает аргументов").arg(call->source));
            return true;
        case Arity::One:
            // A "|" is plain text here: an XPath may join paths with it.
            args = {Joined(args)};
            if (args[0].isEmpty())
                return Fail(QStringLiteral("в вызове «%1» нет аргумента").arg(call->source));
            if (!IsPlain(args[0]))
                return true;
            if (name == u"json" && !JsonPath(PlainText(args[0])))
                return Fail(QStringLiteral("путь JSON «%1» не читается").arg(PlainText(args[0])));
            if (name == u"xml") {
                const QString error = XPathError(PlainText(args[0]));
                if (!error.isEmpty())
                    return Fail(
                        QStringLiteral("путь XPath «%1» не читается: %2").arg(PlainText(args[0]), error));
            }
            if (name == u"header" && PlainText(args[0]).trimmed().isEmpty())
                return Fail(QStringLiteral("в вызове «%1» нет имени заголовка").arg(call->source));
            return true;
        case Arity::Some:
            if (args.isEmpty())
                return Fail(QStringLiteral("в вызове «%1» нет ни одного значения").arg(call->source));
            return true;
        case Arity::Question:
            if (args.size() > 2)
                args = {args[0], Joined(args.mid(1))};
            return true;
        case Arity::Regex:
            return RegexChecked(*call);
        }
        return true;
    }

    // The oldest files' "$N,G$": group G of the N-th expression of RegexList, both counted from 1.
    std::shared_ptr<const Call> OldestRegexAt() {
        if (RegexList_.isEmpty())
            return nullptr; // a price, "$5,50$", in a file without expressions
        const qsizetype start = Pos_;
        qsizetype end = start + 1;
        const auto digits = [&] {
            const qsizetype from = end;
            while (end < Text_.size() && Text_[end] >= u'0' && Text_[end] <= u'9' && end - from < 9)
                ++end;
            return QStringView(Text_).mid(from, end - from);
        };
        const QStringView index = digits();
        if (index.isEmpty() || end >= Text_.size() || Text_[end] != u',')
            return nullptr;
        ++end;
        const QStringView group = digits();
        if (group.isEmpty() || end >= Text_.size() || Text_[end] != u'$')
            return nullptr;
        Pos_ = end + 1;
        const qsizetype number = index.toLongLong();
        if (number < 1 || number > RegexList_.size()) {
            Fail(QStringLiteral("в RegexList нет выражения номер «%1»").arg(index));
            return nullptr;
        }
        auto call = std::make_shared<Call>();
        call->name = QStringLiteral("regex");
        call->args = {{{RegexList_[number - 1], nullptr}}, {{group.toString(), nullptr}}};
        call->source = Text_.mid(start, Pos_ - start);
        const QRegularExpression pattern(RegexList_[number - 1]);
        if (!pattern.isValid() || !IsGroupOf(pattern, group.toString())) {
            Fail(QStringLiteral("в регулярном выражении «%1» нет группы «%2»")
                     .arg(RegexList_[number - 1], group));
            return nullptr;
        }
        return call;
    }

    // "{regex:PATTERN|GROUP}", a "|" of the pattern's own kept; the older "$regex:N|GROUP$" names the
    // N-th expression of RegexList, counted from 1.
    bool RegexChecked(Call& call) {
        QList<Template>& args = call.args;
        if (args.isEmpty() || args[0].isEmpty())
            return Fail(QStringLiteral("в вызове «%1» нет регулярного выражения").arg(call.source));
        Template group;
        if (Form_ == Form::Dollars) {
            bool number = false;
            const qsizetype index = PlainText(args[0]).toLongLong(&number);
            if (!number || index < 1 || index > RegexList_.size())
                return Fail(QStringLiteral("в RegexList нет выражения номер «%1»").arg(PlainText(args[0])));
            args[0] = {{RegexList_[index - 1], nullptr}};
            group = args.size() > 1 ? Joined(args.mid(1)) : Template();
        } else if (args.size() > 1 && IsPlain(args.back()) && IsPlain(Joined(args.mid(0, args.size() - 1))) &&
                   (IsNumber(PlainText(args.back())) ||
                    IsGroupOf(QRegularExpression(PlainText(Joined(args.mid(0, args.size() - 1)))),
                              PlainText(args.back())))) {
            group = args.takeLast();
            args = {Joined(args)};
        } else if (args.size() > 1 && !IsPlain(args.back())) {
            group = args.takeLast();
            args = {Joined(args)};
        } else {
            args = {Joined(args)};
        }
        args = {args[0], group};
        if (!IsPlain(args[0]))
            return true;
        const QRegularExpression pattern(PlainText(args[0]));
        if (!pattern.isValid())
            return Fail(QStringLiteral("регулярное выражение «%1» не читается: %2")
                            .arg(PlainText(args[0]), pattern.errorString()));
        if (IsPlain(group) && !group.isEmpty() && !IsGroupOf(pattern, PlainText(group)))
            return Fail(QStringLiteral("в регулярном выражении «%1» нет группы «%2»")
                            .arg(PlainText(args[0]), PlainText(group)));
        return true;
    }

    bool Fail(const QString& why) {
        if (Error_.isEmpty())
            Error_ = why;
        return false;
    }

    const QString& Text_;
    const Form Form_;
    const QStringList& RegexList_;
    QString& Error_;
    qsizetype Pos_ = 0;
};

QString Escaped(const QString& text, Escape escape) {
    switch (escape) {
    case Escape::None:
        return text;
    case Escape::Json: {
        // A string's content: the quotes that the encoder puts around it dropped.
        const QByteArray quoted = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
        return QString::fromUtf8(quoted.mid(2, quoted.size() - 4));
    }
    case Escape::Xml:
        return text.toHtmlEscaped();
    }
    return text;
}

} // namespace

std::optional<Template> Parse(const QString& text, Form form, const QStringList& regexList, QString& error) {
    error.clear();
    return Parser(text, form, regexList, error).Whole();
}

void AskedCalls(const Template& text, QList<std::shared_ptr<const Call>>& calls) {
    for (const Piece& piece : text) {
        if (!piece.call)
            continue;
        for (const Template& arg : piece.call->args)
            AskedCalls(arg, calls);
        const QString& name = piece.call->name;
        if (name == u"prompt" || name == u"inputbox" || name == u"select")
            calls.append(piece.call);
    }
}

bool IsPlain(const Template& text) {
    for (const Piece& piece : text)
        if (piece.call)
            return false;
    return true;
}

Evaluation::Evaluation() = default;
Evaluation::~Evaluation() = default;

void Evaluation::SetResponse(const QByteArray& body, const QByteArray& headers, const QString& url) {
    Body_ = body;
    Headers_ = headers;
    Url_ = url;
    Json_.reset();
    Xml_.reset();
    XmlRead_ = false;
    Unreadable_ = false;
}

QString Evaluation::Evaluate(const Template& text, Escape escape) {
    QString result;
    for (const Piece& piece : text)
        result += piece.call ? Escaped(Result(*piece.call), escape) : piece.text;
    return result;
}

QString Evaluation::Result(const Call& call) {
    const QString& name = call.name;
    const auto arg = [&](qsizetype i) { return i < call.args.size() ? Evaluate(call.args[i]) : QString(); };
    if (name == u"response")
        return QString::fromUtf8(Body_);
    if (name == u"responseurl")
        return Url_;
    if (name == u"filename")
        return FileName;
    if (name == u"header")
        return HeaderValue(Headers_, arg(0).trimmed());
    if (name == u"json")
        return Json(arg(0));
    if (name == u"xml")
        return Xml(arg(0));
    if (name == u"base64")
        return QString::fromLatin1(arg(0).toUtf8().toBase64());
    if (name == u"random")
        return arg(QRandomGenerator::global()->bounded(call.args.size()));
    if (name == u"regex") {
        // A pattern that calls make is known only now.
        const QRegularExpression pattern(arg(0));
        if (!pattern.isValid())
            return QString();
        const QRegularExpressionMatch match = pattern.match(QString::fromUtf8(Body_));
        if (!match.hasMatch())
            return QString();
        const QString group = arg(1);
        bool number = false;
        const int index = group.toInt(&number);
        return group.isEmpty() ? match.captured(0) : number ? match.captured(index) : match.captured(group);
    }
    return Answers.value(call.source);
}

QString Evaluation::Json(const QString& path) {
    if (!Json_) {
        QJsonParseError error;
        Json_ = QJsonDocument::fromJson(Body_, &error);
        if (error.error != QJsonParseError::NoError)
            Json_ = QJsonDocument();
    }
    if (Json_->isNull()) {
        Unreadable_ = true;
        return QString();
    }
    const std::optional<QList<PathStep>> steps = JsonPath(path);
    if (!steps)
        return QString();
    QJsonValue value = Json_->isArray() ? QJsonValue(Json_->array()) : QJsonValue(Json_->object());
    for (const PathStep& step : *steps) {
        if (step.index >= 0)
            value = value.isArray() ? value.toArray().at(step.index) : QJsonValue(QJsonValue::Undefined);
        else if (value.isArray() && IsNumber(step.key)) // "files.0.url", as some files write it
            value = value.toArray().at(step.key.toLongLong());
        else
            value = value.isObject() ? value.toObject().value(step.key) : QJsonValue(QJsonValue::Undefined);
    }
    return JsonText(value);
}

QString Evaluation::Xml(const QString& path) {
    if (!XmlRead_) {
        XmlRead_ = true;
        Xml_ = modXML::ParseXmlText(Body_);
    }
    if (!Xml_) {
        Unreadable_ = true;
        return QString();
    }
    const QByteArray query = path.toUtf8();
    try {
        const pugi::xpath_query compiled(query.constData());
        if (!compiled)
            return QString();
        return QString::fromStdString(compiled.evaluate_string(*Xml_));
    } catch (const pugi::xpath_exception&) {
        return QString();
    }
}

QString HeaderValue(const QByteArray& headers, const QString& name) {
    for (const QByteArray& line : headers.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 &&
            QString::fromLatin1(line.left(colon)).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(line.mid(colon + 1)).trimmed();
    }
    return QString();
}

} // namespace UploaderSyntax
