// SPDX-License-Identifier: GPL-3.0-or-later
#include "upload/modTarnlowUpload.h"

#include "files/FileServices.h"
#include "linkbase/modXML.h"
#include "network/FormData.h"
#include "network/HttpRequest.h"
#include "network/SetCookieLines.h"
#include "platform/EventWait.h"
#include "platform/SettingsStore.h"
#include "platform/SupportLibrary.h"
#include "prompts/ErrorReporter.h"
#include "prompts/UiPort.h"
#include "state/ProgramState.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QUrl>

#include <algorithm>

namespace modTarnlowUpload {

namespace {

QString UploadFailed() {
    return QStringLiteral("Не удалось загрузить картинку на сервер Tarnlow.");
}
QString LoginFailed() {
    return QStringLiteral("Не удалось залогиниться на сервере Tarnlow.");
}

// An answer to an upload is a small XML document; a host that sends more is cut off.
constexpr qint64 MaxAnswerSize = 4 * 1024 * 1024;
// A busy host (5xx) is asked again after a pause that doubles from the first to the longest.
constexpr qint32 FirstResendPauseMs = 1000;
constexpr qint32 LongestResendPauseMs = 30000;

struct Endpoint {
    QString scheme;
    QString name; // as the setting gives it, for the referer
    QString host;
    quint16 port = 80;

