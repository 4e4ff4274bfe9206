#include "crm/Subject.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "crm/TCRMManager.h"
#include "protocol/down/AttributeReader.h"
#include "protocol/down/DownParseError.h"

namespace Kestrum::Velquin {
namespace {

constexpr const char* kHeader =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><!DOCTYPE content [<!ENTITY nbsp "
    "\"&#160;\">]> <content>";

// Bytes that AppendEscaped writes as entities: 1 in text and attributes, 2 in attributes only.
constexpr auto kEscapes = [] {
    std::array<uint8_t, 256> table{};
    table['<'] = table['>'] = table['&'] = 1;
    table['\''] = table['"'] = 2;
    return table;
}();

// Appends `text` with "<", ">", "&" (and, in an attribute, "'" and '"') as entities.
void AppendEscaped(std::string& out, std::string_view text, bool attribute) {
    const uint8_t mask = attribute ? 3 : 1;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const uint8_t kind = kEscapes[static_cast<unsigned char>(text[i])] & mask;
        if (!kind) continue;
        const char* entity = nullptr;
        switch (text[i]) {
            case '<':
                entity = "&lt;";
                break;
            case '>':
                entity = "&gt;";
                break;
            case '&':
                entity = "&amp;";
                break;
            case '\'':
                entity = "&apos;";
                break;
            default:
                entity = "&quot;";
                break;
        }
        out.append(text, start, i - start).append(entity);
        start = i + 1;
    }
    out.append(text, start, text.npos);
}

void WriteDirXml(const Subject::SubjectDirItem& dir, std::string& out) {
    const bool named = !dir.name.empty();
    if (named) {
        out.append("<dir na='");
        AppendEscaped(out, dir.name, true);
        out.append("' >");
    }
    for (const auto& item : dir.items) {
        out.append("<subject id='");
        AppendEscaped(out, item.id, true);
        out.append("' ft='' oid='");
        AppendEscaped(out, item.oid, true);
        out.append("' >");
        AppendEscaped(out, item.title, false);
        out.append("</subject>");
    }
    for (const auto& sub : dir.dirs) WriteDirXml(sub, out);
    if (named) out.append("</dir>");
}

void CollectTitles(const Subject::SubjectDirItem& dir, std::vector<std::string>& titles) {
    for (const auto& item : dir.items) titles.push_back(item.title);
    for (const auto& sub : dir.dirs) CollectTitles(sub, titles);
}

// The subjects and folders in a folder (itself counted) and its sub-folders, and the bytes
// of their texts.
struct Extent {
    size_t subjects = 0;
    size_t folders = 0;
    size_t bytes = 0;
};

void Measure(const Subject::SubjectDirItem& dir, Extent& extent) {
    extent.subjects += dir.items.size();
    extent.folders += 1;
    extent.bytes += dir.name.size();
    for (const auto& item : dir.items)
        extent.bytes += item.id.size() + item.oid.size() + item.title.size();
    for (const auto& sub : dir.dirs) Measure(sub, extent);
}

// A pugixml name (NUL-terminated) against a literal, compared inline; it stops at the first
// difference, so it never reads past the name's end.
template <size_t N>
bool NameIs(const char* name, const char (&wanted)[N]) {
    for (size_t i = 0; i < N; ++i)
        if (name[i] != wanted[i]) return false;
    return true;
}

}  // namespace

void Subject::ContinueRestore(const DownElement& element) {
    MarkRead();
    RootDirs.emplace_back();
    const pugi::xml_node node = element.Node();
    const pugi::xml_node first = node.first_child();
    if (!first) return;
    if (std::strcmp(first.name(), "item") == 0) {
        RootDirs.back().dirs.emplace_back();
        SubjectDirItem& flat = RootDirs.back().dirs.back();
        flat.name = kFlatFolderName;
        AttributeReader r(node, "Subject");
        r.Int("tp");
        r.Int64("tm");
        for (pugi::xml_node child = first; child; child = child.next_sibling())
            flat.items.push_back({"", child.text().get(), ""});
        return;
    }
    RestoreDir(node, RootDirs.back(), 0);
}

void Subject::RestoreDir(const pugi::xml_node& node, SubjectDirItem& dir, int depth) {
    if (depth > kMaxDepth) throw DownParseError("subject folders nested too deep");
    size_t subjects = 0;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        subjects += NameIs(child.name(), "subject");
    dir.items.reserve(dir.items.size() + subjects);
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        const char* const name = child.name();
        if (NameIs(name, "subject")) {
            // One walk over the attributes finds what AttributeReader::Required would: the
            // first "id", then the first "oid" after it, else the first before it.
            const char* id = nullptr;
            const char* oidBefore = nullptr;
            const char* oidAfter = nullptr;
            for (pugi::xml_attribute a = child.first_attribute(); a; a = a.next_attribute()) {
                const char* const attribute = a.name();
                if (NameIs(attribute, "id")) {
                    if (!id) id = a.value();
                } else if (NameIs(attribute, "oid")) {
                    if (id) {
                        oidAfter = a.value();
                        break;
                    }
                    if (!oidBefore) oidBefore = a.value();
                }
            }
            const char* const oid = oidAfter ? oidAfter : oidBefore;
            if (!id || !oid) {
                // The reader reports the missing attribute.
                AttributeReader r(child, "Subject");
                r.Required("id");
                r.Required("oid");
            }
            dir.items.emplace_back(std::string(id), std::string(child.text().get()),
                                   std::string(oid));
        } else if (NameIs(name, "dir")) {
            AttributeReader r(child, "Subject");
            std::string folderName(r.Required("na"));
            dir.dirs.emplace_back();
            dir.dirs.back().name = std::move(folderName);
            RestoreDir(child, dir.dirs.back(), depth + 1);
        }
    }
}

std::string Subject::GetItemsXml() const {
    std::string out;
    out.reserve(XmlSizeHint());
    for (const auto& dir : RootDirs) WriteDirXml(dir, out);
    return out;
}

std::string Subject::GetXml() const {
    std::string out;
    out.reserve(std::strlen(kHeader) + 64 + XmlSizeHint());
    out = kHeader;
    out.append("<msg tp='").append(std::to_string(GetTp())).append("' ");
    out.append("tm='").append(std::to_string(GetTm())).append("' >");
    for (const auto& dir : RootDirs) WriteDirXml(dir, out);
    out.append("</msg></content>");
    return out;  // the texts are UTF-8 already
}

std::vector<std::string> Subject::Titles() const {
    std::vector<std::string> titles;
    Extent extent;
    for (const auto& dir : RootDirs) Measure(dir, extent);
    titles.reserve(extent.subjects);
    for (const auto& dir : RootDirs) CollectTitles(dir, titles);
    return titles;
}

size_t Subject::XmlSizeHint() const {
    Extent extent;
    for (const auto& dir : RootDirs) Measure(dir, extent);
    // The markup around each subject and folder, and a little room for entities.
    return extent.bytes + extent.bytes / 8 + extent.subjects * 48 + extent.folders * 24;
}

void Subject::FillTitleList(TCRMManager& manager) const {
    manager.SubjectTitles = Titles();
}

void Subject::Process(TCRMManager& manager) {
    manager.SubjectXml = GetXml();
    manager.OnGetChatSubjectDown.Raise();
}

}  // namespace Kestrum::Velquin
