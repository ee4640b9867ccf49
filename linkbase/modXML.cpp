// SPDX-License-Identifier: GPL-3.0-or-later
#include "linkbase/modXML.h"

#include "files/FileServices.h"
#include "linkbase/CLinks.h"
#include "linkbase/FieldText.h"
#include "linkbase/LinkElements.h"
#include "linkbase/LinksReader.h"
#include "linkbase/LinksWriter.h"
#include "linkbase/XmlEncoding.h"
#include "platform/Result.h"
#include "platform/SettingsStore.h"
#include "platform/SupportLibrary.h"
#include "state/ProgramState.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <new>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace modXML {

namespace {

QString LoadMessage(const QString& path) {
    return QStringLiteral("Не удаётся загрузить файл \"") + path +
           QStringLiteral("\". Скорее всего, в нём содержится ошибка, или это неверный документ XML. "
                          "Дальнейшая загрузка программы невозможна. Исправьте файл, восстановите "
                          "резервную копию или вообще удалите его.");
}

QString SaveMessage(const QString& path) {
    return QStringLiteral("Не удаётся сохранить файл \"") + path +
           QStringLiteral(
               "\". проверьте доступность каталога или устройства, а также наличие доступа к нему.");
}

// Parses bytes into document. In place means the document keeps pointing into bytes, which must then
// outlive it (that spares one copy of a large file). A document type declaration is refused: the base
// never has one, and entities defined in it are neither expanded nor validated here.
bool ParseDocument(pugi::xml_document& document, QByteArray& bytes, bool inPlace) {
    pugi::xml_encoding encoding = pugi::encoding_auto;
    if (!PrepareEncoding(bytes, encoding))
        return false;
    if (encoding == pugi::encoding_utf8 || encoding == pugi::encoding_latin1)
        DropControlReferences(bytes);
    // As a fragment, pugixml keeps text outside the document element, so that it can be refused below.
    // In place it then drops the buffer's last character: a line break added for it is what it drops.
    constexpr unsigned int options = ParseOptions | pugi::parse_fragment;
    pugi::xml_parse_result result;
    if (inPlace && encoding == pugi::encoding_utf8) {
        bytes.append('\n');
        result =
            document.load_buffer_inplace(bytes.data(), static_cast<size_t>(bytes.size()), options, encoding);
    } else {
        result =
            document.load_buffer(bytes.constData(), static_cast<size_t>(bytes.size()), options, encoding);
    }
    if (!result)
        return false;
    int elements = 0;
    for (const pugi::xml_node node : document.children()) {
        switch (node.type()) {
        case pugi::node_element:
            ++elements;
            break;
        case pugi::node_doctype:
            return false;
        case pugi::node_pcdata:
        case pugi::node_cdata:
            // Only whitespace may stand outside the document element.
            if (std::strspn(node.value(), " \t\r\n") != std::strlen(node.value()))
                return false;
            break;
        default:
            break;
        }
    }
    return elements == 1;
}

// The base is written through a rename, which would replace a file that its owner made read-only: such
// a file is refused, whoever runs the program. Answers 0 or an errno value.
int RefuseReadOnly(const QString& path) {
    const QByteArray target = QFile::encodeName(QFileInfo(path).canonicalFilePath());
    struct stat old {};
    if (target.isEmpty() || ::stat(target.constData(), &old) != 0 || S_ISDIR(old.st_mode))
        return 0;
    return !(old.st_mode & S_IWUSR) || ::access(target.constData(), W_OK) != 0 ? EACCES : 0;
}

// The stamp as the settings keep it; empty for none.
QString StampText(const std::optional<outside::FileServices::Stamp>& stamp) {
    if (!stamp)
        return {};
    return QStringLiteral("%1 %2 %3 %4 %5")
        .arg(stamp->device)
        .arg(stamp->inode)
        .arg(stamp->size)
        .arg(stamp->modified)
        .arg(stamp->changed);
}

} // namespace

