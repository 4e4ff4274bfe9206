#pragma once
#include <cstdint>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/down/LMDownMessage.h"

namespace Kestrum::Velquin {

namespace PlainLibrary {
class Reader;
}

// One folder of a folder-and-entry library: its entries, its sub-folders and its name.
// Every folder knows the list that holds it (its parent's sub-folder list, or the
// library's root list); moving a folder updates that list and `owner` together.
template <class Entry>
class LibraryFolder {
public:
    using Folders = std::vector<std::unique_ptr<LibraryFolder>>;
    using Entries = std::vector<std::unique_ptr<Entry>>;

    Folders* owner = nullptr;  // the list that holds this folder
    Entries items;             // the entries, in order
    Folders subDirs;           // the sub-folders, in order
    std::string na;            // the folder's name
};

// An entry of the company or the personal FAQ: a title and an answer. `Kind` only keeps
// the two libraries' entries apart as types.
template <int Kind>
class FaqEntry {
public:
    static constexpr const char* kElement = "faq";
    static constexpr const char* kTitleAttribute = "ft";

    std::vector<std::unique_ptr<FaqEntry>>* owner = nullptr;  // its folder's entry list
    std::string id;
    std::string ft;   // the title shown in trees and menus
    std::string oid;  // the owner's operator ID
    std::string content;

    std::string& Title() { return ft; }
    const std::string& Title() const { return ft; }
    std::string& Content() { return content; }
    const std::string& Content() const { return content; }
};

// A canned link: a title and an address.
class CannedUrlEntry {
public:
    static constexpr const char* kElement = "url";
    static constexpr const char* kTitleAttribute = "na";

    std::vector<std::unique_ptr<CannedUrlEntry>>* owner = nullptr;
    std::string id;
    std::string na;  // the link's title
    std::string oid;
    std::string url;

    std::string& Title() { return na; }
    const std::string& Title() const { return na; }
    std::string& Content() { return url; }
    const std::string& Content() const { return url; }
};

// An entry of a library with its title and content lower-cased (ASCII letters only), kept
// beside the library so that searching as the operator types folds nothing.
template <class Entry>
struct FoldedEntry {
    const Entry* entry = nullptr;
    std::string title;
    std::string content;
};

// The common shape of the company FAQ, the personal FAQ and the canned links: an ordered
// list of root folders and a version. After a parse the root list holds one folder with an
// empty name that stands for the message element itself; a folder with an empty name writes
// no element of its own, so its content stands directly in its parent.
//
// Reading: a missing attribute that the reader asks for throws DownParseError at that
// point; what was read before stays. Element names are compared exactly ("faq", "url",
// "dir"); other nodes are skipped. Folders deeper than LibraryXml::kMaxDepth are skipped.
template <class Entry, bool kEmptyVersionIsUnknown>
class FolderLibrary : public LMDownMessage {
public:
    using DirItem = LibraryFolder<Entry>;
    using Item = Entry;
    using Folders = typename DirItem::Folders;

    FolderLibrary(const FolderLibrary&) = delete;
    FolderLibrary& operator=(const FolderLibrary&) = delete;

    void ContinueRestore(const DownElement& node) override;
    // The whole cache document (header, `msg` with `tp`, `tm` and `ver`, the folders).
    std::string GetXml() const override;
    // The folders and entries of every root folder, without header, `msg` and `content`:
    // the upload text and the server message's size test.
    std::string GetItemsXml() const;

    // Appends a root folder with an empty name and returns it.
    DirItem* AddRootFolder();
    // Appends a new entry / sub-folder to `folder` and returns it.
    static Entry* AddEntry(DirItem& folder);
    static DirItem* AddFolder(DirItem& parent, std::string name);

    // Lower-cased copies of every entry's title and content: each folder's entries before its
    // sub-folders, depth first, root folders in order. Made on the first call after a change
    // and kept until the next one; each call also checks that the copies still follow the
    // same entries in the same order and makes them again when not. GUI thread only.
    const std::vector<FoldedEntry<Entry>>& Folded() const;
    // Records a change to the folders or entries, so that the folded copies are made again.
    // Loading and AddRootFolder call it; code that writes entry texts itself (the editors)
    // must call it as well.
    void Touch();

    Folders roots;    // the root folders, in order
    std::string ver;  // the version as the server gave it

protected:
    explicit FolderLibrary(int32_t tp) : LMDownMessage(tp) { Touch(); }
    // The document as the console writes it (LibraryXml::kHeader, the message element with
    // its folders and entries, LibraryXml::kFooter), read in one pass.
    bool RestorePlain(std::string_view text) override;

private:
    // Reads `ver` and the folders of a message element whose attributes are given, its
    // content from the reader, in one pass; false when they are outside the plain form.
    template <class Attributes>
    static bool ReadPlain(const Attributes& attributes, PlainLibrary::Reader& reader,
                          std::string& version, std::unique_ptr<DirItem>& root);
    // Takes what ReadPlain read, as ContinueRestore does: `ver`, then the root folder.
    void AddRead(std::string version, std::unique_ptr<DirItem> root);
    static void WriteDirXml(const DirItem& dir, std::string& out);
    static void RestoreDir(DirItem& dir, const pugi::xml_node& element, int depth);

    // Whether the folded copies still stand for the same entries in the same order.
    bool FoldedInStep() const;

    // Process-wide change numbers, so that no two states of any library share one.
    uint64_t revision_ = 0;
    mutable uint64_t foldedRevision_ = 0;  // 0: never folded
    mutable std::vector<FoldedEntry<Entry>> folded_;
};

extern template class FolderLibrary<FaqEntry<0>, true>;
extern template class FolderLibrary<FaqEntry<1>, true>;
extern template class FolderLibrary<CannedUrlEntry, false>;

}  // namespace Kestrum::Velquin
