#include "knowledge/FolderLibrary.h"

#include <cstring>

#include "knowledge/LibraryXml.h"

namespace Kestrum::Velquin {

template <class Entry, bool kEmptyVersionIsUnknown>
void FolderLibrary<Entry, kEmptyVersionIsUnknown>::ContinueRestore(const DownElement& node) {
    const pugi::xml_node element = node.Node();
    ver.clear();
    ver = LibraryXml::Required(element, "ver");
    if (kEmptyVersionIsUnknown && ver.empty()) ver = "-1";
    RestoreDir(*AddRootFolder(), element, 0);
}

template <class Entry, bool kEmptyVersionIsUnknown>
void FolderLibrary<Entry, kEmptyVersionIsUnknown>::RestoreDir(DirItem& dir,
                                                              const pugi::xml_node& element,
                                                              int depth) {
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        const char* name = child.name();
        if (std::strcmp(name, Entry::kElement) == 0) {
            auto entry = std::make_unique<Entry>();
            entry->id = LibraryXml::Required(child, "id");
            entry->Title() = LibraryXml::Required(child, Entry::kTitleAttribute);
            entry->oid = LibraryXml::Required(child, "oid");
            entry->Content() = LibraryXml::ElementText(child);
            entry->owner = &dir.items;
            dir.items.push_back(std::move(entry));
        } else if (std::strcmp(name, "dir") == 0) {
            if (depth >= LibraryXml::kMaxDepth) continue;
            DirItem* sub = AddFolder(dir, LibraryXml::Required(child, "na"));
            RestoreDir(*sub, child, depth + 1);
        }
    }
}

template <class Entry, bool kEmptyVersionIsUnknown>
std::string FolderLibrary<Entry, kEmptyVersionIsUnknown>::GetXml() const {
    std::string out;
    out.reserve(256);
    out.append(LibraryXml::kHeader);
    out.append("<msg tp='");
    LibraryXml::AppendInt(out, GetTp());
    out.append("' tm='");
    LibraryXml::AppendInt(out, GetTm());
    out.append("' ver= '");
    LibraryXml::AppendAttr(out, ver);
    out.append("' >");
    for (const auto& root : roots) WriteDirXml(*root, out);
    out.append(LibraryXml::kFooter);
    return out;
}

template <class Entry, bool kEmptyVersionIsUnknown>
std::string FolderLibrary<Entry, kEmptyVersionIsUnknown>::GetItemsXml() const {
    std::string out;
    for (const auto& root : roots) WriteDirXml(*root, out);
    return out;
}

template <class Entry, bool kEmptyVersionIsUnknown>
void FolderLibrary<Entry, kEmptyVersionIsUnknown>::WriteDirXml(const DirItem& dir,
                                                               std::string& out) {
    const bool named = !dir.na.empty();
    if (named) {
        out.append("<dir na='");
        LibraryXml::AppendAttr(out, dir.na);
        out.append("' >");
    }
    for (const auto& entry : dir.items) {
        out.push_back('<');
        out.append(Entry::kElement);
        out.append(" id='");
        LibraryXml::AppendAttr(out, entry->id);
        out.append("' ");
        out.append(Entry::kTitleAttribute);
        out.append("='");
        LibraryXml::AppendAttr(out, entry->Title());
        out.append("' oid='");
        LibraryXml::AppendAttr(out, entry->oid);
        out.append("' >");
        LibraryXml::AppendText(out, entry->Content());
        out.append("</");
        out.append(Entry::kElement);
        out.push_back('>');
    }
    for (const auto& sub : dir.subDirs) WriteDirXml(*sub, out);
    if (named) out.append("</dir>");
}

template <class Entry, bool kEmptyVersionIsUnknown>
auto FolderLibrary<Entry, kEmptyVersionIsUnknown>::AddRootFolder() -> DirItem* {
    auto folder = std::make_unique<DirItem>();
    folder->owner = &roots;
    roots.push_back(std::move(folder));
    return roots.back().get();
}

template <class Entry, bool kEmptyVersionIsUnknown>
Entry* FolderLibrary<Entry, kEmptyVersionIsUnknown>::AddEntry(DirItem& folder) {
    auto entry = std::make_unique<Entry>();
    entry->owner = &folder.items;
    folder.items.push_back(std::move(entry));
    return folder.items.back().get();
}

template <class Entry, bool kEmptyVersionIsUnknown>
auto FolderLibrary<Entry, kEmptyVersionIsUnknown>::AddFolder(DirItem& parent, std::string name)
    -> DirItem* {
    auto folder = std::make_unique<DirItem>();
    folder->na = std::move(name);
    folder->owner = &parent.subDirs;
    parent.subDirs.push_back(std::move(folder));
    return parent.subDirs.back().get();
}

template class FolderLibrary<FaqEntry<0>, true>;
template class FolderLibrary<FaqEntry<1>, true>;
template class FolderLibrary<CannedUrlEntry, false>;

}  // namespace Kestrum::Velquin
