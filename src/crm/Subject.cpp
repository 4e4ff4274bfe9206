/*
 * Reads the chat-subject message (836) into a tree of folders and subjects and writes that tree
 * back as XML for the manager. ContinueRestore adds one root folder per element. A list that
 * starts with "item" children becomes one flat folder named kFlatFolderName; anything else goes to
 * RestoreDir, which recurses into "dir" elements up to kMaxDepth. GetXml and GetItemsXml first
 * measure the escaped size with DirXmlSize and then write into one buffer with WriteDirXml, so the
 * two walks must agree byte for byte. Process stores the XML in the manager and raises
 * OnGetChatSubjectDown.
 */
#include "crm/Subject.h"

#include <array>
#include <cassert>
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

// The entity of a byte that the writer escapes: "<", ">" and "&" always, "'" and '"' in
// attributes; null for any other byte.
constexpr auto kEntities = [] {
    // Value-initialised, so every other byte maps to null. The table is indexed through unsigned
    // char, so bytes above 127 are in range.
    std::array<const char*, 256> table{};
    table['<'] = "&lt;";
    table['>'] = "&gt;";
    table['&'] = "&amp;";
    table['\''] = "&apos;";
    table['"'] = "&quot;";
    return table;
}();

inline const char* EntityOf(char c, bool attribute) {
    const char* entity = kEntities[static_cast<unsigned char>(c)];
    // Quotes are escaped only inside attributes; element text keeps them as they are.
    return entity && (attribute || (c != '\'' && c != '"')) ? entity : nullptr;
}

// The document's folders and subjects are measured first and then written into room made
// once: a few hundred small appends cost more than the two walks.
size_t EscapedSize(std::string_view text, bool attribute) {
    // Each entity adds its length minus the one byte it replaces; "a&b" measures 3 + 4 = 7, the
    // length of "a&amp;b".
    size_t size = text.size();
    for (char c : text)
        if (const char* entity = EntityOf(c, attribute)) size += std::strlen(entity) - 1;
    return size;
}

// Writes `text` with "<", ">", "&" (and, in an attribute, "'" and '"') as entities.
char* WriteEscaped(char* out, std::string_view text, bool attribute) {
    for (char c : text) {
        if (const char* entity = EntityOf(c, attribute)) {
            // The caller must have made room for the size EscapedSize measured.
            const size_t length = std::strlen(entity);
            std::memcpy(out, entity, length);
            out += length;
        } else {
            *out++ = c;
        }
    }
    return out;
}

template <size_t N>
char* WriteLiteral(char* out, const char (&text)[N]) {
    // N - 1 leaves out the literal's terminating NUL.
    std::memcpy(out, text, N - 1);
    return out + N - 1;
}

constexpr char kDirOpen[] = "<dir na='";
constexpr char kDirOpenEnd[] = "' >";
constexpr char kDirClose[] = "</dir>";
constexpr char kSubjectOpen[] = "<subject id='";
constexpr char kSubjectOid[] = "' ft='' oid='";
constexpr char kSubjectOpenEnd[] = "' >";
constexpr char kSubjectClose[] = "</subject>";

size_t DirXmlSize(const Subject::SubjectDirItem& dir) {
    size_t size = 0;
    // sizeof counts each literal's NUL, hence the minus 3 here and the minus 4 for a subject. An
    // unnamed folder writes no tags of its own, but its items and subfolders still count.
    if (!dir.name.empty())
        size += sizeof kDirOpen + sizeof kDirOpenEnd + sizeof kDirClose - 3 +
                EscapedSize(dir.name, true);
    for (const auto& item : dir.items)
        size += sizeof kSubjectOpen + sizeof kSubjectOid + sizeof kSubjectOpenEnd +
                sizeof kSubjectClose - 4 + EscapedSize(item.id, true) +
                EscapedSize(item.oid, true) + EscapedSize(item.title, false);
    for (const auto& sub : dir.dirs) size += DirXmlSize(sub);
    return size;
}

char* WriteDirXml(const Subject::SubjectDirItem& dir, char* out) {
    // Root folders have no name, so only their content is written, without a dir wrapper.
    const bool named = !dir.name.empty();
    if (named) {
        out = WriteLiteral(out, kDirOpen);
        out = WriteEscaped(out, dir.name, true);
        out = WriteLiteral(out, kDirOpenEnd);
    }
    for (const auto& item : dir.items) {
        out = WriteLiteral(out, kSubjectOpen);
        out = WriteEscaped(out, item.id, true);
        out = WriteLiteral(out, kSubjectOid);
        out = WriteEscaped(out, item.oid, true);
        out = WriteLiteral(out, kSubjectOpenEnd);
        out = WriteEscaped(out, item.title, false);
        out = WriteLiteral(out, kSubjectClose);
    }
    // Subfolders are always written after the folder's subjects, whatever their order in the
    // source.
    for (const auto& sub : dir.dirs) out = WriteDirXml(sub, out);
    if (named) out = WriteLiteral(out, kDirClose);
    return out;
}

