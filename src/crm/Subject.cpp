#include "crm/Subject.h"

#include <cstring>

#include "crm/TCRMManager.h"
#include "protocol/down/AttributeReader.h"
#include "protocol/down/DownParseError.h"
#include <string_view>

namespace Kestrum::Velquin {
namespace {

constexpr const char* kHeader =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><!DOCTYPE content [<!ENTITY nbsp "
    "\"&#160;\">]> <content>";

// Appends `text` with "<", ">", "&" (and, in an attribute, "'" and '"') as entities.
void AppendEscaped(std::string& out, std::string_view text, bool attribute) {
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char* entity = nullptr;
        switch (text[i]) {
            case '<': entity = "&lt;"; break;
            case '>': entity = "&gt;"; break;
            case '&': entity = "&amp;"; break;
            case '\'': entity = attribute ? "&apos;" : nullptr; break;
            case '"': entity = attribute ? "&quot;" : nullptr; break;
            default: break;
        }
        if (!entity) continue;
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
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (std::strcmp(child.name(), "subject") == 0) {
            AttributeReader r(child, "Subject");
            SubjectItem item;
            item.id = r.Required("id");
            item.oid = r.Required("oid");
            item.title = child.text().get();
            dir.items.push_back(std::move(item));
        } else if (std::strcmp(child.name(), "dir") == 0) {
            AttributeReader r(child, "Subject");
            std::string name(r.Required("na"));
            dir.dirs.emplace_back();
            dir.dirs.back().name = std::move(name);
            RestoreDir(child, dir.dirs.back(), depth + 1);
        }
    }
}

std::string Subject::GetItemsXml() const {
    std::string out;
    for (const auto& dir : RootDirs) WriteDirXml(dir, out);
    return out;
}

std::string Subject::GetXml() const {
    std::string out;
    out.reserve(4096);
    out = kHeader;
    out.append("<msg tp='").append(std::to_string(GetTp())).append("' ");
    out.append("tm='").append(std::to_string(GetTm())).append("' >");
    for (const auto& dir : RootDirs) WriteDirXml(dir, out);
    out.append("</msg></content>");
    return out;  // the texts are UTF-8 already
}

std::vector<std::string> Subject::Titles() const {
    std::vector<std::string> titles;
    for (const auto& dir : RootDirs) CollectTitles(dir, titles);
    return titles;
}

void Subject::FillTitleList(TCRMManager& manager) const {
    manager.SubjectTitles = Titles();
}

void Subject::Process(TCRMManager& manager) {
    manager.SubjectXml = GetXml();
    manager.OnGetChatSubjectDown.Raise();
}

}  // namespace Kestrum::Velquin
