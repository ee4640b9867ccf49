// SPDX-License-Identifier: GPL-3.0-or-later
//
// A picture host on 127.0.0.1 for trying Skellion's whole upload flow without an account: the login,
// the upload of a file, the transload of an address, and the pictures, thumbnails and pages that its
// answers name. Beside that Tarnlow API it speaks a JSON one, as hosts that publish a custom uploader
// file do: an upload with an API key header, answered with the picture's, the thumbnail's and the
// deletion address, and the matching custom uploader file at /skellion-standin.sxcu. Faults on
// request: answers of 503, an error element, an error status with its text, a slow link. Everything it
// is given stays in memory and is gone when it ends.

#include <QBuffer>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHash>
#include <QHostAddress>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <cstdio>
#include <memory>

namespace {

// Compared with the announced Content-Length; a body of exactly this size is still taken. Bodies
// are collected in memory, so this also bounds what one request can occupy.
constexpr qint64 MaxBody = 512 * 1024 * 1024;

struct Options {
    QString user;
    QString password;
    int fail503 = 0;   // so many uploads or transloads are answered 503 first
    QString error;     // every upload and transload is answered with this error element
    int slowMs = 0;    // each answer waits so long, and pictures are served in slow pieces
    QByteArray apiKey; // what the JSON API's key header must hold
    QString apiError;  // every JSON upload is answered 400 with this error text
};

// The JSON API's addresses and names, as the custom uploader file names them.
constexpr char ApiUploadPath[] = "/api/upload";
constexpr char ApiDeletePrefix[] = "/api/delete/";
constexpr char UploaderPath[] = "/skellion-standin.sxcu";
constexpr char ApiKeyHeader[] = "X-Api-Key";
constexpr char ApiFileField[] = "file";

struct Picture {
    QString name;
    QByteArray type;
    QByteArray bytes;
    QByteArray thumb;    // PNG
    QByteArray deletion; // the secret part of its deletion address
};

struct Request {
    QByteArray method;
    QByteArray path;
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
};

// The order of the fields matters: replies are built as {status, type, extraHeaders, body}
// throughout Host.
struct Reply {
    int status = 200;
    QByteArray type = "text/plain; charset=utf-8";
    QList<QByteArray> extraHeaders;
    QByteArray body;
};

QByteArray Phrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 413:
        return "Payload Too Large";
    case 503:
        return "Service Unavailable";
    default:
        return "Bad Request";
    }
}

// Replaces <, >, & and double quotes, which suits XML text as well as HTML attributes in double
// quotes.
QByteArray Escaped(const QString& text) {
    return text.toHtmlEscaped().toUtf8();
}

// The value of a parameter of a header value such as: multipart/form-data; boundary="x".
QByteArray Parameter(const QByteArray& value, const QByteArray& name) {
    // For the value above and the name "boundary", the second item is boundary="x"; cutting off
    // the name and "=" leaves "x" in quotes, and then x. The name is compared in lower case, so
    // pass it that way; the value keeps its case, which matters for a boundary.
    for (const QByteArray& item : value.split(';')) {
        const QByteArray trimmed = item.trimmed();
        if (trimmed.toLower().startsWith(QByteArray(name + "="))) {
            QByteArray parameter = trimmed.mid(name.size() + 1);
            if (parameter.size() >= 2 && parameter.startsWith('"') && parameter.endsWith('"'))
                parameter = parameter.mid(1, parameter.size() - 2);
            return parameter;
        }
    }
    // Empty stands for both a missing parameter and an empty one.
    return {};
}

// One field of a multipart form. fileName and type stay empty for a field that does not send them.
struct Part {
    QByteArray name;
    QByteArray fileName;
    QByteArray type;
    QByteArray data;
};

