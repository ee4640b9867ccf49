// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as the host's answer to an upload, after one byte that says whether the answer is to the
// upload of a local file or to a transload, and how many entries the collection holds before. Aborts
// when a failed parse carries no message or one that is none of the answer's, or adds anything; when a
// good one carries a message; or when a new entry is other than the next one under the key history(N).

#include "linkbase/CLinks.h"
#include "linkbase/modXML.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstdint>

using namespace skellion::fuzz;

namespace {

const QString UploadFailed = QStringLiteral("Не удалось загрузить картинку на сервер Tarnlow.");
const QString LocalName = QStringLiteral("Снимок 1.png");
QString localFile;

bool IsAnswerMessage(const QString& text) {
    return text == UploadFailed +
                       QStringLiteral(" Скорее всего файл слишком большой или не является картинкой.") ||
           text == UploadFailed + QStringLiteral(" Ошибка парсинга XML файла.") ||
           (text.startsWith(UploadFailed + QStringLiteral(" Сервер вернул сообщение: \"")) &&
            text.endsWith(QStringLiteral("\".")));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    localFile = MakeWorkFolder("answer") + QLatin1Char('/') + LocalName;
    WriteAll(localFile, "png");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const bool upload = data[0] & 1;
    const qint32 before = (data[0] >> 1) & 3;
    const QByteArray body(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));

    CLinks links;
    for (qint32 i = 0; i < before; ++i)
        links.AddEntry(QStringLiteral("history(%1).image_link").arg(i),
                       QStringLiteral("http://i/%1.jpg").arg(i));
    const outside::Result parsed = modXML::ParseUploadResponse(
        body, links, upload ? localFile : QStringLiteral("http://elsewhere.example/pic.jpg"));

    if (parsed.Ok() != parsed.Text().isEmpty())
        Fail("a failed parse carried no message, or a good one carried one");
    if (!parsed) {
        if (!IsAnswerMessage(parsed.Text()) || !parsed.Detail().isEmpty())
            Fail("the message is none of the answer's");
        if (links.Count() != before)
            Fail("a failed parse added an entry");
        return 0;
    }
    if (links.Count() != before && links.Count() != before + 1)
        Fail("the parse added more than one entry");
    if (upload && links.Count() != before + 1)
        Fail("an upload added no entry");
    if (links.Count() == before + 1) {
        if (links.Key(before) != QStringLiteral("history(%1)").arg(before))
            Fail("the new entry is not under history(N)");
        if (upload && links.Item(before)->image_name != LocalName)
            Fail("an upload's entry is not named after the local file");
    }
    return 0;
}
