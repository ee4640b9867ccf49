// SPDX-License-Identifier: GPL-3.0-or-later
#include "upload/CustomDestination.h"

#include "commands/CacheDownloads.h"
#include "network/HttpRequest.h"
#include "platform/StopRequest.h"
#include "platform/SupportLibrary.h"
#include "prompts/ErrorReporter.h"
#include "prompts/UiPort.h"
#include "state/ProgramState.h"
#include "upload/UploaderAnswer.h"
#include "upload/UploaderRequest.h"
#include "upload/modTarnlowUpload.h"

#include <QFileInfo>
#include <QUrl>

namespace {

QString DownloadFailed(const QString& address) {
    return QStringLiteral("Не удалось скачать файл по адресу \"") + address + QStringLiteral("\".");
}

bool Stopped(const outside::StopRequest* Stop) {
    return Stop && Stop->IsRequested();
}

// The name that a downloaded picture is sent under: the last part of its address's path.
QString NameOf(const QString& address) {
    const QString name = QUrl(address).fileName();
    return name.isEmpty() ? QStringLiteral("picture") : name;
}

} // namespace

CustomDestination::CustomDestination(UploaderDefinition definition, UploaderTemplates templates)
    : Definition_(std::move(definition))
    , Templates_(std::move(templates)) {}

bool CustomDestination::BeginRun(ProgramState& state) {
    Answers_.clear();
    UploaderSyntax::Evaluation evaluation;
    for (const std::shared_ptr<const UploaderSyntax::Call>& call : Templates_.Asked()) {
        evaluation.Answers = Answers_;
        QStringList options;
        for (const UploaderSyntax::Template& arg : call->args)
            options.append(evaluation.Evaluate(arg));
        QString value;
        if (call->name == u"select") {
            const QString prompt = QStringLiteral("%1: выберите одно из значений (%2).")
                                       .arg(Definition_.Name, options.join(QStringLiteral(", ")));
            value = options.value(0);
            while (state.Ui().InputBox(prompt, value) && !options.contains(value)) {
            }
            if (!options.contains(value))
                return false;
        } else {
            const QString title =
                options.value(0).isEmpty() ? QStringLiteral("Введите значение") : options.value(0);
            value = options.value(1);
            if (!state.Ui().InputBox(Definition_.Name + QStringLiteral(": ") + title, value))
                return false;
        }
        Answers_.insert(call->source, value);
    }
    return true;
}

bool CustomDestination::Download(ProgramState& state, outside::IHTTPRequestCallback& callback,
                                 const QString& address, QByteArray& bytes, QString& mimeType,
                                 const outside::StopRequest* Stop) {
    outside::HttpRequest request(&state.Sessions());
    request.SetProxy(state.HttpProxy);
    request.MaxResponseSize = CacheDownloads::MaxFileSize;
    outside::HttpMessage message;
    if (!request.ParseUrl(address, message.Host, message.Port, message.Path)) {
        state.Ui().MessageBox(DownloadFailed(address), outside::mb::Critical);
        return false;
    }
    message.Timeout = state.RequestTimeout;
    message.UserAgent = outside::HttpRequest::MakeUserAgent(&state.Sessions());
    request.Send(message, &callback, Stop);
    if (Stopped(Stop))
        return false;
    if (request.Failed() || request.ResponseBody().isEmpty()) {
        outside::ErrorReporter::ShowError(state.Ui(), request.ErrorText(), outside::mb::Critical,
                                          DownloadFailed(address));
        return false;
    }
    bytes = request.ResponseBody();
    mimeType = UploaderSyntax::HeaderValue(request.ResponseHeaders(), QStringLiteral("Content-Type"))
                   .section(u';', 0, 0)
                   .trimmed();
    if (mimeType.isEmpty())
        mimeType = QStringLiteral("application/octet-stream");
    return true;
}

bool CustomDestination::Send(ProgramState& state, outside::IHTTPRequestCallback& callback,
                             const QString& FullName, const QString& MimeType, qint32 Flags, CLinks& Links,
                             const outside::StopRequest* Stop) {
    (void)Flags; // the host's own options are in the definition
    if (Stopped(Stop))
        return false;
    UploaderRequest::Upload upload;
    if (MimeType == modTarnlowUpload::TransloadMark) {
        if (!Download(state, callback, FullName, upload.Bytes, upload.MimeType, Stop))
            return false;
        upload.FileName = NameOf(FullName);
    } else {
        const QFileInfo file(FullName);
        if (!file.isFile() || !file.isReadable() || file.size() == 0)
            return false;
        upload.Path = FullName;
        upload.FileName = outside::qsGetFileName(FullName);
        upload.MimeType = MimeType;
    }

    UploaderSyntax::Evaluation evaluation;
    evaluation.FileName = upload.FileName;
    evaluation.Answers = Answers_;
    outside::HttpRequest request(&state.Sessions());
    request.SetProxy(state.HttpProxy);
    request.MaxResponseSize = UploaderAnswer::MaxSize;
    outside::HttpMessage message;
    const outside::Result built =
        UploaderRequest::Build(Definition_, Templates_, evaluation, upload, request, message);
    if (!built) {
        outside::ErrorReporter::Show(state.Ui(), built, outside::mb::Critical);
        return false;
    }
    message.Timeout = state.RequestTimeout;
    if (message.UserAgent.isEmpty())
        message.UserAgent = outside::HttpRequest::MakeUserAgent(&state.Sessions());
    request.Send(message, &callback, Stop);
    if (Stopped(Stop))
        return false;
    const outside::Result answer =
        UploaderAnswer::Read(Definition_, Templates_, evaluation, request, upload.FileName, Links);
    if (!answer)
        outside::ErrorReporter::Show(state.Ui(), answer, outside::mb::Critical);
    return answer.Ok();
}
