#include "linkbase/modXML.h"

#include "app/modMain.h"
#include "linkbase/CLinks.h"
#include "linkbase/InParts.h"
#include "outside/ErrorReporter.h"
#include "outside/FileServices.h"
#include "outside/SupportLibrary.h"
#include "outside/UiPort.h"

#include <QByteArrayList>
#include <QByteArrayView>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <iconv.h>
#include <mutex>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace modXML {

namespace {

// The element names of a Link, in the order in which they are written.
constexpr std::array<QLatin1StringView, 11> FieldNames = {
    QLatin1StringView("Location"),   QLatin1StringView("ad_link"),    QLatin1StringView("image_bb"),
    QLatin1StringView("image_bb2"),  QLatin1StringView("image_html"), QLatin1StringView("image_link"),
    QLatin1StringView("image_name"), QLatin1StringView("thumb_bb"),   QLatin1StringView("thumb_bb2"),
    QLatin1StringView("thumb_html"), QLatin1StringView("thumb_link"),
};

// An element name as pugixml takes it (UTF-8 with a NUL at its end) and as CLink takes it (UTF-16).
// Names are converted for every field that is read or written: short ones go through the stack.
class ElementName {
public:
    explicit ElementName(QLatin1StringView name)
        : name_(name) {
        const bool ascii = std::all_of(name.begin(), name.end(),
                                       [](char c) { return c != 0 && static_cast<unsigned char>(c) < 0x80; });
        if (!ascii || name.size() >= qsizetype(sizeof utf8_)) {
            longUtf8_ = QString(name).toUtf8();
            longUtf16_ = QString(name);
            return;
        }
        for (qsizetype i = 0; i < name.size(); ++i) {
            utf8_[i] = name.data()[i];
            utf16_[i] = static_cast<char16_t>(utf8_[i]);
        }
        utf8_[name.size()] = 0;
    }
    const char* Utf8() const { return longUtf8_.isNull() ? utf8_ : longUtf8_.constData(); }
    QStringView Utf16() const { return longUtf16_.isNull() ? QStringView(utf16_, name_.size()) : longUtf16_; }

private:
    QLatin1StringView name_;
    char utf8_[32];
    char16_t utf16_[32];
    QByteArray longUtf8_;
    QString longUtf16_;
};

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

// ---- Reading ----

// The encoding that the declaration names, lower-cased; empty when there is no declaration or it
// names none. Only looked for in a text that starts as ASCII does.
QByteArray DeclaredEncoding(QByteArrayView bytes) {
    if (!bytes.startsWith("<?xml"))
        return {};
    // A declaration is short; a file without its end is left for the parser to refuse.
    const QByteArrayView head = bytes.first(std::min<qsizetype>(bytes.size(), 1024));
    const qsizetype end = head.indexOf("?>");
    if (end < 0)
        return {};
    const QByteArrayView declaration = head.first(end);
    qsizetype at = declaration.indexOf("encoding");
    if (at < 0)
        return {};
    at += 8;
    const auto skipSpace = [&] {
        while (at < declaration.size() && std::strchr(" \t\r\n", declaration[at]) && declaration[at] != 0)
            ++at;
    };
    skipSpace();
    if (at >= declaration.size() || declaration[at] != '=')
        return {};
    ++at;
    skipSpace();
    if (at >= declaration.size() || (declaration[at] != '"' && declaration[at] != '\''))
        return {};
    const char quote = declaration[at++];
    const qsizetype close = declaration.indexOf(quote, at);
    if (close < 0)
        return {};
    return declaration.sliced(at, close - at).toByteArray().toLower();
}

// Converts bytes in the named encoding to UTF-8; false when the encoding is unknown or the bytes are
// not of it.
bool ConvertToUtf8(QByteArray& bytes, const QByteArray& encoding) {
    const iconv_t converter = iconv_open("UTF-8", encoding.toUpper().constData());
    if (converter == reinterpret_cast<iconv_t>(static_cast<intptr_t>(-1)))
        return false;
    QByteArray out(bytes.size() + bytes.size() / 2 + 16, Qt::Uninitialized);
    char* in = bytes.data();
    size_t inLeft = static_cast<size_t>(bytes.size());
    char* to = out.data();
    size_t outLeft = static_cast<size_t>(out.size());
    bool ok = true;
    while (inLeft > 0) {
        if (iconv(converter, &in, &inLeft, &to, &outLeft) != static_cast<size_t>(-1))
            continue;
        if (errno != E2BIG) {
            ok = false;
            break;
        }
        const qsizetype used = to - out.data();
        out.resize(out.size() * 2);
        to = out.data() + used;
        outLeft = static_cast<size_t>(out.size() - used);
    }
    // Flush a stateful encoding's final shift sequence.
    if (ok && iconv(converter, nullptr, nullptr, &to, &outLeft) == static_cast<size_t>(-1))
        ok = false;
    iconv_close(converter);
    if (!ok)
        return false;
    out.truncate(to - out.data());
    bytes = std::move(out);
    return true;
}

// Chooses how pugixml is to read the bytes: by their byte-order mark, else by the encoding that the
// declaration names. Encodings that pugixml does not know are converted to UTF-8 here; the declaration
// then still names the old one, which pugixml does not look at when it is told the encoding.
bool PrepareEncoding(QByteArray& bytes, pugi::xml_encoding& encoding) {
    const auto starts = [&bytes](std::initializer_list<unsigned char> mark) {
        if (bytes.size() < static_cast<qsizetype>(mark.size()))
            return false;
        qsizetype i = 0;
        for (const unsigned char c : mark)
            if (static_cast<unsigned char>(bytes[i++]) != c)
                return false;
        return true;
    };
    if (starts({0xEF, 0xBB, 0xBF})) {
        encoding = pugi::encoding_utf8;
        return true;
    }
    // UTF-16 and UTF-32 with or without a mark: pugixml recognises them from the first bytes.
    if (starts({0xFE, 0xFF}) || starts({0xFF, 0xFE}) || starts({0x00, 0x00}) || starts({0x00, 0x3C}) ||
        starts({0x3C, 0x00})) {
        encoding = pugi::encoding_auto;
        return true;
    }
    const QByteArray declared = DeclaredEncoding(bytes);
    if (declared.isEmpty() || declared == "utf-8" || declared == "utf8" || declared == "us-ascii" ||
        declared == "ascii") {
        encoding = pugi::encoding_utf8;
        return true;
    }
    if (declared == "iso-8859-1" || declared == "iso_8859-1" || declared == "iso8859-1" ||
        declared == "latin1" || declared == "latin-1" || declared == "l1") {
        encoding = pugi::encoding_latin1;
        return true;
    }
    if (declared.startsWith("utf-16") || declared.startsWith("utf-32") || declared.startsWith("ucs-")) {
        // Declared so, but written one byte per character: as pugixml would take it on its own.
        encoding = pugi::encoding_auto;
        return true;
    }
    encoding = pugi::encoding_utf8;
    return ConvertToUtf8(bytes, declared);
}

// Parses bytes into document. In place means the document keeps pointing into bytes, which must then
// outlive it (that spares one copy of a large file). A document type declaration is refused: the base
// never has one, and entities defined in it are neither expanded nor validated here.
bool ParseDocument(pugi::xml_document& document, QByteArray& bytes, bool inPlace) {
    pugi::xml_encoding encoding = pugi::encoding_auto;
    if (!PrepareEncoding(bytes, encoding))
        return false;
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

// ---- Writing ----

// A growing text: appends go straight into the buffer. A large base is some hundred megabytes of
// short pieces.
class TextBuffer {
public:
    void Append(const char* data, size_t size) {
        if (size > static_cast<size_t>(bytes_.size() - used_))
            bytes_.resize(
                std::max<qsizetype>(2 * bytes_.size(), used_ + static_cast<qsizetype>(size) + 65536));
        std::memcpy(bytes_.data() + used_, data, size);
        used_ += static_cast<qsizetype>(size);
    }
    void Append(const char* text) { Append(text, std::strlen(text)); }
    void Append(char c) { Append(&c, 1); }
    QByteArray Take() {
        bytes_.truncate(used_);
        used_ = 0;
        return std::exchange(bytes_, QByteArray());
    }

private:
    QByteArray bytes_; // its size is the room; used_ bytes of it are text
    qsizetype used_ = 0;
};

// Escapes what XML reserves, and control characters as pugixml does, up to the NUL at the end of text.
// A field's CR is written as a reference: a raw one would come back as LF, since line ends are
// normalised on reading. The line breaks of the layout stay raw.
void AppendEscaped(TextBuffer& out, const char* text, bool escapeCR, bool attribute) {
    // Whether a byte ends a run of plain text: the NUL at the end, what XML reserves, control characters.
    static constexpr auto special = [] {
        std::array<bool, 256> table{};
        for (int c = 0; c < 0x20; ++c)
            table[static_cast<size_t>(c)] = c != '\t' && c != '\n';
        table['&'] = table['<'] = table['>'] = table['"'] = true;
        return table;
    }();
    const char* p = text;
    for (;;) {
        const char* run = p;
        while (!special[static_cast<unsigned char>(*p)])
            ++p;
        out.Append(run, static_cast<size_t>(p - run));
        const char c = *p++;
        switch (c) {
        case 0:
            return;
        case '&':
            out.Append("&amp;", 5);
            break;
        case '<':
            out.Append("&lt;", 4);
            break;
        case '>':
            out.Append("&gt;", 4);
            break;
        case '"':
            out.Append(attribute ? "&quot;" : "\"");
            break;
        case '\r':
            out.Append(escapeCR ? "&#13;" : "\r");
            break;
        default: {
            const char reference[] = {'&', '#', static_cast<char>('0' + c / 10),
                                      static_cast<char>('0' + c % 10), ';'};
            out.Append(reference, sizeof reference);
            break;
        }
        }
    }
}

// The UTF-8 form of a value with a NUL at its end, in one buffer for every value: a base is written
// field by field, and a conversion of its own for each would cost an allocation each.
const char* Utf8Value(const QString& value) {
    thread_local QByteArray buffer;
    QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    buffer.resize(encoder.requiredSpace(value.size()) + 1);
    char* end = encoder.appendToBuffer(buffer.data(), value);
    *end = 0;
    return buffer.constData();
}

// One entry as BuildLinkElement builds it and XmlWriter writes it, with the line break before it,
// written directly: through the DOM a large base takes several times longer than its writing to disk.
void AppendLinkText(TextBuffer& out, const CLink& link) {
    out.Append("\r\n  <Link>");
    for (const QLatin1StringView name : FieldNames) {
        out.Append("\r\n    <", 7);
        out.Append(name.data(), static_cast<size_t>(name.size()));
        out.Append('>');
        AppendEscaped(out, Utf8Value(link.Field(ElementName(name).Utf16())), true, false);
        out.Append("</", 2);
        out.Append(name.data(), static_cast<size_t>(name.size()));
        out.Append('>');
    }
    out.Append("\r\n  </Link>");
}

// Writes nodes as Links.XML is written, into blocks of text. The text of host's content can come from
// elsewhere (hosted blocks, written at the start of that content), so that parts of a document can be
// serialised side by side.
class XmlWriter {
public:
    XmlWriter(const pugi::xml_node& host, QByteArrayList hosted)
        : host_(host)
        , hosted_(std::move(hosted)) {}

    void Node(const pugi::xml_node& node) {
        switch (node.type()) {
        case pugi::node_document:
            for (const pugi::xml_node child : node.children())
                Node(child);
            break;
        case pugi::node_declaration:
            text_.Append("<?xml");
            for (const pugi::xml_attribute attribute : node.attributes()) {
                text_.Append(' ');
                text_.Append(attribute.name());
                text_.Append("=\"");
                AppendEscaped(text_, attribute.value(), true, true);
                text_.Append('"');
            }
            text_.Append("?>\r\n");
            break;
        case pugi::node_element: {
            const char* name = node.name();
            const size_t length = std::strlen(name);
            text_.Append('<');
            text_.Append(name, length);
            text_.Append('>');
            if (node == host_) {
                blocks_.append(text_.Take());
                blocks_.append(std::move(hosted_));
            }
            for (const pugi::xml_node child : node.children())
                Node(child);
            text_.Append("</", 2);
            text_.Append(name, length);
            text_.Append('>');
            break;
        }
        case pugi::node_pcdata:
        case pugi::node_cdata:
            AppendEscaped(text_, node.value(), !IsLayout(node), false);
            break;
        default:
            // Comments and instructions are never part of a written base.
            break;
        }
    }

    QByteArrayList Blocks() {
        blocks_.append(text_.Take());
        return std::move(blocks_);
    }

private:
    // The text nodes of the layout stand in the document element or between elements; a field's value
    // is the only content of an element of its own.
    static bool IsLayout(const pugi::xml_node& text) {
        const pugi::xml_node parent = text.parent();
        return parent.parent().type() == pugi::node_document ||
               parent.find_child(
                   [](const pugi::xml_node& child) { return child.type() == pugi::node_element; });
    }

    const pugi::xml_node host_;
    QByteArrayList hosted_;
    QByteArrayList blocks_;
    TextBuffer text_;
};

// The base is written through a rename, which would replace a file that its owner made read-only: such
// a file is refused, whoever runs the program. Answers 0 or an errno value.
int RefuseReadOnly(const QString& path) {
    const QByteArray target = QFile::encodeName(QFileInfo(path).canonicalFilePath());
    struct stat old {};
    if (target.isEmpty() || ::stat(target.constData(), &old) != 0 || S_ISDIR(old.st_mode))
        return 0;
    return !(old.st_mode & S_IWUSR) || ::access(target.constData(), W_OK) != 0 ? EACCES : 0;
}

} // namespace

std::shared_ptr<pugi::xml_document> CreateXmlDocument() {
    try {
        return std::make_shared<pugi::xml_document>();
    } catch (const std::bad_alloc&) {
        outside::ErrorReporter::ShowSystemError(ENOMEM, outside::mb::Critical | outside::mb::OkOnly,
                                                QStringLiteral("Не удаётся создать объект MSXML Parser!"));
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
    const ElementName names(name);
    pugi::xml_node element = document.append_child(names.Utf8());
    element.append_child(pugi::node_pcdata).set_value(Utf8Value(link.Field(names.Utf16())));
    return element;
}

pugi::xml_node BuildLinkElement(pugi::xml_document& document, const CLink& link) {
    pugi::xml_node element = document.append_child("Link");
    for (const QLatin1StringView name : FieldNames) {
        AddIndent(document, element, 2);
        element.append_move(BuildFieldElement(document, name, link));
    }
    AddIndent(document, element, 1);
    return element;
}

QByteArray DocumentBytes(const pugi::xml_document& document) {
    XmlWriter writer({}, {});
    writer.Node(document);
    return writer.Blocks().join();
}

bool SaveLinks() {
    // Without a loaded base there is nothing to write, and writing an empty one would lose the file.
    if (!modMain::BaseLinks)
        return false;
    const std::shared_ptr<pugi::xml_document> document = CreateXmlDocument();
    if (!document)
        return false;
    AddXmlDeclaration(*document);
    pugi::xml_node root = document->append_child("Links");

    // The entries are written as text directly (AppendLinkText), in parts side by side for a large base,
    // and stand at the start of the content of Links.
    const CLinks& links = *modMain::BaseLinks;
    const qint64 parts = PartsFor(links.Count(), 4096);
    QByteArrayList entries(parts);
    InParts(links.Count(), parts, [&](qint64 part, qint64 begin, qint64 end) {
        TextBuffer text;
        for (qint64 i = begin; i < end; ++i)
            AppendLinkText(text, *links.Item(static_cast<qint32>(i)));
        entries[part] = text.Take();
    });
    AddIndent(*document, root, 0);
    XmlWriter writer(root, std::move(entries));
    writer.Node(*document);
    const QByteArrayList blocks = writer.Blocks();

    for (;;) {
        int error = RefuseReadOnly(modMain::LinksXmlPath);
        if (error == 0)
            error = outside::FileServices::ReplaceFile(modMain::LinksXmlPath, blocks);
        if (error == 0)
            return true;
        const int answer = outside::ErrorReporter::ShowSystemError(
            error, outside::mb::Critical | outside::mb::RetryCancel, SaveMessage(modMain::LinksXmlPath));
        if (answer != outside::mb::Retry)
            return false;
    }
}

void ReadLinkField(pugi::xml_document& /*document*/, qint32 index, CLinks& links, pugi::xml_node linkElement,
                   QLatin1StringView name) {
    // "name/text()": the first text node, in document order, of the children called name.
    const ElementName element(name);
    for (pugi::xml_node field = linkElement.child(element.Utf8()); field;
         field = field.next_sibling(element.Utf8())) {
        for (pugi::xml_node child = field.first_child(); child; child = child.next_sibling()) {
            if (child.type() != pugi::node_pcdata && child.type() != pugi::node_cdata)
                continue;
            // One buffer for every entry name, widened by hand: this runs for every field of the file.
            thread_local QString entryName;
            char head[32] = "history(";
            char* end = std::to_chars(head + 8, head + sizeof head - 2, index).ptr;
            *end++ = ')';
            *end++ = '.';
            entryName.resize((end - head) + name.size());
            char16_t* out = std::copy(head, end, reinterpret_cast<char16_t*>(entryName.data()));
            for (const char c : name)
                *out++ = static_cast<unsigned char>(c);
            links.AddEntry(entryName, QString::fromUtf8(child.value()));
            return;
        }
    }
}

std::shared_ptr<CLinks> LoadLinks(const QString& path) {
    const std::shared_ptr<pugi::xml_document> document = CreateXmlDocument();
    if (!document)
        return nullptr;
    auto links = std::make_shared<CLinks>();
    const QFileInfo info(path);
    if (!info.exists())
        return links;

    QFile file(path);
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
        outside::Ui().MessageBox(LoadMessage(path), outside::mb::Critical | outside::mb::OkOnly);
        return nullptr;
    }

    const pugi::xml_node root = document->document_element();
    if (std::strcmp(root.name(), "Links") != 0)
        return links;
    // Turning a large file's texts into entries costs as much as parsing it: the document is only read
    // from here on, so batches of its Link elements are read side by side into collections of their own,
    // each with the keys of a reading in one go, and joined in order. Taking the next batch walks the
    // elements under a lock; that walk is short beside the reading of a batch.
    struct Batch {
        qint32 first;
        CLinks links;
    };
    constexpr int batchSize = 1024;
    std::mutex mutex;
    pugi::xml_node next = root.child("Link");
    qint32 nextIndex = 0;
    const qint64 parts = PartsFor(bytes.size() / 1024, 4096); // about a kilobyte per entry
    std::vector<std::vector<Batch>> batches(static_cast<size_t>(parts));
    InParts(parts, parts, [&](qint64 part, qint64, qint64) {
        std::array<pugi::xml_node, batchSize> nodes;
        for (;;) {
            Batch batch{0, {}};
            int taken = 0;
            {
                const std::lock_guard lock(mutex);
                batch.first = nextIndex;
                for (; next && taken < batchSize; next = next.next_sibling("Link"))
                    nodes[static_cast<size_t>(taken++)] = next;
                nextIndex += taken;
            }
            if (taken == 0)
                return;
            for (int i = 0; i < taken; ++i)
                for (const QLatin1StringView name : FieldNames)
                    ReadLinkField(*document, batch.first + i, batch.links, nodes[static_cast<size_t>(i)],
                                  name);
            batches[static_cast<size_t>(part)].push_back(std::move(batch));
        }
    });
    std::vector<Batch*> results;
    for (std::vector<Batch>& ofPart : batches)
        for (Batch& batch : ofPart)
            results.push_back(&batch);
    std::sort(results.begin(), results.end(),
              [](const Batch* a, const Batch* b) { return a->first < b->first; });
    for (Batch* batch : results)
        links->Adopt(std::move(batch->links));
    return links;
}

void BackupLinksFile() {
    const QString& path = modMain::LinksXmlPath;
    if (!outside::qsIsFileExist(path))
        return;
    for (int n = 0; n < 100; ++n) {
        const QString candidate =
            path + QStringLiteral(".BAK") + QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
        const QFileInfo info(candidate);
        if (info.exists() || info.isSymLink())
            continue;
        const QString failed = QStringLiteral("Ошибка создания резервной копии Links.XML.");
        QFile source(path);
        if (!source.open(QIODevice::ReadOnly)) {
            outside::ErrorReporter::ShowError(source.errorString(),
                                              outside::mb::Critical | outside::mb::OkOnly, failed);
            return;
        }
        if (const int error = outside::FileServices::ReplaceFileFrom(candidate, source.handle()); error != 0)
            outside::ErrorReporter::ShowSystemError(error, outside::mb::Critical | outside::mb::OkOnly,
                                                    failed);
        return;
    }
}

std::shared_ptr<pugi::xml_document> ParseXmlText(const QByteArray& text) {
    std::shared_ptr<pugi::xml_document> document = CreateXmlDocument();
    if (!document)
        return nullptr;
    QByteArray bytes = text;
    if (!ParseDocument(*document, bytes, false))
        return nullptr;
    return document;
}

} // namespace modXML