std::shared_ptr<pugi::xml_document> CreateXmlDocument(outside::Result& failure) {
    try {
        return std::make_shared<pugi::xml_document>();
    } catch (const std::bad_alloc&) {
        failure =
            outside::Result::SystemFailure(QStringLiteral("Не удаётся создать объект MSXML Parser!"), ENOMEM);
        return nullptr;
    }
}

void AddXmlDeclaration(pugi::xml_document& document) {
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "utf-8";
}

void AddIndent(pugi::xml_document& /*document*/, pugi::xml_node node, qint32 level) {
    static constexpr char indents[] = "\r\n                                        ";
    const size_t length = 2 + 2 * static_cast<size_t>(std::max(level, 0));
    pugi::xml_node text = node.append_child(pugi::node_pcdata);
    if (length < sizeof indents)
        text.set_value(indents, length);
    else
        text.set_value(("\r\n" + std::string(length - 2, ' ')).c_str());
}

pugi::xml_node BuildFieldElement(pugi::xml_document& document, QLatin1StringView name, const CLink& link) {
    pugi::xml_node element = document.append_child(QString(name).toUtf8().constData());
    const QByteArray value = WithoutControlCharacters(link.Field(QString(name))).toUtf8();
    element.append_child(pugi::node_pcdata).set_value(value.constData());
    return element;
}

pugi::xml_node BuildLinkElement(pugi::xml_document& document, const CLink& link) {
    pugi::xml_node element = document.append_child("Link");
    for (const QLatin1StringView name : FieldNames) {
        if (name == FieldNames[DeleteLinkPosition] && link.delete_link.isEmpty())
            continue;
        AddIndent(document, element, 2);
        element.append_move(BuildFieldElement(document, name, link));
    }
    AddIndent(document, element, 1);
    return element;
}

outside::Result SaveLinks(ProgramState& state) {
    // Without a loaded base there is nothing to write, and writing an empty one would lose the file.
    if (!state.BaseLinks)
        return outside::Result::Failure(QString());
    const CLinks& links = *state.BaseLinks;
    int error = RefuseReadOnly(state.LinksXmlPath);
    if (error == 0) {
        outside::FileReplacement file(state.LinksXmlPath);
        error = file.Error();
        if (error == 0)
            error = WriteLinksFile(file, links);
        if (error == 0)
            error = file.Commit();
    }
    if (error == 0) {
        const std::optional<outside::FileServices::Stamp> written =
            outside::FileServices::StampOf(state.LinksXmlPath);
        state.BaseOnDisk = {state.BaseLinks, links.Revision(), written};
        return {};
    }
    return outside::Result::SystemFailure(SaveMessage(state.LinksXmlPath), error);
}

void ReadLinkField(pugi::xml_document& /*document*/, qint32 index, CLinks& links, pugi::xml_node linkElement,
                   QLatin1StringView name) {
    // "name/text()": the first text, in document order, of the children called name.
    const QByteArray element = QString(name).toUtf8();
    for (pugi::xml_node field = linkElement.child(element.constData()); field;
         field = field.next_sibling(element.constData())) {
        QString text = FieldText(field);
        if (text.isNull())
            continue;
        links.AddEntry(QStringLiteral("history(") + QString::number(index) + QStringLiteral(").") + name,
                       std::move(text));
        return;
    }
}