// Appends the folders and subjects of `dirs` as the document writes them, with room for
// `more` bytes after them.
void AppendDirsXml(const std::vector<Subject::SubjectDirItem>& dirs, std::string& out,
                   size_t more) {
    size_t size = 0;
    for (const auto& dir : dirs) size += DirXmlSize(dir);
    const size_t start = out.size();
    // The reserve includes `more`, so the caller's trailer can be appended without another
    // allocation.
    out.reserve(start + size + more);
    // resize fixes the final length, and WriteDirXml fills those bytes in place.
    out.resize(start + size);
    char* end = out.data() + start;
    for (const auto& dir : dirs) end = WriteDirXml(dir, end);
    assert(end == out.data() + out.size() && "measured and written sizes differ");
}

// Depth first, with subjects before subfolders: the same order the XML is written in.
void CollectTitles(const Subject::SubjectDirItem& dir, std::vector<std::string>& titles) {
    for (const auto& item : dir.items) titles.push_back(item.title);
    for (const auto& sub : dir.dirs) CollectTitles(sub, titles);
}

size_t CountSubjects(const Subject::SubjectDirItem& dir) {
    size_t count = dir.items.size();
    for (const auto& sub : dir.dirs) count += CountSubjects(sub);
    return count;
}

// A pugixml name (NUL-terminated) against a literal, compared inline; it stops at the first
// difference, so it never reads past the name's end.
template <size_t N>
bool NameIs(const char* name, const char (&wanted)[N]) {
    // The NUL of `wanted` is compared too, so "subjects" does not match "subject": the mismatch
    // comes at wanted's NUL.
    for (size_t i = 0; i < N; ++i)
        if (name[i] != wanted[i]) return false;
    return true;
}

}  // namespace

void Subject::ContinueRestore(const DownElement& element) {
    MarkRead();
    // A root folder is added for every element, even one with no children.
    RootDirs.emplace_back();
    const pugi::xml_node node = element.Node();
    const pugi::xml_node first = node.first_child();
    if (!first) return;
    // The first child alone decides the flat form, and then every child is read as an item
    // whatever its name.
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
    // Depths 0 to kMaxDepth are read, and a deeper folder ends the whole restore with
    // DownParseError.
    if (depth > kMaxDepth) throw DownParseError("subject folders nested too deep");
    size_t subjects = 0;
    // Subjects are counted first so that the items vector grows only once.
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
                    // For example, with oid='a' id='1' oid='b' the oid is 'b'; with only oid='a'
                    // id='1' it is 'a'.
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
            dir.items.push_back(
                SubjectItem{std::string(id), std::string(child.text().get()), std::string(oid)});
        } else if (NameIs(name, "dir")) {
            AttributeReader r(child, "Subject");
            // The name is read before the folder is added, so a throwing Required leaves no
            // nameless folder behind.
            std::string folderName(r.Required("na"));
            dir.dirs.emplace_back();
            dir.dirs.back().name = std::move(folderName);
            // The recursion changes only the child's own vectors, so the reference to
            // dir.dirs.back() stays valid.
            RestoreDir(child, dir.dirs.back(), depth + 1);
        }
    }
}

std::string Subject::GetItemsXml() const {
    std::string out;
    // Only the folders and subjects are written, without the header or the msg element.
    AppendDirsXml(RootDirs, out, 0);
    return out;
}

std::string Subject::GetXml() const {
    std::string out;
    out = kHeader;
    out.append("<msg tp='").append(std::to_string(GetTp())).append("' ");
    out.append("tm='").append(std::to_string(GetTm())).append("' >");
    constexpr std::string_view kTrailer = "</msg></content>";
    // The trailer's size is reserved with the body, so its append at the end does not reallocate.
    AppendDirsXml(RootDirs, out, kTrailer.size());
    out.append(kTrailer);
    return out;  // the texts are UTF-8 already
}

std::vector<std::string> Subject::Titles() const {
    std::vector<std::string> titles;
    size_t count = 0;
    // Counted first so that the titles vector is allocated once.
    for (const auto& dir : RootDirs) count += CountSubjects(dir);
    titles.reserve(count);
    for (const auto& dir : RootDirs) CollectTitles(dir, titles);
    return titles;
}

void Subject::FillTitleList(TCRMManager& manager) const {
    manager.SubjectTitles = Titles();
}

void Subject::Process(TCRMManager& manager) {
    // The XML is stored before the event is raised, so handlers read the new SubjectXml.
    manager.SubjectXml = GetXml();
    manager.OnGetChatSubjectDown.Raise();
}

}  // namespace Kestrum::Velquin
