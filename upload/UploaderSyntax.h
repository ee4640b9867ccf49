// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The texts of a custom uploader (its address, headers, fields, body and the reading of the answer):
// plain text with calls in it, "{name:argument|argument}" or, in files of the older form,
// "$name:argument|argument$". A backslash takes the next special character as it stands. In the newer
// form a call's arguments may hold calls of their own.

#include <QByteArray>
#include <QHash>
#include <QJsonDocument>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace pugi {
class xml_document;
}

namespace UploaderSyntax {

enum class Form { Braces, Dollars };

struct Call;
// A piece of plain text, or a call when call is set.
struct Piece {
    QString text;
    std::shared_ptr<const Call> call;
};
using Template = QList<Piece>;

struct Call {
    QString name; // lower case
    QList<Template> args;
    // The call as written: a run's answer to a question is kept under it.
    QString source;
};

// Null, with what does not parse in error, for a text that holds a broken call, an unknown path of
// an answer or a regular expression that does not compile. RegexList serves the older "$regex:N|G$".
std::optional<Template> Parse(const QString& text, Form form, const QStringList& regexList, QString& error);

// The calls that ask the person (prompt, inputbox, select), arguments' calls first, in text order.
void AskedCalls(const Template& text, QList<std::shared_ptr<const Call>>& calls);
// Whether the text is plain text alone, without any call.
bool IsPlain(const Template& text);

// The value of the first header line of that name (without regard to case); empty when there is none.
QString HeaderValue(const QByteArray& headers, const QString& name);

// How a call's result enters the text: as it stands, or escaped for a JSON string or an XML text.
enum class Escape { None, Json, Xml };

// What a text is evaluated against: the file, the run's answers and, once it came, the host's answer.
class Evaluation {
public:
    Evaluation();
    ~Evaluation();

    QString FileName;
    QHash<QString, QString> Answers; // by Call::source
    void SetResponse(const QByteArray& body, const QByteArray& headers, const QString& url);

    QString Evaluate(const Template& text, Escape escape = Escape::None);
    // A json or xml call met an answer that is no such document.
    bool Unreadable() const { return Unreadable_; }

private:
    QString Result(const Call& call);
    QString Json(const QString& path);
    QString Xml(const QString& path);

    QByteArray Body_;
    QByteArray Headers_;
    QString Url_;
    std::optional<QJsonDocument> Json_;
    std::shared_ptr<pugi::xml_document> Xml_;
    bool XmlRead_ = false;
    bool Unreadable_ = false;
};

} // namespace UploaderSyntax