namespace {

// LoadLinks, with the entries made as asked.
std::shared_ptr<CLinks> Load(const QString& path, outside::Result& failure, LinksReader::Entries entries) {
    const std::shared_ptr<pugi::xml_document> document = CreateXmlDocument(failure);
    if (!document)
        return nullptr;
    auto links = std::make_shared<CLinks>();
    const QFileInfo info(path);
    if (!info.exists())
        return links;

    QFile file(path);
    if (file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        links = LinksReader::ReadInPortions(file, file.size(), entries);
        if (links) {
#if defined(__GLIBC__)
            ::malloc_trim(0);
#endif
            return links;
        }
        // Any other file is parsed whole, which says what is wrong with it.
        links = std::make_shared<CLinks>();
        file.close();
    }
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly)) {
        // Read into room for the parser's line break, so that a large file is not copied to add it.
        const qint64 size = file.size();
        bytes.reserve(size + 1);
        bytes.resize(size);
        const qint64 read = file.read(bytes.data(), size);
        bytes.truncate(std::max<qint64>(read, 0));
        if (read >= 0 && !file.atEnd())
            bytes += file.readAll();
    }
    if (file.error() != QFileDevice::NoError || !ParseDocument(*document, bytes, true)) {
        failure = outside::Result::Failure(LoadMessage(path));
        return nullptr;
    }

    const pugi::xml_node root = document->document_element();
    if (std::strcmp(root.name(), "Links") == 0)
        links = LinksReader::Read(root, bytes.size(), entries);
    document->reset();
    bytes = QByteArray();
#if defined(__GLIBC__)
    // The document and the file took more than the entries keep: that memory goes back to the system.
    ::malloc_trim(0);
#endif
    return links;
}

} // namespace

std::shared_ptr<CLinks> LoadLinks(const QString& path, outside::Result& failure) {
    return Load(path, failure, LinksReader::Entries::EachOwn);
}

void RecordWrittenStamp(const ProgramState& state) {
    outside::SettingsStore().Write(outside::settings::LinksWrittenStamp, StampText(state.BaseOnDisk.file));
}

bool LoadBase(ProgramState& state, outside::Result& failure) {
    // Stamped before the read: a file written meanwhile differs from the stamp, and is then saved over.
    const std::optional<outside::FileServices::Stamp> read =
        outside::FileServices::StampOf(state.LinksXmlPath);
    // The base is kept while the program runs: its entries lie in blocks.
    std::shared_ptr<CLinks> links = Load(state.LinksXmlPath, failure, LinksReader::Entries::InBlocks);
    if (!links)
        return false;
    // Only the file that the program wrote last is in its own form; any other one, whatever it holds,
    // counts as a change, so that the next save writes it over.
    const bool written =
        read && outside::SettingsStore().Read(outside::settings::LinksWrittenStamp) == StampText(read);
    state.BaseOnDisk = {links, links->Revision(), written ? read : std::nullopt};
    state.BaseLinks = std::move(links);
    return true;
}

bool LinksFileHoldsBase(const ProgramState& state) {
    const ProgramState::LinksOnDisk& disk = state.BaseOnDisk;
    const CLinks* const links = state.BaseLinks.get();
    return links && disk.file && disk.base.lock() == state.BaseLinks && disk.revision == links->Revision() &&
           outside::FileServices::StampOf(state.LinksXmlPath) == disk.file;
}

outside::Result BackupLinksFile(const ProgramState& state) {
    QString made;
    return BackupLinksFile(state, made);
}

outside::Result BackupLinksFile(const ProgramState& state, QString& made) {
    made.clear();
    const QString& path = state.LinksXmlPath;
    if (!outside::qsIsFileExist(path))
        return {};
    for (int n = 0; n < 100; ++n) {
        const QString candidate =
            path + QStringLiteral(".BAK") + QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
        const QFileInfo info(candidate);
        if (info.exists() || info.isSymLink())
            continue;
        const QString failed = QStringLiteral("Ошибка создания резервной копии Links.XML.");
        const int source = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (source < 0)
            return outside::Result::SystemFailure(failed, errno);
        const int error = outside::FileServices::ReplaceFileFrom(candidate, source);
        ::close(source);
        if (error != 0)
            return outside::Result::SystemFailure(failed, error);
        made = candidate;
        return {};
    }
    return {};
}

std::shared_ptr<pugi::xml_document> ParseXmlText(const QByteArray& text) {
    std::shared_ptr<pugi::xml_document> document;
    try {
        document = std::make_shared<pugi::xml_document>();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    QByteArray bytes = text;
    if (!ParseDocument(*document, bytes, false))
        return nullptr;
    return document;
}

} // namespace modXML
