// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as Links.XML. Aborts when a refused file shows other than exactly one message or is
// changed; when a file read a portion at a time gives other entries than the same file parsed whole,
// or is taken where the whole parse refuses it; when a loaded base does not come back the same after
// a save and a load; when a second save does not give the bytes of the first; or when a save leaves
// anything beside the file.

#include "linkbase/CLinks.h"
#include "linkbase/LinksReader.h"
#include "linkbase/modXML.h"
#include "platform/Result.h"
#include "state/ProgramState.h"
#include "state/modMain.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QBuffer>

#include <array>
#include <cstdint>
#include <cstring>

using namespace skellion::fuzz;

namespace {

// The state of the program that the target runs.
ProgramState state;

constexpr std::array<QStringView, 12> FieldNames = {
    u"Location",   u"ad_link",  u"image_bb",  u"image_bb2",  u"image_html", u"image_link",
    u"image_name", u"thumb_bb", u"thumb_bb2", u"thumb_html", u"thumb_link", u"delete_link",
};

QString inputFolder;
QString inputPath;
QString savedFolder;
QString savedPath;

QString LoadMessage(const QString& path) {
    return QStringLiteral("Не удаётся загрузить файл \"") + path +
           QStringLiteral("\". Скорее всего, в нём содержится ошибка, или это неверный документ XML. "
                          "Дальнейшая загрузка программы невозможна. Исправьте файл, восстановите "
                          "резервную копию или вообще удалите его.");
}

bool SameEntries(const CLinks& a, const CLinks& b, bool sameKeys) {
    if (a.Count() != b.Count())
        return false;
    for (qint32 i = 0; i < a.Count(); ++i) {
        if (sameKeys && a.Key(i) != b.Key(i))
            return false;
        const std::shared_ptr<CLink> x = a.Item(i);
        const std::shared_ptr<CLink> y = b.Item(i);
        for (const QStringView name : FieldNames)
            if (x->Field(name) != y->Field(name))
                return false;
    }
    return true;
}

// Saves links to savedPath and answers the bytes written.
QByteArray Save(const std::shared_ptr<CLinks>& links) {
    CountingUi ui(state);
    state.BaseLinks = links;
    if (!modXML::SaveLinks(state))
        Fail("a loaded base could not be saved");
    state.BaseLinks.reset();
    if (!ui.texts.isEmpty())
        Fail("a save showed a message");
    if (Names(savedFolder) != QStringList{QStringLiteral("Links.XML")})
        Fail("a save left something beside the file");
    return ReadAll(savedPath);
}

std::shared_ptr<CLinks> LoadSaved() {
    CountingUi ui(state);
    outside::Result failure;
    std::shared_ptr<CLinks> links = modXML::LoadLinks(savedPath, failure);
    if (!links || !failure.Ok())
        Fail("a saved base could not be loaded");
    if (!ui.texts.isEmpty())
        Fail("loading a saved base showed a message");
    return links;
}

// The portions of a file are cut wherever its markup allows, down to a few bytes each: they must
// give what a parse of the whole text gives.
void ComparePortions(const QByteArray& input) {
    std::shared_ptr<CLinks> whole;
    if (const auto document = modXML::ParseXmlText(input)) {
        const pugi::xml_node root = document->document_element();
        whole = std::strcmp(root.name(), "Links") == 0 ? LinksReader::Read(root, input.size())
                                                       : std::make_shared<CLinks>();
    }
    for (const qsizetype portionBytes : {1, 16, 1024 * 1024}) {
        QByteArray bytes = input;
        QBuffer file(&bytes);
        file.open(QIODevice::ReadOnly);
        const std::shared_ptr<CLinks> portions =
            LinksReader::ReadInPortions(file, input.size(), LinksReader::Entries::EachOwn, portionBytes);
        if (portions && !whole)
            Fail("read in portions a file that is no document");
        if (portions && !SameEntries(*portions, *whole, true))
            Fail("read in portions, a file gave other entries");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const QString work = MakeWorkFolder("links");
    inputFolder = work + QStringLiteral("/input");
    savedFolder = work + QStringLiteral("/saved");
    if (!QDir().mkpath(inputFolder) || !QDir().mkpath(savedFolder))
        Fail("cannot prepare the work folder");
    inputPath = inputFolder + QStringLiteral("/Links.XML");
    savedPath = savedFolder + QStringLiteral("/Links.XML");
    state.LinksXmlPath = savedPath;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    WriteAll(inputPath, input);
    ComparePortions(input);

    std::shared_ptr<CLinks> loaded;
    {
        CountingUi ui(state);
        outside::Result failure;
        loaded = modXML::LoadLinks(inputPath, failure);
        if (!loaded &&
            (failure.Ok() || failure.Text() != LoadMessage(inputPath) || !failure.Detail().isEmpty()))
            Fail("a refused file gave other than its one message");
        if (loaded && !failure.Ok())
            Fail("a loaded file gave a message");
        if (!ui.texts.isEmpty())
            Fail("loading showed a box");
    }
    if (Names(inputFolder) != QStringList{QStringLiteral("Links.XML")} || ReadAll(inputPath) != input)
        Fail("loading changed the file or its folder");
    if (!loaded)
        return 0;

    const QByteArray first = Save(loaded);
    const std::shared_ptr<CLinks> again = LoadSaved();
    // The keys of the file's own entries number its Link elements; a saved base numbers its entries.
    if (!SameEntries(*loaded, *again, false))
        Fail("a loaded base did not come back the same after a save and a load");
    const QByteArray second = Save(again);
    if (second != first)
        Fail("a second save gave other bytes");
    if (!SameEntries(*again, *LoadSaved(), true))
        Fail("a saved base did not load the same twice");
    return 0;
}
