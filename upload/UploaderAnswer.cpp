// SPDX-License-Identifier: GPL-3.0-or-later
#include "upload/UploaderAnswer.h"

#include "linkbase/CLinks.h"
#include "linkbase/FieldText.h"
#include "network/HttpRequest.h"
#include "platform/SupportLibrary.h"

#include <QUrl>

namespace UploaderAnswer {

namespace {

// At most this much of a host's text goes into a message.
constexpr qsizetype MaxQuoted = 300;

QString Quoted(const QString& text) {
    const QString simple = text.simplified();
    return simple.size() > MaxQuoted ? simple.left(MaxQuoted) + QStringLiteral("…") : simple;
}

bool IsAddress(const QString& text) {
    const QUrl url(text, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

} // namespace

QString UploadFailed(const QString& name) {
    return QStringLiteral("Не удалось загрузить картинку на сервер %1.").arg(name);
}

outside::Result Read(const UploaderDefinition& definition, const UploaderTemplates& templates,
                     UploaderSyntax::Evaluation& evaluation, const outside::HttpRequest& request,
                     const QString& fileName, CLinks& Links) {
    const QString failed = UploadFailed(definition.Name);
    if (request.CompletionCode() != outside::HttpRequest::Completed)
        return outside::Result::Failure(failed, request.ErrorText());
    evaluation.SetResponse(request.ResponseBody(), request.ResponseHeaders(), request.ResponseUrl());
    const QString hostMessage = Quoted(evaluation.Evaluate(templates.ErrorMessage));
    const auto fail = [&](const QString& why) {
        const QString text = hostMessage.isEmpty()
                                 ? QString(failed + u' ' + why)
                                 : QString(failed + QStringLiteral(" Сервер вернул сообщение: \"") +
                                           hostMessage + QStringLiteral("\"."));
        return outside::Result::Failure(text, request.ErrorText());
    };
    if (request.StatusCode() >= 400)
        return hostMessage.isEmpty() ? outside::Result::Failure(failed, request.ErrorText())
                                     : fail(QString());

    const QString link = (templates.URL.isEmpty() ? QString::fromUtf8(request.ResponseBody())
                                                  : evaluation.Evaluate(templates.URL))
                             .trimmed();
    if (evaluation.Unreadable())
        return fail(QStringLiteral("Ответ сервера не читается."));
    if (link.isEmpty())
        return fail(QStringLiteral("Сервер не вернул адрес картинки."));
    if (!IsAddress(link))
        return fail(QStringLiteral("Сервер вернул вместо адреса картинки: \"%1\".").arg(Quoted(link)));
    const QString thumb = evaluation.Evaluate(templates.ThumbnailURL).trimmed();
    const QString deletion = evaluation.Evaluate(templates.DeletionURL).trimmed();

    const qint32 index = Links.Count();
    const QString entry = QStringLiteral("history(") + QString::number(index) + u')';
    Links.AddEntry(entry + QStringLiteral(".image_link"), WithoutControlCharacters(link));
    // An address that the host did not give, or gave broken, falls back to the picture's.
    if (IsAddress(thumb))
        Links.AddEntry(entry + QStringLiteral(".thumb_link"), WithoutControlCharacters(thumb));
    if (IsAddress(deletion))
        Links.Item(index)->delete_link = WithoutControlCharacters(deletion);
    Links.AddEntry(entry + QStringLiteral(".image_name"), WithoutControlCharacters(fileName));
    Links.AddEntry(entry + QStringLiteral(".Location"), outside::qsGetFullUserName(0));
    return {};
}

} // namespace UploaderAnswer
