/*
 * Edits a private working copy of a library. The constructor fills it from the source's cache XML,
 * and every editing method calls Touch first so the folded search copies follow the change. The
 * tree changes only through owner lists: Detach takes a node out of the list that holds it, and
 * InsertInto puts it into another and sets its owner, so after a move owner names the list that
 * really holds the node. SaveBackup writes the working copy through a temporary file and hands a
 * fresh copy to the session only once the rename succeeds. Import swaps the working copy for a
 * file's library.
 */
#include "knowledge/LibraryEditor.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "knowledge/LibraryCache.h"

namespace Kestrum::Velquin {
namespace {

// The position of `object` in `list`; list.size() when it is not there.
template <class T>
size_t IndexIn(const std::vector<std::unique_ptr<T>>& list, const T* object) {
    // Compares pointers one by one, so the cost is linear in the length of the list.
    auto it = std::find_if(list.begin(), list.end(),
                           [object](const auto& p) { return p.get() == object; });
    return static_cast<size_t>(it - list.begin());
}

// Takes `object` out of its owner list; null when it is not there.
template <class T>
std::unique_ptr<T> Detach(T* object) {
    // `owner` must be set, since it is dereferenced. An object not found in its list gives null
    // and leaves the list unchanged.
    auto& list = *object->owner;
    const size_t at = IndexIn(list, object);
    if (at == list.size()) return nullptr;
    std::unique_ptr<T> taken = std::move(list[at]);
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
    return taken;
}

// Puts `object` into `list` at `at` (clamped) and makes the list its owner.
template <class T>
T* InsertInto(std::vector<std::unique_ptr<T>>& list, size_t at, std::unique_ptr<T> object) {
    // The owner is set before the insert. The position is clamped so that anything past the end
    // appends: position 9 in a list of 3 becomes 3.
    object->owner = &list;
    at = std::min(at, list.size());
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), std::move(object));
    return list[at].get();
}

}  // namespace

// The FAQ texts are built around `term`, the name used for the entries, so one factory serves both
// FAQs.
EditorTexts EditorTexts::ForFaq(const std::string& term) {
    return {"新建目录", "新建" + term + "标题", "新建" + term + "内容", "目录名不能为空！",
            term + "标题不能为空！"};
}

EditorTexts EditorTexts::ForLinks() {
    return {"新建目录", "新建常用链接标题", "http://", "目录名不能为空！",
            "常用链接标题不能为空！"};
}

template <class Library>
LibraryEditor<Library>::LibraryEditor(const Library* source, EditorTexts texts)
    : working_(std::make_unique<Library>()), texts_(std::move(texts)) {
    // The round trip through XML gives the editor its own folders and entries, with owners
    // pointing into its own lists. A null source leaves the working copy empty.
    if (source) working_->Restore(source->GetXml());
    TakeBaseline();
}

template <class Library>
auto LibraryEditor<Library>::NewFolder(Dir* selected) -> Dir* {
    working_->Touch();  // the folded search copies are made again
    auto folder = std::make_unique<Dir>();
    folder->na = texts_.newFolder;
    // With a selection, the new folder goes at the end of the list that holds the selected folder,
    // that is, as its last sibling.
    if (selected) {
        auto& list = *selected->owner;
        return InsertInto(list, list.size(), std::move(folder));
    }
    // Without a selection, each call appends another root with an empty name and puts the folder
    // in that root's sub-folder list. An empty-named root writes no element, so the folder stands
    // at the library's top level.
    Dir* root = working_->AddRootFolder();
    return InsertInto(root->subDirs, root->subDirs.size(), std::move(folder));
}

template <class Library>
auto LibraryEditor<Library>::NewSubFolder(Dir& selected) -> Dir* {
    working_->Touch();  // the folded search copies are made again
    return Library::AddFolder(selected, texts_.newFolder);
}

template <class Library>
auto LibraryEditor<Library>::NewEntry(Dir& selected) -> Entry* {
    working_->Touch();  // the folded search copies are made again
    Entry* entry = Library::AddEntry(selected);
    entry->Title() = texts_.newTitle;
    entry->Content() = texts_.newContent;
    return entry;
}

template <class Library>
void LibraryEditor<Library>::SetTitle(Node node, std::string text) {
    working_->Touch();  // the folded search copies are made again
    // A folder is renamed in preference to an entry. When the node holds neither, only Touch
    // happens.
    if (node.folder)
        node.folder->na = std::move(text);
    else if (node.entry)
        node.entry->Title() = std::move(text);
}

template <class Library>
void LibraryEditor<Library>::SetContent(Entry& entry, std::string text) {
    working_->Touch();  // the folded search copies are made again
    entry.Content() = std::move(text);
}

template <class Library>
std::optional<std::string> LibraryEditor<Library>::Leave(Node node) {
    working_->Touch();  // the folded search copies are made again
    // Runs when editing of a node ends. An empty name is reset to its default and the matching
    // warning is returned for display. The folder is checked before the entry, and nullopt means
    // the name stands.
    if (node.folder && node.folder->na.empty()) {
        node.folder->na = texts_.newFolder;
        return texts_.emptyFolder;
    }
    if (node.entry && node.entry->Title().empty()) {
        node.entry->Title() = texts_.newTitle;
        return texts_.emptyTitle;
    }
    return std::nullopt;
}

template <class Library>
bool LibraryEditor<Library>::Delete(Node node) {
    working_->Touch();  // the folded search copies are made again
    // A folder is deleted in preference to an entry. The result is false when the node holds
    // neither, or when the object is not in its owner list.
    if (node.folder) return Detach(node.folder) != nullptr;
    if (node.entry) return Detach(node.entry) != nullptr;
    return false;
}

