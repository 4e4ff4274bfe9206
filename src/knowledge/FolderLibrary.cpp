/*
 * Implements the folder libraries (two FAQ entry types and canned URLs). Each holds a list of root
 * folders with entries and subfolders. They are read through a plain-form fast path or a pugixml
 * element, written back as msg, dir and entry XML, and folded into a cached flat list of
 * lower-cased titles and contents for searching. AddRead, AddRootFolder and the element read call
 * Touch, which stamps a process-wide rising revision. Folded rebuilds when that stamp moved or
 * when FoldedInStep finds the entries no longer line up. Both read paths append a root folder and
 * set ver from the latest read.
 */
#include "knowledge/FolderLibrary.h"

#include <atomic>
#include <cstring>

#include "knowledge/KeywordMatch.h"
#include "knowledge/LibraryXml.h"
#include "knowledge/PlainLibraryReader.h"

namespace Kestrum::Velquin {
namespace {

// Shared by every library, so each Touch anywhere gets a distinct value; only that uniqueness is
// used, so relaxed ordering is enough.
std::atomic<uint64_t> lastRevision{0};

template <class Dir, class Entry>
void FoldDir(const Dir& dir, std::vector<FoldedEntry<Entry>>& out) {
    // Pre-order: a folder's entries first, then each subfolder in turn, the order FoldedInStep
    // checks against.
    for (const auto& entry : dir.items) {
        FoldedEntry<Entry>& f = out.emplace_back();
        f.entry = entry.get();
        AsciiLowerInto(entry->Title(), f.title);
        AsciiLowerInto(entry->Content(), f.content);
    }
    for (const auto& sub : dir.subDirs) FoldDir(*sub, out);
}

}  // namespace

template <class Entry, bool kEmptyVersionIsUnknown>
void FolderLibrary<Entry, kEmptyVersionIsUnknown>::Touch() {
    // fetch_add returns the earlier value, so the first Touch in the process gives 1 and the next
    // gives 2, whichever library makes it.
    revision_ = lastRevision.fetch_add(1, std::memory_order_relaxed) + 1;
}

template <class Entry, bool kEmptyVersionIsUnknown>
auto FolderLibrary<Entry, kEmptyVersionIsUnknown>::Folded() const
    -> const std::vector<FoldedEntry<Entry>>& {
    // Rebuilds after a Touch, and also when entries changed without one, for instance through
    // AddEntry, which does not Touch.
    if (foldedRevision_ != revision_ || !FoldedInStep()) {
        folded_.clear();
        for (const auto& root : roots) FoldDir(*root, folded_);
        foldedRevision_ = revision_;
    }
    return folded_;
}

template <class Entry, bool kEmptyVersionIsUnknown>
bool FolderLibrary<Entry, kEmptyVersionIsUnknown>::FoldedInStep() const {
    // A change made without Touch that adds, removes or moves an entry shows here, so that
    // no copy outlives its entry or stands in another's place. Only the folders' entry lists
    // are read: the entries themselves lie scattered in memory.
    size_t i = 0;
    std::vector<const DirItem*> pending;
    // Roots and subfolders are pushed in reverse so the stack pops them in list order, reproducing
    // FoldDir's order without recursion.
    for (auto root = roots.rbegin(); root != roots.rend(); ++root) pending.push_back(root->get());
    while (!pending.empty()) {
        const DirItem* dir = pending.back();
        pending.pop_back();
        for (const auto& entry : dir->items) {
            // The tree holds more entries than the cache.
            if (i == folded_.size()) return false;
            const FoldedEntry<Entry>& f = folded_[i++];
            if (f.entry != entry.get()) return false;
        }
        for (auto sub = dir->subDirs.rbegin(); sub != dir->subDirs.rend(); ++sub)
            pending.push_back(sub->get());
    }
    // If the tree holds fewer entries than the cache, i stops short of its size.
    return i == folded_.size();
}

template <class Entry, bool kEmptyVersionIsUnknown>
template <class Attributes>
bool FolderLibrary<Entry, kEmptyVersionIsUnknown>::ReadPlain(const Attributes& attributes,
                                                             PlainLibrary::Reader& reader,
                                                             std::string& version,
                                                             std::unique_ptr<DirItem>& root) {
    if (!attributes("ver", version)) return false;  // the tree walk reports it
    root = std::make_unique<DirItem>();
    return PlainLibrary::ReadFolders(reader, *root);
}

template <class Entry, bool kEmptyVersionIsUnknown>
void FolderLibrary<Entry, kEmptyVersionIsUnknown>::AddRead(std::string version,
                                                           std::unique_ptr<DirItem> root) {
    Touch();
    ver = std::move(version);
    // A FAQ read with ver='' stores "-1"; the canned URL library, instantiated with false, keeps
    // the empty string.
    if (kEmptyVersionIsUnknown && ver.empty()) ver = "-1";
    // owner points at the vector that holds the folder, the same link AddRootFolder sets.
    root->owner = &roots;
    roots.push_back(std::move(root));
}

template <class Entry, bool kEmptyVersionIsUnknown>
bool FolderLibrary<Entry, kEmptyVersionIsUnknown>::RestorePlain(std::string_view text) {
    // Only text that starts with the exact header takes the plain path; anything else returns
    // false and changes nothing.
    if (!text.starts_with(LibraryXml::kHeader)) return false;
    PlainLibrary::Reader reader(text.data() + LibraryXml::kHeader.size(),
                                text.data() + text.size(), true);
    reader.SkipSpace();
    constexpr int kCapacity = 8;
    PlainLibrary::RawAttribute attributes[kCapacity];
    std::string_view name;
    int count = 0;
    bool selfClosing = false;
    // The first tag must be a msg start tag that is not self-closing; a closing tag or any other
    // name rejects the text.
    if (reader.Peek(0) != '<' || reader.Peek(1) == '/' ||
        !reader.StartTag(name, attributes, kCapacity, count, selfClosing) || name != "msg" ||
        selfClosing)
        return false;
    const auto attribute = [&](std::string_view n, std::string& out) {
        return PlainLibrary::Attribute(reader, attributes, count, n, out);
    };
    // Read aside: nothing changes unless the whole document is in the plain form.
    std::string version;
    std::unique_ptr<DirItem> root;
    if (!ReadPlain(attribute, reader, version, root) || !reader.EndTag("msg")) return false;
    reader.SkipSpace();
    // In the plain form, msg closes inside a content element with only blanks around it, and
    // nothing may follow.
    if (!reader.EndTag("content")) return false;
    reader.SkipSpace();
    if (!reader.AtEnd()) return false;
    std::string tp, tm;
    // tp and tm are read only after the whole text has been accepted.
    attribute("tp", tp);
    attribute("tm", tm);
    ReadTypeAndTime(tp, tm);
    AddRead(std::move(version), std::move(root));
    return true;
}

template <class Entry, bool kEmptyVersionIsUnknown>
void FolderLibrary<Entry, kEmptyVersionIsUnknown>::ContinueRestore(const DownElement& node) {
    // An element of the batch reader: its content in one pass when it is in the plain form.
    if (const FlatElement* flat = node.Flat()) {
        const auto attribute = [&](std::string_view n, std::string& out) {
            // Linear scan in which the first attribute with the name wins, so a repeated name
            // gives its first value.
            for (const FlatAttribute& a : node.FlatAttributes()) {
                if (a.name == n) {
                    out.assign(a.value);
                    return true;
                }
            }
            return false;
        };
        const std::string_view content = flat->content;
        PlainLibrary::Reader reader(content.data(), content.data() + content.size(), false);
        std::string version;
        std::unique_ptr<DirItem> root;
        // If the plain read fails, root and version are locals and are dropped, nothing has been
        // added, and control falls through to the element read below.
        if (ReadPlain(attribute, reader, version, root) && reader.AtEnd()) {
            AddRead(std::move(version), std::move(root));
            return;
        }
    }
    const pugi::xml_node element = node.Node();
    Touch();
    ver.clear();
    ver = LibraryXml::Required(element, "ver");
    if (kEmptyVersionIsUnknown && ver.empty()) ver = "-1";
    // The new root folder has no name, so WriteDirXml writes its content without a dir wrapper.
    RestoreDir(*AddRootFolder(), element, 0);
}

template <class Entry, bool kEmptyVersionIsUnknown>
void FolderLibrary<Entry, kEmptyVersionIsUnknown>::RestoreDir(DirItem& dir,
                                                              const pugi::xml_node& element,
                                                              int depth) {
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        LibraryXml::CheckStop();
        const char* name = child.name();
        if (std::strcmp(name, Entry::kElement) == 0) {
            auto entry = std::make_unique<Entry>();
            entry->id = LibraryXml::Required(child, "id");
            entry->Title() = LibraryXml::Required(child, Entry::kTitleAttribute);
            entry->oid = LibraryXml::Required(child, "oid");
            // The element's text becomes the content, while the title's attribute name comes from
            // Entry, so each library reads its own attribute.
            entry->Content() = LibraryXml::ElementText(child);
            entry->owner = &dir.items;
            dir.items.push_back(std::move(entry));
        } else if (std::strcmp(name, "dir") == 0) {
            // Same depth bound as in the favourites, so deeper folders are dropped with their
            // whole content.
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
    // An unnamed folder, such as a root folder, is written without a wrapper, so its entries and
    // subfolders land directly in the parent. Reading that back puts them all into one new root.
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
        // The content goes in as element text, which ElementText reads back on restore.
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
    // Touching here marks the fold stale. AddEntry below does not Touch, and FoldedInStep catches
    // that change; AddFolder adds no entries, so the fold is unaffected.
    Touch();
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

// Because the member definitions live in this file, only these three instantiations exist, and any
// other Entry type would fail to link.
template class FolderLibrary<FaqEntry<0>, true>;
template class FolderLibrary<FaqEntry<1>, true>;
template class FolderLibrary<CannedUrlEntry, false>;

}  // namespace Kestrum::Velquin