    QString Address() const { return scheme + QStringLiteral("://") + name; }
};

QString HostSetting(const outside::SettingsStore& settings, const outside::Setting<QString>& setting) {
    const QString value = settings.Read(setting).trimmed();
    return value.isEmpty() ? setting.defaultValue.toString() : value;
}

QString SchemeSetting(const outside::SettingsStore& settings) {
    const QString value = settings.Read(outside::settings::TarnlowScheme).trimmed().toLower();
    return value == u"https" ? value : QStringLiteral("http");
}

// The host of that setting with the scheme, from one reading of the settings file: an upload run asks
// for them at every picture.
Endpoint EndpointOf(const outside::Setting<QString>& hostSetting) {
    outside::SettingsStore settings;
    const outside::SettingsStore::Batch reading(settings);
    Endpoint endpoint;
    endpoint.scheme = SchemeSetting(settings);
    endpoint.name = HostSetting(settings, hostSetting);
    const bool secure = endpoint.scheme == u"https";
    endpoint.port = secure ? 443 : 80;
    const QUrl url(endpoint.Address(), QUrl::StrictMode);
    // Only a host and a port: anything else leaves the host empty, and the request fails with its message.
    if (url.isValid() && url.path().isEmpty() && !url.hasQuery() && !url.hasFragment() &&
        url.userInfo().isEmpty()) {
        endpoint.host = url.host();
        endpoint.port = static_cast<quint16>(url.port(endpoint.port));
    }
    return endpoint;
}

// application/x-www-form-urlencoded of the UTF-8 bytes.
QByteArray FormEncoded(const QString& text) {
    // Letters, digits and "-._*" stay as they are, a space becomes "+", every other byte "%XX"; "~",
    // which percent-encoding keeps, is encoded as forms have it.
    return QUrl::toPercentEncoding(text, "* ", "~").replace(' ', '+');
}

void WriteDebugFile(ProgramState& state, const QString& prefix, const QString& extension,
                    const QByteArray& data) {
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"));
    const QString path = outside::qsBuildFileName(state.TempFolder, prefix + stamp + extension);
    // A copy for whoever looks into the temporary folder; the upload does not depend on it, so it is
    // neither flushed nor replaced in one step. Uploads within one second share the name: the file that
    // the older one wrote is written over, since a rename over a file makes the file system write the
    // new one out at once (ext4 does), which costs more than the upload of a small picture, and a file
    // made anew costs more than one written over.
    outside::FileServices::RewriteFile(path, data, 0666, state.DebugFilesWritten[prefix + extension]);
}

bool SendForm(ProgramState& state, bool transload, const outside::FormData& form, const QString& Cookie,
              outside::IHTTPRequestCallback& Callback, const outside::StopRequest* Stop,
              const QString& FullName, CLinks& Links) {
    outside::HttpRequest request(&state.Sessions());
    request.MaxResponseSize = MaxAnswerSize;
    qint32 pause = FirstResendPauseMs;
    for (;;) {
        const Endpoint main = EndpointOf(outside::settings::MainHost);
        request.SetProxy(state.HttpProxy);
        request.Scheme = main.scheme;
        request.Cookie = Cookie;
        outside::HttpMessage message;
        message.Host = main.host;
        message.Port = main.port;
        message.Verb = QStringLiteral("POST");
        message.Path = transload ? QStringLiteral("/transload.php") : QStringLiteral("/index.php");
        message.Referer = main.Address();
        message.Headers = form.FormHeaders();
        // A file stays on disk: it is read in pieces as the request goes out.
        message.Body = form.FormRequestBody();
        message.Timeout = state.RequestTimeout;
        message.UserAgent = outside::HttpRequest::MakeUserAgent(&state.Sessions());
        request.Send(message, &Callback, Stop);
        if (!request.Failed())
            break;
        // The host is busy: again after a pause. A cancel or a lost connection reports no status and ends
        // here; a stop during the pause is told as the stop of a transfer is.
        const qint32 status = request.StatusCode();
        const bool busy = status >= 500 && status <= 599;
        if (busy && outside::EventWait::Pause(pause, Stop)) {
            pause = std::min(pause * 2, LongestResendPauseMs);
            continue;
        }
        outside::ErrorReporter::ShowError(state.Ui(),
                                          busy ? outside::HttpRequest::StoppedText() : request.ErrorText(),
                                          outside::mb::Critical, UploadFailed());
        return false;
    }
    const QByteArray headerText = WithoutCookies(request.ResponseHeaderText());
    if (transload) {
        WriteDebugFile(state, QStringLiteral("Transload "), QStringLiteral(".XML"), request.ResponseBody());
        WriteDebugFile(state, QStringLiteral("Transload "), QStringLiteral(".HDR"), headerText);
    } else {
        WriteDebugFile(state, QStringLiteral("Upload "), QStringLiteral(".HDR"), headerText);
        WriteDebugFile(state, QStringLiteral("Upload "), QStringLiteral(".XML"), request.ResponseBody());
    }
    const outside::Result answer = modXML::ParseUploadResponse(request.ResponseBody(), Links, FullName);
    if (!answer)
        outside::ErrorReporter::Show(state.Ui(), answer, outside::mb::Critical);
    return answer.Ok();
}

void AddOptions(outside::FormData& form, qint32 Flags) {
    form.AddField(QStringLiteral("xml"), QStringLiteral("yes"));
    form.AddField(QStringLiteral("class"), QStringLiteral("r"));
    form.AddField(QStringLiteral("public"),
                  (Flags & FlagNotPublic) ? QStringLiteral("no") : QStringLiteral("yes"));
    form.AddField(QStringLiteral("rembar"),
                  (Flags & FlagNoBar) ? QStringLiteral("no") : QStringLiteral("yes"));
}

} // namespace

QByteArray WithoutCookies(const QByteArray& headerText) {
    QByteArray kept;
    for (const outside::SetCookieLine& line : outside::SetCookieLines(headerText)) {
        if (line.raw.isEmpty())
            continue;
        const bool cookie =
            line.kind == outside::SetCookieLine::Kind::SetCookie ||
            (line.kind == outside::SetCookieLine::Kind::Continued && line.value.contains('='));
        if (cookie)
            kept += "Set-Cookie: (removed)\r\n";
        else
            kept += line.raw + '\n';
    }
    return kept;
}

QString MainHost() {
    return HostSetting(outside::SettingsStore(), outside::settings::MainHost);
}
QString AccountHost() {
    return HostSetting(outside::SettingsStore(), outside::settings::AccountHost);
}
QString Domain() {
    return HostSetting(outside::SettingsStore(), outside::settings::Domain);
}
QString Scheme() {
    return SchemeSetting(outside::SettingsStore());
}

bool UploadTask(ProgramState& state, outside::IHTTPRequestCallback& Callback, const QString& FullName,
                const QString& MimeType, const QString& UserName, const QString& Password, qint32 Flags,
                CLinks& Links, const outside::StopRequest* Stop) {
    if (!UserName.isEmpty() && !Password.isEmpty() && state.LoginCookie.isEmpty()) {
        if (!Login(state, UserName, Password, state.LoginCookie, Callback, Stop))
            return false;
    }
    if (MimeType == TransloadMark)
        return TransloadPicture(state, FullName, state.LoginCookie, Callback, Flags, Links, Stop);
    // A file with nothing to send is no picture; an unreadable one neither.
    const QFileInfo file(FullName);
    if (!file.isFile() || !file.isReadable() || file.size() == 0)
        return false;
    outside::FormData form;
    form.AddFileFromDisk(QStringLiteral("fileupload"), outside::qsGetFileName(FullName), MimeType, FullName);
    AddOptions(form, Flags);
    return SendForm(state, false, form, state.LoginCookie, Callback, Stop, FullName, Links);
}

bool Login(ProgramState& state, const QString& UserName, const QString& Password, QString& Cookie,
           outside::IHTTPRequestCallback& Callback, const outside::StopRequest* Stop) {
    const Endpoint account = EndpointOf(outside::settings::AccountHost);
    outside::HttpRequest request(&state.Sessions());
    request.MaxResponseSize = MaxAnswerSize;
    request.SetProxy(state.HttpProxy);
    request.Scheme = account.scheme;
    outside::HttpMessage login;
    login.Host = account.host;
    login.Port = account.port;
    login.Verb = QStringLiteral("POST");
    login.Path = QStringLiteral("/auth.php");
    login.Referer = account.Address() + QStringLiteral("/registration/index.php?error=7");
    login.Headers = QStringLiteral("Content-Type: application/x-www-form-urlencoded\r\n");
    login.Body = QByteArray("username=" + FormEncoded(UserName) + "&password=" + FormEncoded(Password));
    login.Timeout = state.RequestTimeout;
    login.UserAgent = outside::HttpRequest::MakeUserAgent(&state.Sessions());
    const qint32 result = request.Send(login, &Callback, Stop);
    if (result != 0 || request.StatusCode() != 200) {
        outside::ErrorReporter::ShowError(state.Ui(), request.ErrorText(), outside::mb::Critical,
                                          LoginFailed());
        return false;
    }
    const QString answer = outside::qsTrimEx(QString::fromLatin1(request.ResponseBody())).toUpper();
    QString message;
    if (answer == QLatin1String("OK")) {
        Cookie = outside::HttpRequest::ExtractCookie(request.ResponseHeaders());
        if (!Cookie.isEmpty())
            return true;
        message = LoginFailed() + QStringLiteral(" Сервер почему-то не вернул Cookie.");
    } else if (answer == QLatin1String("FAIL")) {
        message = LoginFailed() + QStringLiteral(" Имя пользователя или пароль не опознаны.");
    } else if (answer == QLatin1String("BADARD")) {
        message = LoginFailed() + QStringLiteral(" Ошибка запроса.");
    } else {
        message = LoginFailed() + QStringLiteral(" Неизвестная ошибка.");
    }
    state.Ui().MessageBox(message, outside::mb::Critical);
    return false;
}

bool TransloadPicture(ProgramState& state, const QString& Address, const QString& Cookie,
                      outside::IHTTPRequestCallback& Callback, qint32 Flags, CLinks& Links,
                      const outside::StopRequest* Stop) {
    outside::FormData form;
    form.AddField(QStringLiteral("url"), Address);
    AddOptions(form, Flags);
    return SendForm(state, true, form, Cookie, Callback, Stop, Address, Links);
}

bool UploadPicture(ProgramState& state, const QByteArray& Data, const QString& FullName,
                   const QString& MimeType, const QString& Cookie, outside::IHTTPRequestCallback& Callback,
                   qint32 Flags, CLinks& Links, const outside::StopRequest* Stop) {
    outside::FormData form;
    form.AddFile(QStringLiteral("fileupload"), outside::qsGetFileName(FullName), MimeType, Data);
    AddOptions(form, Flags);
    return SendForm(state, false, form, Cookie, Callback, Stop, FullName, Links);
}

QString GetMimeType(const QString& FilePath, outside::UiPort& ui) {
    const QString extension = outside::qsGetFileExtension(FilePath).toUpper();
    if (extension == QLatin1String("GIF"))
        return QStringLiteral("image/gif");
    if (extension == QLatin1String("JPG") || extension == QLatin1String("JPE") ||
        extension == QLatin1String("JPEG"))
        return QStringLiteral("image/jpeg");
    if (extension == QLatin1String("PNG"))
        return QStringLiteral("image/png");
    if (extension == QLatin1String("BMP") || extension == QLatin1String("RLE") ||
        extension == QLatin1String("DIB"))
        return QStringLiteral("image/bmp");
    ui.MessageBox(QStringLiteral("Такие картинки не поддерживаются!\r\n\r\nИмя файла: ") + FilePath,
                  outside::mb::Critical);
    return QString();
}

} // namespace modTarnlowUpload
