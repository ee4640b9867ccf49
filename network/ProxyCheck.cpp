// SPDX-License-Identifier: GPL-3.0-or-later
#include "network/ProxyCheck.h"

#include "network/HttpRequest.h"
#include "network/ProxySettings.h"

#include <memory>

namespace outside {

namespace {

QString Route(const ProxySettings& proxy) {
    switch (proxy.Type) {
    case ProxySettings::Kind::None:
        return QStringLiteral("напрямую, без прокси-сервера");
    case ProxySettings::Kind::System:
        return QStringLiteral("с системными настройками прокси");
    case ProxySettings::Kind::Http:
        return QStringLiteral("через HTTP-прокси ") + proxy.Host + QLatin1Char(':') +
               QString::number(proxy.Port);
    case ProxySettings::Kind::Https:
        return QStringLiteral("через HTTPS-прокси ") + proxy.Host + QLatin1Char(':') +
               QString::number(proxy.Port);
    case ProxySettings::Kind::Socks5:
        return QStringLiteral("через SOCKS5-прокси ") + proxy.Host + QLatin1Char(':') +
               QString::number(proxy.Port);
    }
    return {};
}

QString Reason(qint32 completion) {
    switch (completion) {
    case HttpRequest::ConnectionRefused:
        return QStringLiteral("соединение отвергнуто: по этому адресу и порту никто не отвечает.");
    case HttpRequest::HostNotFound:
        return QStringLiteral("имя сервера не найдено.");
    case HttpRequest::TimedOut:
        return QStringLiteral("сервер не ответил за отведённое время.");
    case HttpRequest::ConnectionLost:
        return QStringLiteral("соединение оборвалось, ответ не пришёл.");
    case HttpRequest::ProxyFailed:
        return QStringLiteral("прокси-сервер не отвечает, отказал в соединении или не принял имя "
                              "пользователя и пароль.");
    case HttpRequest::SecureChannelFailed:
        return QStringLiteral("не удалось установить защищённое соединение.");
    case HttpRequest::Cancelled:
        return QStringLiteral("проверка остановлена.");
    default:
        return QStringLiteral("сеть сообщила об ошибке.");
    }
}

} // namespace

ProxyCheckResult CheckProxy(const ProxySettings& proxy, const QString& scheme, const QString& host,
                            qint32 timeout, HttpSessions* sessions) {
    const bool viaProxy = proxy.Type == ProxySettings::Kind::Http ||
                          proxy.Type == ProxySettings::Kind::Https ||
                          proxy.Type == ProxySettings::Kind::Socks5;
    if (viaProxy && (proxy.Host.trimmed().isEmpty() || proxy.Port == 0))
        return {false, QStringLiteral("Не указан адрес или порт прокси-сервера.")};

    HttpRequest request(sessions);
    HttpMessage message;
    if (!request.ParseUrl(scheme + QStringLiteral("://") + host + QLatin1Char('/'), message.Host,
                          message.Port, message.Path))
        return {false, QStringLiteral("Адрес сервера \"") + host + QStringLiteral("\" записан неправильно.")};
    request.SetProxy(std::make_shared<ProxySettings>(proxy));

    message.Timeout = timeout;
    message.UserAgent = HttpRequest::MakeUserAgent(sessions);
    request.Send(message, nullptr);

    const QString target = QStringLiteral("Сервер ") + host + QStringLiteral(", соединение ") + Route(proxy);
    if (request.CompletionCode() != HttpRequest::Completed) {
        QString text = target + QStringLiteral(": не удалось, ") + Reason(request.CompletionCode());
        if (!request.ErrorText().isEmpty())
            text += QStringLiteral("\n") + request.ErrorText();
        return {false, text};
    }
    const qint32 status = request.StatusCode();
    if (viaProxy && status == 407)
        return {false, target + QStringLiteral(": прокси-сервер требует имя пользователя и пароль или не "
                                               "принял их (HTTP 407).")};
    if ((proxy.Type == ProxySettings::Kind::Http || proxy.Type == ProxySettings::Kind::Https) &&
        (status == 502 || status == 504))
        return {false, target + QStringLiteral(": прокси-сервер не смог соединиться с сервером (HTTP ") +
                           QString::number(status) + QStringLiteral(").")};
    return {true, target + QStringLiteral(": работает, сервер ответил (HTTP ") + QString::number(status) +
                      QStringLiteral(").")};
}

} // namespace outside