// Walks from delimiter to delimiter and cuts out the headers and data between them. A body that
// breaks off or lacks a part's blank line ends the walk, and the parts read until then are
// returned.
QList<Part> Parts(const Request& request) {
    QList<Part> parts;
    const QByteArray boundary = Parameter(request.headers.value("content-type"), "boundary");
    if (boundary.isEmpty())
        return parts;
    // In the body each boundary has two hyphens in front that the header value does not have.
    const QByteArray delimiter = "--" + boundary;
    qsizetype at = request.body.indexOf(delimiter);
    while (at >= 0) {
        at += delimiter.size();
        // Two hyphens after the delimiter mark the end of the form.
        if (request.body.mid(at, 2) == "--")
            break;
        at += 2; // CR LF
        const qsizetype headEnd = request.body.indexOf("\r\n\r\n", at);
        // The line break before the delimiter belongs to the delimiter. Searching for both
        // together keeps it out of the data, so a file comes out byte for byte.
        const qsizetype next = request.body.indexOf(QByteArray("\r\n" + delimiter), at);
        if (headEnd < 0 || next < 0 || headEnd > next)
            break;
        Part part;
        // Splitting at LF leaves a CR on each line, which trimmed() takes off.
        for (const QByteArray& line : request.body.mid(at, headEnd - at).split('\n')) {
            const QByteArray lower = line.trimmed().toLower();
            if (lower.startsWith("content-disposition:")) {
                part.name = Parameter(line.trimmed(), "name");
                part.fileName = Parameter(line.trimmed(), "filename");
            } else if (lower.startsWith("content-type:")) {
                part.type = line.mid(line.indexOf(':') + 1).trimmed();
            }
        }
        // 4 is the length of the blank line's CR LF CR LF.
        part.data = request.body.mid(headEnd + 4, next - headEnd - 4);
        parts << part;
        // Steps over the CR LF, so that at stands on the delimiter again, as the top of the loop
        // expects.
        at = next + 2;
    }
    return parts;
}

class Host : public QObject {
public:
    explicit Host(const Options& options)
        : options_(options) {
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so the queue is emptied.
            while (QTcpSocket* socket = server_.nextPendingConnection())
                Serve(socket);
        });
    }

    // Bound to the loopback address, so other machines cannot connect. Port 0 lets the system
    // choose; Port() then tells which one it took.
    bool Listen(quint16 port) { return server_.listen(QHostAddress::LocalHost, port); }
    quint16 Port() const { return server_.serverPort(); }

    // The custom uploader file that sends to the JSON API of this host.
    QByteArray UploaderFile() const {
        const QByteArray file =
            QJsonDocument(
                QJsonObject{
                    {QStringLiteral("Version"), QStringLiteral("15.0.0")},
                    {QStringLiteral("Name"), QStringLiteral("skellion-host-standin")},
                    {QStringLiteral("DestinationType"), QStringLiteral("ImageUploader, FileUploader")},
                    {QStringLiteral("RequestMethod"), QStringLiteral("POST")},
                    {QStringLiteral("RequestURL"), QString::fromLatin1(Base() + ApiUploadPath)},
                    {QStringLiteral("Headers"),
                     QJsonObject{{QLatin1String(ApiKeyHeader), QString::fromUtf8(options_.apiKey)}}},
                    {QStringLiteral("Body"), QStringLiteral("MultipartFormData")},
                    {QStringLiteral("FileFormName"), QLatin1String(ApiFileField)},
                    {QStringLiteral("URL"), QStringLiteral("{json:url}")},
                    {QStringLiteral("ThumbnailURL"), QStringLiteral("{json:thumbnail_url}")},
                    {QStringLiteral("DeletionURL"), QStringLiteral("{json:deletion_url}")},
                    {QStringLiteral("ErrorMessage"), QStringLiteral("{json:error}")},
                })
                .toJson();
        return file;
    }

