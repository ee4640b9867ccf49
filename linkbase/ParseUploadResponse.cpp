// SPDX-License-Identifier: GPL-3.0-or-later
#include "linkbase/CLinks.h"
#include "linkbase/FieldText.h"
#include "linkbase/modXML.h"
#include "platform/Result.h"
#include "platform/SupportLibrary.h"

#include <cstring>

namespace modXML {

namespace {

outside::Result UploadFailed(const QString& why) {
    return outside::Result::Failure(QStringLiteral("Не удалось загрузить картинку на сервер Tarnlow. ") +
                                    why);
}

// The text of a node as XPath's string() gives it: every text below it, in document order. pugixml's
// walk keeps no stack of its own, so a host's answer nested however deep cannot exhaust ours.
class TextGatherer : public pugi::xml_tree_walker {
public:
    explicit TextGatherer(QByteArray& text)
        : text_(text) {}
    bool for_each(pugi::xml_node& node) override {
        if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata)
            text_ += node.value();
        // False would end the walk at this node and lose the text after it.
        return true;
    }

private:
    QByteArray& text_;
};

void AppendText(pugi::xml_node node, QByteArray& text) {
    TextGatherer gatherer(text);
    node.traverse(gatherer);
}

} // namespace

outside::Result ParseUploadResponse(const QByteArray& Body, CLinks& Links, const QString& FullName) {
    const std::shared_ptr<pugi::xml_document> document = ParseXmlText(Body);
    if (!document)
        return UploadFailed(QStringLiteral("Скорее всего файл слишком большой или не является картинкой."));
    pugi::xml_node links;
    for (pugi::xml_node node = document->first_child(); node; node = node.next_sibling()) {
        if (node.type() == pugi::node_element && std::strcmp(node.name(), "links") == 0)
            links = node;
    }
    if (const pugi::xml_node error = links.child("error")) {
        QByteArray text;
        AppendText(error, text);
        return UploadFailed(QStringLiteral("Сервер вернул сообщение: \"") + QString::fromUtf8(text) +
                            QStringLiteral("\"."));
    }
    if (!links)
        return UploadFailed(QStringLiteral("Ошибка парсинга XML файла."));
    const qint32 index = Links.Count();
    for (const QLatin1StringView name :
         {QLatin1StringView("image_link"), QLatin1StringView("thumb_link"), QLatin1StringView("ad_link")})
        ReadLinkField(*document, index, Links, links, name);
    if (outside::qsIsFileExist(FullName))
        Links.AddEntry(QStringLiteral("history(") + QString::number(index) + QStringLiteral(").image_name"),
                       WithoutControlCharacters(outside::qsGetFileName(FullName)));
    else
        ReadLinkField(*document, index, Links, links, QLatin1StringView("image_name"));
    return {};
}

} // namespace modXML
