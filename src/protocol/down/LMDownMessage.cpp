/*
 * Implements the parse and cache-file paths shared by all down messages. Restore, RestoreFromFile
 * and the batch walk all end in the concrete class's ContinueRestore, after tp_ and tm_ are set,
 * either from the element's attributes or from values the walk converted already. Whole documents
 * go through ServerXml's Prepare and Load, and the message is the first child node of the root.
 * SaveToFile runs the other way: it reloads GetXml's text, writes it out again, converts it to GBK
 * when the declaration names that encoding, and replaces the target through a temporary file.
 */
#include "protocol/down/LMDownMessage.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/Gbk.h"
#include "protocol/down/AttributeReader.h"
#include "protocol/down/DecimalText.h"
#include "protocol/down/DownParseError.h"
#include "protocol/down/ServerXml.h"
#include "util/Loger.h"
#include "util/SecretMask.h"

namespace Kestrum::Velquin {
namespace {

// The first child node of the root element of a loaded single-message document.
pugi::xml_node MessageNode(const pugi::xml_document& doc) {
    // A missing root gives a null node, and first_child of a null node is null too, so callers
    // test only the result.
    return doc.document_element().first_child();
}

}  // namespace

LMDownMessage::~LMDownMessage() = default;

std::string LMDownMessage::GetXml() const {
    return {};
}

bool LMDownMessage::RestorePlain(std::string_view) {
    return false;
}

// The time is tried only after the type converts; with tp "835" and tm "abc", tp_ becomes 835 and
// tm_ keeps its old value.
void LMDownMessage::ReadTypeAndTime(std::string_view tp, std::string_view tm) {
    int32_t type = 0;
    if (DecimalText::TryInt32(tp, type)) {
        tp_ = type;
        int64_t time = 0;
        if (DecimalText::TryInt64(tm, time)) tm_ = time;
    }
}

void LMDownMessage::Restore(std::string_view text) {
    // A class that reads the plain form skips the parser entirely; otherwise the object is still
    // unchanged here.
    if (RestorePlain(text)) return;
    const ServerXml::Text prepared = ServerXml::Prepare(text);
    pugi::xml_document doc;  // holds its own copy of the text it loaded
    // Load yields an error only on failure, so this branch runs just when the first load failed.
    if (ServerXml::Load(doc, prepared.text, prepared.encoding)) {
        const std::string repaired = ServerXml::Repair(prepared.text);
        // The same doc is reused, so the node read below comes from whichever load succeeded.
        if (ServerXml::Load(doc, repaired, prepared.encoding)) {
            // The logged text goes through MaskReply first; the object keeps every earlier value.
            Log().Error("LMDownMessage::Restore", MaskReply(repaired));
            return;
        }
    }
    const pugi::xml_node node = MessageNode(doc);
    // Unlike RestoreFromFile, a root without child nodes is an error here.
    if (!node) throw DownParseError("List index out of bounds (0)");
    RestoreElement(node);
}

void LMDownMessage::RestoreElement(const pugi::xml_node& node) {
    int32_t tp = 0;
    // Each failed conversion leaves its field as it was, and tm is not tried when tp fails.
    if (DecimalText::TryInt32(node.attribute("tp").value(), tp)) {
        tp_ = tp;
        int64_t tm = 0;
        if (DecimalText::TryInt64(node.attribute("tm").value(), tm)) tm_ = tm;
    }
    ContinueRestore(node);
}

void LMDownMessage::RestoreElement(const DownElement& element) {
    AttributeReader reader(element, "LMDownMessage");
    int32_t tp = 0;
    if (DecimalText::TryInt32(reader.Raw("tp"), tp)) {
        tp_ = tp;
        int64_t tm = 0;
        if (DecimalText::TryInt64(reader.Raw("tm"), tm)) tm_ = tm;
    }
    ContinueRestore(element);
}

// Sets both fields without any check, even over earlier values, because the caller has converted
// them.
void LMDownMessage::RestoreConvertedElement(const DownElement& element, int32_t tp, int64_t tm) {
    tp_ = tp;
    tm_ = tm;
    ContinueRestore(element);
}

const std::string& LMDownMessage::EmptyText() {
    // A function-local static, created once, so the reference GetServerUrl returns for a null URL
    // never dangles.
    static const std::string empty;
    return empty;
}

void LMDownMessage::RestoreFromFile(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) throw DownParseError("Cannot open file \"" + fileName + "\".");
    // The whole file is read as raw bytes; Prepare then picks the encoding the declaration names.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // bad() catches a read error; reaching end of file only sets eof and fail, so it does not
    // throw.
    if (in.bad()) throw DownParseError("Cannot read file \"" + fileName + "\".");
    const ServerXml::Text prepared = ServerXml::Prepare(bytes);
    pugi::xml_document doc;
    if (auto error = ServerXml::Load(doc, prepared.text, prepared.encoding))
        throw DownParseError(*error);
    // A root without child nodes is silently ignored here.
    if (pugi::xml_node node = MessageNode(doc)) RestoreElement(node);
}

void LMDownMessage::SaveToFile(const std::string& fileName) const {
    // GetXml gives program text (UTF-8) whatever its declaration names; the file is
    // written in the encoding the declaration names.
    const std::string xml = GetXml();
    pugi::xml_document doc;
    // The declaration and the document type are kept: the file says its own encoding and
    // still declares the entities that its text no longer needs.
    if (auto error = ServerXml::Load(doc, xml, pugi::encoding_utf8,
                                     pugi::parse_declaration | pugi::parse_doctype))
        throw DownParseError(*error);
    std::string out;
    StringXmlWriter writer(out);
    // The declaration node parsed above is still written; format_no_declaration only stops pugixml
    // from adding a default one.
    doc.save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    if (ServerXml::DeclaresGbk(out)) out = Platform::Utf8ToGbk(out);

    // A failed step names the cache file and the system's reason, never the temporary file.
    auto failed = [&fileName](const char* what, int error) {
        return DownParseError(std::string(what) + " \"" + fileName +
                              "\": " + std::generic_category().message(error) + ".");
    };
    // The process ID in the name keeps two processes writing the same cache file from sharing a
    // temporary file.
    const std::string temp = fileName + ".tmp" + std::to_string(::getpid());
    // The "e" mode flag, a glibc extension, opens the file close-on-exec.
    std::FILE* file = std::fopen(temp.c_str(), "wbe");
    if (!file) throw failed("Cannot create file", errno);
    const bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    // errno is saved before fclose, which may overwrite it.
    const int writeError = errno;
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        // A write error takes precedence; when only the close failed, errno holds the close's
        // reason.
        const int error = written ? errno : writeError;
        std::error_code ec;
        // Removal errors land in ec and are ignored, so the reported reason stays the write's.
        std::filesystem::remove(temp, ec);
        throw failed("Cannot write file", error);
    }
    std::error_code ec;
    // On POSIX, rename replaces fileName in one step, so readers see either the old or the new
    // file.
    std::filesystem::rename(temp, fileName, ec);
    if (ec) {
        // The code is saved before ec is reused by the remove call.
        const int error = ec.value();
        std::filesystem::remove(temp, ec);
        throw failed("Cannot write file", error);
    }
}

}  // namespace Kestrum::Velquin