private:
    // The answers carry full addresses, built with the port really in use.
    QByteArray Base() const { return "http://127.0.0.1:" + QByteArray::number(Port()); }

    // Each connection has its own buffer and flag, held by the lambda and released with the
    // socket. Connections stay open between requests unless Send is told to close.
    void Serve(QTcpSocket* socket) {
        auto buffer = std::make_shared<QByteArray>();
        auto continued = std::make_shared<bool>(false);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer, continued] {
            *buffer += socket->readAll();
            // A readyRead can bring part of a request or several at once. An incomplete one stays
            // in the buffer and its head is parsed anew at the next signal; complete ones are
            // answered in turn.
            for (;;) {
                const qsizetype headEnd = buffer->indexOf("\r\n\r\n");
                if (headEnd < 0)
                    return;
                Request request;
                const QList<QByteArray> lines = buffer->left(headEnd).split('\n');
                // "GET /images/1/a.png HTTP/1.1" gives the method and the path. value() yields an
                // empty array where a piece is missing, so a malformed line does not crash.
                const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
                request.method = first.value(0);
                request.path = first.value(1);
                for (qsizetype i = 1; i < lines.size(); ++i) {
                    const qsizetype colon = lines.at(i).indexOf(':');
                    if (colon > 0)
                        request.headers.insert(lines.at(i).left(colon).trimmed().toLower(),
                                               lines.at(i).mid(colon + 1).trimmed());
                }
                // A missing or unreadable length counts as 0: the request then ends with its head.
                const qint64 length = request.headers.value("content-length").toLongLong();
                // Decided from the head alone, before the body has arrived. The connection is
                // closed because the unread body would otherwise be taken for the next request.
                if (length > MaxBody) {
                    Send(socket, {413, "text/plain", {}, "too large"}, true);
                    return;
                }
                // Such a client holds its body back until it gets this line. The flag keeps it
                // from being sent again at each further piece of the same body, and is cleared for
                // the next request.
                if (!*continued && request.headers.value("expect").toLower() == "100-continue") {
                    socket->write("HTTP/1.1 100 Continue\r\n\r\n");
                    *continued = true;
                }
                // 4 is the blank line after the head; wait until the whole body is there.
                if (buffer->size() - headEnd - 4 < length)
                    return;
                request.body = buffer->mid(headEnd + 4, length);
                // Takes away this request alone; bytes of a following one stay for the next round
                // of the loop.
                buffer->remove(0, headEnd + 4 + length);
                *continued = false;
                Answer(socket, request);
            }
        });
    }

    // Writes one reply, at once or after the delay of options_.slowMs. The connection remains
    // usable afterwards, because Content-Length tells the client where the body ends.
    void Send(QTcpSocket* socket, const Reply& reply, bool close = false) {
        QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + Phrase(reply.status) +
                          "\r\nContent-Type: " + reply.type +
                          "\r\nContent-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
        for (const QByteArray& line : reply.extraHeaders)
            head += line + "\r\n";
        if (close)
            head += "Connection: close\r\n";
        const QPointer<QTcpSocket> target(socket);
        // Holds copies of the head and the reply, since the caller's reply is gone when a delayed
        // call runs. The QPointer turns null if the socket is deleted in the meantime.
        auto write = [target, head, reply, close, slow = options_.slowMs] {
            QTcpSocket* const out = target.data();
            if (!out)
                return;
            out->write(head + "\r\n");
            if (slow <= 0) {
                out->write(reply.body);
            } else {
                // About 64 KB a second: the body in pieces of 4 KB every 1/16 s.
                auto left = std::make_shared<QByteArray>(reply.body);
                // As a child of the socket the timer goes with it when the client leaves halfway.
                auto* timer = new QTimer(target);
                // A body of 10000 bytes leaves in three ticks: 4096, 4096 and 1808. The timer then
                // removes itself.
                QObject::connect(timer, &QTimer::timeout, target, [target, left, timer] {
                    target->write(left->left(4096));
                    left->remove(0, std::min<qsizetype>(4096, left->size()));
                    if (left->isEmpty())
                        timer->deleteLater();
                });
                // Integer division gives 62 ms, thus about 66000 bytes a second.
                timer->start(1000 / 16);
            }
            if (close)
                out->disconnectFromHost();
        };
        // With the socket as context the pending call is dropped if the socket is destroyed first.
        if (options_.slowMs > 0)
            QTimer::singleShot(options_.slowMs, socket, write);
        else
            write();
    }

    void Answer(QTcpSocket* socket, const Request& request) {
        const QByteArray path = request.path.split('?').value(0);
        std::printf("%s %s\n", request.method.constData(), request.path.constData());
        std::fflush(stdout);
        if (request.method == "POST" && path == ApiUploadPath)
            return Send(socket, ApiUpload(request));
        if (request.method == "GET" && path == UploaderPath)
            return Send(socket, {200, "application/json", {}, UploaderFile()});
        if (request.method == "GET" && path.startsWith(ApiDeletePrefix))
            return Send(socket, ApiDelete(path.mid(qsizetype(sizeof ApiDeletePrefix) - 1)));
        if (request.method == "POST" && path == "/auth.php")
            return Send(socket, Login(request));
        if (request.method == "POST" && (path == "/index.php" || path == "/transload.php")) {
            if (fail503_ < options_.fail503) {
                ++fail503_;
                return Send(socket, {503, "text/plain", {}, "busy"});
            }
            if (!options_.error.isEmpty())
                return Send(socket, Xml("<links><error>" + Escaped(options_.error) + "</error></links>"));
            const QList<Part> parts = Parts(request);
            if (path == "/index.php") {
                for (const Part& part : parts) {
                    if (part.name == "fileupload")
                        return Send(socket, Store(QString::fromUtf8(part.fileName), part.type, part.data));
                }
                return Send(socket, Xml("<links><error>Нет файла</error></links>"));
            }
            for (const Part& part : parts) {
                if (part.name == "url")
                    return Transload(socket, QString::fromUtf8(part.data));
            }
            return Send(socket, Xml("<links><error>Нет адреса</error></links>"));
        }
        if (request.method == "GET")
            return Send(socket, Get(path));
        Send(socket, {404, "text/plain", {}, "not found"});
    }

    // The outcome is in the body, always with status 200: BADARD when a field is missing, FAIL for
    // a wrong account, OK with a session cookie otherwise.
    Reply Login(const Request& request) const {
        // Forms write a blank as "+", which QUrlQuery leaves alone. It has to be replaced before
        // decoding: "a+b%2Bc" becomes "a b+c", with the encoded plus intact.
        const QUrlQuery form(QString::fromUtf8(request.body).replace(QLatin1Char('+'), QLatin1Char(' ')));
        if (!form.hasQueryItem(QStringLiteral("username")) || !form.hasQueryItem(QStringLiteral("password")))
            return {200, "text/plain", {}, "BADARD"};
        const QString user = form.queryItemValue(QStringLiteral("username"), QUrl::FullyDecoded);
        const QString password = form.queryItemValue(QStringLiteral("password"), QUrl::FullyDecoded);
        if (options_.user.isEmpty() || user != options_.user || password != options_.password)
            return {200, "text/plain", {}, "FAIL"};
        // The session number is random and not kept; the upload paths do not ask for it.
        const QByteArray session = QByteArray::number(QRandomGenerator::global()->generate64(), 16);
        return {200, "text/plain", {"Set-Cookie: session=" + session + "; path=/"}, "OK"};
    }

    // Puts the body in as it is, so callers pass names and messages through Escaped or
    // percent-encoding first.
    static Reply Xml(const QByteArray& body) {
        return {200, "text/xml; charset=utf-8", {}, "<?xml version=\"1.0\" encoding=\"utf-8\"?>" + body};
    }

    static Reply Json(int status, const QJsonObject& object) {
        return {status, "application/json", {}, QJsonDocument(object).toJson(QJsonDocument::Compact)};
    }

    Reply ApiUpload(const Request& request) {
        if (request.headers.value(QByteArray(ApiKeyHeader).toLower()) != options_.apiKey)
            return Json(401, {{QStringLiteral("error"), QStringLiteral("Неверный ключ API")}});
        if (!options_.apiError.isEmpty())
            return Json(400, {{QStringLiteral("error"), options_.apiError}});
        for (const Part& part : Parts(request)) {
            if (part.name != ApiFileField)
                continue;
            const int id = Keep(QString::fromUtf8(part.fileName), part.type, part.data);
            if (id == 0)
                return Json(400, {{QStringLiteral("error"), QStringLiteral("Файл не является картинкой")}});
            const Picture& picture = pictures_[id];
            const QByteArray n = QByteArray::number(id);
            return Json(
                200,
                {{QStringLiteral("url"), QString::fromLatin1(Base() + "/images/" + n + "/" +
                                                             QUrl::toPercentEncoding(picture.name, "._-"))},
                 {QStringLiteral("thumbnail_url"), QString::fromLatin1(Base() + "/thumbs/" + n + ".png")},
                 {QStringLiteral("deletion_url"),
                  QString::fromLatin1(Base() + ApiDeletePrefix + n + "/" + picture.deletion)}});
        }
        return Json(400, {{QStringLiteral("error"), QStringLiteral("Нет файла")}});
    }

    // "N/SECRET" deletes picture N, as a person's browser opens the deletion address.
    Reply ApiDelete(const QByteArray& rest) {
        const QList<QByteArray> parts = rest.split('/');
        const int id = parts.value(0).toInt();
        if (!pictures_.contains(id) || parts.value(1) != pictures_[id].deletion)
            return {404, "text/html; charset=utf-8", {}, "<!DOCTYPE html><p>Нет такой картинки</p>"};
        pictures_.remove(id);
        return {200, "text/html; charset=utf-8", {}, "<!DOCTYPE html><p>Картинка удалена</p>"};
    }

    // The picture's number; 0 for bytes that are no picture.
    int Keep(const QString& name, const QByteArray& type, const QByteArray& bytes) {
        QImage image;
        if (!image.loadFromData(bytes))
            return 0;
        Picture picture{
            name, type, bytes, {}, QByteArray::number(QRandomGenerator::global()->generate64(), 16)};
        QBuffer thumb(&picture.thumb);
        thumb.open(QIODevice::WriteOnly);
        image.scaled(150, 150, Qt::KeepAspectRatio, Qt::SmoothTransformation).save(&thumb, "PNG");
        const int id = ++lastId_;
        pictures_.insert(id, picture);
        return id;
    }

    Reply Store(const QString& name, const QByteArray& type, const QByteArray& bytes) {
        const int id = Keep(name, type, bytes);
        if (id == 0)
            return Xml("<links><error>Файл не является картинкой</error></links>");
        const QByteArray n = QByteArray::number(id);
        const QByteArray file = QUrl::toPercentEncoding(name, "._-");
        return Xml("<links><image_link>" + Base() + "/images/" + n + "/" + file +
                   "</image_link><thumb_link>" + Base() + "/thumbs/" + n + ".png</thumb_link><ad_link>" +
                   Base() + "/pages/" + n + ".html</ad_link><image_name>" + Escaped(name) +
                   "</image_name></links>");
    }

    // Fetches the address and stores what arrives as if it had been uploaded. It returns at once;
    // the client waits until the download has finished or failed.
    void Transload(QTcpSocket* socket, const QString& address) {
        const QUrl url(address);
        // Other schemes are refused here, among them file:, which the network manager could open
        // as well.
        if (!url.isValid() ||
            (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
            return Send(socket, Xml("<links><error>Неверный адрес</error></links>"));
        QNetworkReply* reply = network_.get(QNetworkRequest(url));
        // The client may disconnect while the download runs; the handler then finds null and
        // stores nothing.
        const QPointer<QTcpSocket> target(socket);
        connect(reply, &QNetworkReply::finished, this, [this, reply, target, url] {
            // Deferred because this runs inside a signal of the reply itself.
            reply->deleteLater();
            if (!target)
                return;
            if (reply->error() != QNetworkReply::NoError)
                return Send(target, Xml("<links><error>Не удалось скачать картинку</error></links>"));
            // ".../a/cat.png" gives "cat.png"; an address that ends in a slash has no file name.
            QString name = url.fileName();
            if (name.isEmpty())
                name = QStringLiteral("picture");
            Send(target, Store(name, reply->header(QNetworkRequest::ContentTypeHeader).toByteArray(),
                               reply->readAll()));
        });
    }

    // "/images/3/cat.png" splits into an empty piece, "images", "3" and "cat.png"; in
    // "/thumbs/3.png" the cut at the dot leaves 3. The number alone finds the picture, and the
    // file name after it is not compared. A missing or unreadable number becomes 0, which no
    // picture has.
    Reply Get(const QByteArray& path) const {
        const QList<QByteArray> parts = path.split('/');
        const int id = parts.value(2).split('.').value(0).toInt();
        if (!pictures_.contains(id))
            return {404, "text/plain", {}, "not found"};
        const Picture& picture = pictures_[id];
        // Without a type from the sender the bytes go out as plain binary data.
        if (parts.value(1) == "images")
            return {200,
                    picture.type.isEmpty() ? QByteArray("application/octet-stream") : picture.type,
                    {},
                    picture.bytes};
        if (parts.value(1) == "thumbs")
            return {200, "image/png", {}, picture.thumb};
        // The name comes from the sender, so it is escaped in the title and alt text and
        // percent-encoded in the address.
        if (parts.value(1) == "pages") {
            const QByteArray n = QByteArray::number(id);
            return {200,
                    "text/html; charset=utf-8",
                    {},
                    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + Escaped(picture.name) +
                        "</title></head><body><p><img src=\"/images/" + n + "/" +
                        QUrl::toPercentEncoding(picture.name, "._-") + "\" alt=\"" + Escaped(picture.name) +
                        "\"></p></body></html>"};
        }
        // The number exists, but the first directory is none of the three.
        return {404, "text/plain", {}, "not found"};
    }

    Options options_;
    QTcpServer server_;
    QNetworkAccessManager network_;
    QHash<int, Picture> pictures_;
    int fail503_ = 0;
    int lastId_ = 0;
};

} // namespace

