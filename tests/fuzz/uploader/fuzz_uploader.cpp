// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as a custom uploader file, or as one of its texts and the host's answer that it reads, after
// one byte that says which. A file: aborts when a refusal carries no message, or when a file that was
// taken, stored in the program's own form and read back, is refused or stores otherwise, or when its
// stored form without the secret values is refused. A text: in either syntax, before a NUL byte, with
// the answer after it; aborts when a refusal carries no message, or when text without any special
// character is not taken as it stands. The texts are evaluated against the answer in every escape.

#include "tests/fuzz/FuzzSupport.h"
#include "upload/CustomUploaders.h"
#include "upload/UploaderFile.h"
#include "upload/UploaderSyntax.h"

#include <cstdint>

using namespace skellion::fuzz;

namespace {

void FuzzFile(const QByteArray& bytes) {
    outside::Result result;
    const std::optional<CustomUploaders::Imported> imported = CustomUploaders::Read(bytes, result);
    if (!imported) {
        if (result.Ok() || result.Text().isEmpty())
            Fail("a refused file carries no message");
        return;
    }
    (void)CustomUploaders::Summary(*imported);
    const std::optional<UploaderDefinition> stored = UploaderFile::ReadStored(imported->Definition, result);
    if (!stored)
        Fail("a file that was taken is refused in the program's own form");
    if (UploaderFile::Stored(*stored, true) != imported->Definition) {
        std::fprintf(stderr, "%s\n----\n%s\n", imported->Definition.constData(),
                     UploaderFile::Stored(*stored, true).constData());
        Fail("the program's own form stores otherwise when read back");
    }
    if (!UploaderFile::ReadStored(UploaderFile::Stored(*stored, false), result))
        Fail("the program's own form without its secret values is refused");
}

void FuzzText(const QByteArray& bytes, UploaderSyntax::Form form) {
    const qsizetype nul = bytes.indexOf('\0');
    const QString text = QString::fromUtf8(nul < 0 ? bytes : bytes.left(nul));
    const QByteArray answer = nul < 0 ? QByteArray() : bytes.mid(nul + 1);
    QString error;
    const QStringList regexList = {QStringLiteral("(.)"), QString::fromUtf8(answer.left(32))};
    const std::optional<UploaderSyntax::Template> parsed =
        UploaderSyntax::Parse(text, form, regexList, error);
    const bool special = text.contains(u'{') || text.contains(u'}') || text.contains(u'$') ||
                         text.contains(u'\\') || text.contains(u'|');
    if (!parsed) {
        if (error.isEmpty())
            Fail("a refused text carries no message");
        if (!special)
            Fail("plain text is refused");
        return;
    }
    UploaderSyntax::Evaluation evaluation;
    evaluation.FileName = QStringLiteral("cat.png");
    if (!special && evaluation.Evaluate(*parsed) != text)
        Fail("plain text is not taken as it stands");
    evaluation.SetResponse(answer, "Content-Type: text/plain\r\nX-Link: " + answer.left(64) + "\r\n",
                           QStringLiteral("http://127.0.0.1/up"));
    for (const UploaderSyntax::Escape escape :
         {UploaderSyntax::Escape::None, UploaderSyntax::Escape::Json, UploaderSyntax::Escape::Xml})
        (void)evaluation.Evaluate(*parsed, escape);
    QList<std::shared_ptr<const UploaderSyntax::Call>> asked;
    UploaderSyntax::AskedCalls(*parsed, asked);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    switch (data[0] % 3) {
    case 0:
        FuzzFile(bytes);
        break;
    case 1:
        FuzzText(bytes, UploaderSyntax::Form::Braces);
        break;
    default:
        FuzzText(bytes, UploaderSyntax::Form::Dollars);
        break;
    }
    return 0;
}
