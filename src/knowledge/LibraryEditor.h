#pragma once
#include <memory>
#include <optional>
#include <string>

#include "knowledge/CannedUrl.h"
#include "knowledge/FAQ.h"
#include "knowledge/PersonFAQ.h"

namespace Kestrum::Velquin {

// The default texts and warnings of one editor page.
struct EditorTexts {
    std::string newFolder;    // "新建目录"
    std::string newTitle;     // a new entry's title
    std::string newContent;   // a new entry's answer or address
    std::string emptyFolder;  // shown when a folder is left with an empty name
    std::string emptyTitle;   // shown when an entry is left with an empty title

    // The FAQ pages; `term` is "常用语" (or "知识库" in edition 2).
    static EditorTexts ForFaq(const std::string& term);
    // The canned-link page.
    static EditorTexts ForLinks();
};

// The editing model of one library in the FAQ and link manager: a private working copy of
// the library (never the session's object), its baseline text for change detection, and the
// editing commands. The dialog keeps pointers to the working copy's folders and entries in
// its tree nodes; a command that frees an object says so.
template <class Library>
class LibraryEditor {
public:
    using Dir = typename Library::DirItem;
    using Entry = typename Library::Item;

    // A node of the tree: a folder or an entry (never both).
    struct Node {
        Dir* folder = nullptr;
        Entry* entry = nullptr;
        bool Empty() const { return !folder && !entry; }
    };

    enum class FolderMove { ToTop, Before, ToBottom, AsChild };

    // A working copy of `source` (parsed from its document text; null: an empty library).
    LibraryEditor(const Library* source, EditorTexts texts);
    LibraryEditor(const LibraryEditor&) = delete;
    LibraryEditor& operator=(const LibraryEditor&) = delete;

    // Handing out the working copy for writing counts as a change to it.
    Library& Working() {
        working_->Touch();
        return *working_;
    }
    const Library& Working() const { return *working_; }
    const EditorTexts& Texts() const { return texts_; }

    // The working copy counts as changed while its document text differs from the baseline,
    // which is taken when the editor is made and again after a successful upload.
    bool Changed() const { return working_->GetXml() != baseline_; }
    const std::string& Baseline() const { return baseline_; }
    void TakeBaseline() { baseline_ = working_->GetXml(); }
    // After an upload: the document text that was sent becomes the baseline.
    void TakeBaseline(std::string sent) { baseline_ = std::move(sent); }

    // True when a folder below the root folders has an empty name: written as it is, its
    // `dir` element would be left out and its content would join the parent folder.
    bool HasUnnamedFolder() const;

    // New folder: with a folder selected it becomes that folder's next sibling (the last of
    // its list); with nothing selected a new unnamed root folder is made to hold it.
    Dir* NewFolder(Dir* selected);
    Dir* NewSubFolder(Dir& selected);
    Entry* NewEntry(Dir& selected);

    // The title memo: the folder's name or the entry's title.
    void SetTitle(Node node, std::string text);
    // The content memo of an entry: its answer or address.
    void SetContent(Entry& entry, std::string text);

    // The selection leaves `node`: an empty name is replaced by the default one and the
    // warning to show is returned; nothing when the name is not empty.
    std::optional<std::string> Leave(Node node);

    // Removes the node's object from its list and frees it with everything below it.
    bool Delete(Node node);

    // Drop of an entry on a folder: it becomes that folder's last entry.
    bool MoveEntryInto(Entry& entry, Dir& target);
    // Drop of an entry on an entry: it goes just before the target, in the target's folder.
    bool MoveEntryBefore(Entry& entry, Entry& target);
    // Moves a folder relative to another folder. Refused (false, nothing changes) for the
    // folder itself and for a target inside the folder's own subtree.
    bool MoveFolder(Dir& folder, Dir& target, FolderMove move);

    enum class BackupSave { Saved, NoLibrary, WriteFailed };
    // Saves a backup of the working copy. Only while the session holds a library with a
    // document: the session's library is replaced by a copy of the working copy (parsed from
    // its document text) and that copy's document text goes to `path` (a temporary file
    // beside it, then renamed over it). A file that cannot be written keeps its old content
    // and the session its library; `error` then says so. The baseline stays, so the library
    // still counts as changed until it is uploaded.
    BackupSave SaveBackup(const std::string& path, std::unique_ptr<Library>& session,
                          std::string* error = nullptr) const;
    // Reads a backup file into a new working copy, which replaces the old one only when the
    // file read without an error; the baseline stays, so an import counts as a change.
    bool Import(const std::string& path, std::string* error = nullptr);

    // True when `inner` is `outer` or lies in its subtree.
    static bool Contains(const Dir& outer, const Dir& inner);

private:
    std::unique_ptr<Library> working_;
    std::string baseline_;
    EditorTexts texts_;
};

using FaqEditor = LibraryEditor<FAQ>;
using PersonFaqEditor = LibraryEditor<PersonFAQ>;
using CannedUrlEditor = LibraryEditor<CannedUrl>;

extern template class LibraryEditor<FAQ>;
extern template class LibraryEditor<PersonFAQ>;
extern template class LibraryEditor<CannedUrl>;

}  // namespace Kestrum::Velquin