int main(int argc, char** argv) {
    // QImage reads and scales without a window system.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("skellion-host-standin"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("A picture host on 127.0.0.1 for trying Skellion's uploads."));
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port to listen on (8080)."),
                                  QStringLiteral("port"), QStringLiteral("8080"));
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("User name that logs in."),
                                  QStringLiteral("name"));
    const QCommandLineOption password(QStringLiteral("password"), QStringLiteral("Its password."),
                                      QStringLiteral("password"));
    const QCommandLineOption fail503(QStringLiteral("fail-503"),
                                     QStringLiteral("Answer the first N uploads and transloads with 503."),
                                     QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption error(QStringLiteral("error"),
                                   QStringLiteral("Answer every upload and transload with this error text."),
                                   QStringLiteral("text"));
    const QCommandLineOption slow(QStringLiteral("slow"),
                                  QStringLiteral("Wait so many milliseconds before each answer and serve "
                                                 "pictures at about 64 KB/s."),
                                  QStringLiteral("ms"), QStringLiteral("0"));
    const QCommandLineOption apiKey(QStringLiteral("api-key"),
                                    QStringLiteral("The key that the JSON API's X-Api-Key header must hold."),
                                    QStringLiteral("key"), QStringLiteral("standin-key"));
    const QCommandLineOption apiError(
        QStringLiteral("api-error"), QStringLiteral("Answer every JSON upload with 400 and this error text."),
        QStringLiteral("text"));
    const QCommandLineOption writeUploader(
        QStringLiteral("write-sxcu"),
        QStringLiteral("Write the custom uploader file of the JSON API to this file (it is also served at "
                       "/skellion-standin.sxcu)."),
        QStringLiteral("file"));
    parser.addOptions({port, user, password, fail503, error, slow, apiKey, apiError, writeUploader});
    parser.process(app);

    Options options;
    options.user = parser.value(user);
    options.password = parser.value(password);
    options.fail503 = parser.value(fail503).toInt();
    options.error = parser.value(error);
    options.slowMs = parser.value(slow).toInt();
    options.apiKey = parser.value(apiKey).toUtf8();
    options.apiError = parser.value(apiError);
    Host host(options);
    if (!host.Listen(static_cast<quint16>(parser.value(port).toUInt()))) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%s\n", qPrintable(parser.value(port)));
        return 1;
    }
    if (parser.isSet(writeUploader)) {
        QSaveFile file(parser.value(writeUploader));
        if (!file.open(QIODevice::WriteOnly) || file.write(host.UploaderFile()) < 0 || !file.commit()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(parser.value(writeUploader)));
            return 1;
        }
    }
    std::printf("listening on 127.0.0.1:%u\n", host.Port());
    std::fflush(stdout);
    return QCoreApplication::exec();
}