template <class Library>
bool LibraryEditor<Library>::MoveEntryInto(Entry& entry, Dir& target) {
    working_->Touch();  // the folded search copies are made again
    auto taken = Detach(&entry);
    if (!taken) return false;
    InsertInto(target.items, target.items.size(), std::move(taken));
    return true;
}

template <class Library>
bool LibraryEditor<Library>::MoveEntryBefore(Entry& entry, Entry& target) {
    working_->Touch();  // the folded search copies are made again
    // Moving an entry before itself is refused, since once detached it could not be found as the
    // target. The target's index is read after the removal, so a move within one list lands right:
    // in [A,B,C], moving A before C detaches to [B,C], finds C at 1 and gives [B,A,C].
    if (&entry == &target) return false;
    auto taken = Detach(&entry);
    if (!taken) return false;
    auto& list = *target.owner;
    InsertInto(list, IndexIn(list, &target), std::move(taken));
    return true;
}

template <class Library>
bool LibraryEditor<Library>::HasUnnamedFolder() const {
    // An explicit stack: libraries nest up to the readers' depth limit and beyond when
    // built by hand.
    std::vector<const Dir*> pending;
    // The search starts one level below the roots, because roots have empty names by design. An
    // empty name below them would write no element of its own.
    for (const auto& root : working_->roots)
        for (const auto& sub : root->subDirs) pending.push_back(sub.get());
    while (!pending.empty()) {
        const Dir* dir = pending.back();
        pending.pop_back();
        if (dir->na.empty()) return true;
        for (const auto& sub : dir->subDirs) pending.push_back(sub.get());
    }
    return false;
}

template <class Library>
bool LibraryEditor<Library>::Contains(const Dir& outer, const Dir& inner) {
    // True when `inner` is `outer` itself or any folder below it. The recursion goes as deep as
    // the nesting.
    if (&outer == &inner) return true;
    for (const auto& sub : outer.subDirs)
        if (Contains(*sub, inner)) return true;
    return false;
}

template <class Library>
bool LibraryEditor<Library>::MoveFolder(Dir& folder, Dir& target, FolderMove move) {
    working_->Touch();  // the folded search copies are made again
    // Refuses to move a folder into itself or into any folder below it, which would leave the
    // folder inside its own subtree.
    if (Contains(folder, target)) return false;
    auto taken = Detach(&folder);
    if (!taken) return false;
    auto& list = *target.owner;
    // ToTop, Before and ToBottom place the folder among the target's siblings, and only AsChild
    // puts it inside the target. Before reads the target's index after the removal, as
    // MoveEntryBefore does.
    switch (move) {
        case FolderMove::ToTop:
            InsertInto(list, 0, std::move(taken));
            break;
        case FolderMove::Before:
            InsertInto(list, IndexIn(list, &target), std::move(taken));
            break;
        case FolderMove::ToBottom:
            InsertInto(list, list.size(), std::move(taken));
            break;
        case FolderMove::AsChild:
            InsertInto(target.subDirs, target.subDirs.size(), std::move(taken));
            break;
    }
    return true;
}

template <class Library>
auto LibraryEditor<Library>::SaveBackup(const std::string& path, std::unique_ptr<Library>& session,
                                        std::string* error) const -> BackupSave {
    // Returns NoLibrary, writing nothing, when the session holds no library or its XML is empty.
    if (!session || session->GetXml().empty()) return BackupSave::NoLibrary;
    // Reparsing the working copy's XML gives the session a separate library. The copy's own XML is
    // what goes to disk, so the file and the session's library match.
    auto copy = std::make_unique<Library>();
    copy->Restore(working_->GetXml());
    const std::string text = copy->GetXml();
    // The temporary name is the path + ".tmp" + the process ID, the pattern that RemoveLeftovers
    // clears for ".cache" paths after a crash.
    const std::string temp = path + ".tmp" + std::to_string(::getpid());
    std::error_code ec;
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (out) out.write(text.data(), static_cast<std::streamsize>(text.size()));
        if (out) out.flush();
        // A failed open, write or flush removes the partial temporary file and leaves the target
        // file as it was.
        if (!out) {
            std::filesystem::remove(temp, ec);
            if (error) *error = "Cannot create file \"" + path + "\".";
            return BackupSave::WriteFailed;
        }
    }
    // On POSIX, rename replaces an existing file in one step, so a reader sees either the old or
    // the new file. The session's library is swapped only after success, so on any failure the
    // session keeps what it had.
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        if (error) *error = "Cannot create file \"" + path + "\".";
        return BackupSave::WriteFailed;
    }
    session = std::move(copy);
    return BackupSave::Saved;
}

template <class Library>
bool LibraryEditor<Library>::Import(const std::string& path, std::string* error) {
    // Loads with no stop signal, and Load puts the reason in `error`. The cast holds because Load
    // builds the object through CreateLibrary from Library::kType, which gives this very class for
    // FAQ, PersonFAQ and CannedUrl. On failure the working copy stays as it was.
    std::unique_ptr<LMDownMessage> imported = LibraryCache::Load(path, Library::kType, error);
    if (!imported) return false;
    working_.reset(static_cast<Library*>(imported.release()));
    return true;
}

// The three library classes the editor serves are instantiated here.
template class LibraryEditor<FAQ>;
template class LibraryEditor<PersonFAQ>;
template class LibraryEditor<CannedUrl>;

}  // namespace Kestrum::Velquin
