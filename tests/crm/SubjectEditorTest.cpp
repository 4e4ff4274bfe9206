// The subject manager's edits on its copy of the subject tree: new folders and subjects,
// rename, delete, the moves of drag and drop and of the move menu, the names refused and
// the export file name.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "crm/Subject.h"
#include "crm/SubjectEditor.h"

namespace Kestrum::Velquin {
namespace {

using Ref = SubjectEditor::NodeRef;
using Move = SubjectEditor::DirMove;

// Top level: subject 其它, folders 售前 (价格, 发货; folder 子 with 深) and 售后 (退货).
constexpr const char* kTree =
    "<content><msg tp='836' tm='0'><subject id='13' oid='1'>其它</subject>"
    "<dir na='售前'><subject id='12' oid='1'>价格</subject><subject id='14' oid='1'>发货</subject>"
    "<dir na='子'><subject id='15' oid='1'>深</subject></dir></dir>"
    "<dir na='售后'><subject id='16' oid='1'>退货</subject></dir></msg></content>";

SubjectEditor Editor() {
    Subject s;
    s.Restore(kTree);
    return SubjectEditor(std::move(s));
}

// The tree as lines of paths, in the order it shows (a folder's subjects, then folders).
std::vector<std::string> Paths(const SubjectEditor& e) {
    std::vector<std::string> lines;
    std::function<void(const Subject::SubjectDirItem&, std::vector<int>)> walk =
        [&](const Subject::SubjectDirItem& dir, std::vector<int> path) {
            for (size_t i = 0; i < dir.items.size(); ++i)
                lines.push_back(e.Path(Ref{path, static_cast<int>(i)}));
            for (size_t i = 0; i < dir.dirs.size(); ++i) {
                auto sub = path;
                sub.push_back(static_cast<int>(i));
                lines.push_back(e.Path(Ref{sub, -1}) + "/");
                walk(dir.dirs[i], sub);
            }
        };
    const auto& roots = e.Model().RootDirs;
    for (size_t r = 0; r < roots.size(); ++r) walk(roots[r], {static_cast<int>(r)});
    return lines;
}

const Ref kOther{{0}, 0};
const Ref kPresale{{0, 0}, -1};
const Ref kPrice{{0, 0}, 0};
const Ref kShipping{{0, 0}, 1};
const Ref kChild{{0, 0, 0}, -1};
const Ref kDeep{{0, 0, 0}, 0};
const Ref kAftersale{{0, 1}, -1};

TEST(SubjectEditorTest, AddsFoldersAndSubjectsWhereTheSelectionSays) {
    SubjectEditor e = Editor();
    // Nothing selected or a top-level node: a new nameless root folder holds the folder.
    const Ref top = e.AddDirectory(std::nullopt);
    EXPECT_EQ(top, (Ref{{1, 0}, -1}));
    EXPECT_EQ(e.Model().RootDirs[1].name, "");
    EXPECT_EQ(e.AddDirectory(kOther), (Ref{{2, 0}, -1}));
    // A nested node: the new folder is its sibling.
    EXPECT_EQ(e.AddDirectory(kPrice), (Ref{{0, 0, 1}, -1}));
    EXPECT_EQ(e.Path(Ref{{0, 0, 1}, -1}), "售前/新建目录");
    // A sub-folder under a folder; under a subject it acts as a new folder beside it.
    EXPECT_EQ(e.AddSubDirectory(kChild), (Ref{{0, 0, 0, 0}, -1}));
    EXPECT_EQ(e.AddSubDirectory(kDeep), (Ref{{0, 0, 0, 1}, -1}));
    EXPECT_EQ(e.Path(Ref{{0, 0, 0, 1}, -1}), "售前/子/新建目录");
    // A subject goes to the selected folder or to the selected subject's folder.
    const Ref added = e.AddSubject(Ref{kShipping.dirs, -1});
    EXPECT_EQ(added, (Ref{{0, 0}, 2}));
    EXPECT_EQ(e.Model().RootDirs[0].dirs[0].items[2],
              (Subject::SubjectItem{"", "新建对话主题", ""}));
    EXPECT_EQ(e.AddSubject(Ref{kOther.dirs, -1}), (Ref{{0}, 1}));
    EXPECT_EQ(e.Path(Ref{{0}, 1}), "新建对话主题");
}

TEST(SubjectEditorTest, RenameAndDeleteChangeOnlyTheirNode) {
    SubjectEditor e = Editor();
    EXPECT_TRUE(e.Rename(kChild, "下级"));
    EXPECT_EQ(e.Path(kDeep), "售前/下级/深");
    EXPECT_TRUE(e.Delete(kShipping));
    EXPECT_TRUE(e.Delete(kAftersale));
    EXPECT_FALSE(e.Delete(Ref{{0, 5}, -1}));
    EXPECT_EQ(Paths(e), (std::vector<std::string>{"其它", "售前/", "售前/价格", "售前/下级/",
                                                  "售前/下级/深"}));
}

TEST(SubjectEditorTest, NamesThatWouldBreakPathsOrSubjectTextsAreRefused) {
    SubjectEditor e = Editor();
    for (const char* bad : {"a/b", "x#####y", "ya.,_,.~bz"}) {
        EXPECT_FALSE(SubjectEditor::NameProblem(bad).empty()) << bad;
        EXPECT_FALSE(e.Rename(kPrice, bad)) << bad;
    }
    EXPECT_EQ(e.Caption(kPrice), "价格");
    for (const char* good : {"", "价格#1", "a.b"}) EXPECT_EQ(SubjectEditor::NameProblem(good), "");
}

TEST(SubjectEditorTest, DraggedSubjectsGoIntoFoldersOrBeforeSubjects) {
    SubjectEditor e = Editor();
    // Onto a folder: its last subject.
    EXPECT_EQ(e.MoveSubjectInto(kOther, kAftersale), (Ref{{0, 1}, 1}));
    // Onto a subject of the same folder further down: right before it.
    const Ref price{{0, 0}, 0}, shipping{{0, 0}, 1};
    EXPECT_EQ(e.MoveSubjectBefore(price, shipping), (Ref{{0, 0}, 0}));
    // Onto a subject of another folder: before it, in that folder.
    EXPECT_EQ(e.MoveSubjectBefore(Ref{{0, 0, 0}, 0}, Ref{{0, 1}, 0}), (Ref{{0, 1}, 0}));
    EXPECT_EQ(Paths(e), (std::vector<std::string>{"售前/", "售前/价格", "售前/发货", "售前/子/",
                                                  "售后/", "售后/深", "售后/退货", "售后/其它"}));
    EXPECT_FALSE(e.MoveSubjectInto(kPresale, kAftersale));
}

TEST(SubjectEditorTest, MoveMenuPlacesFoldersAndRefusesTheirOwnSubtree) {
    struct Row {
        Ref dir;
        Ref target;
        Move how;
        std::vector<std::string> folders;  // the folder paths afterwards
    };
    const std::vector<Row> rows = {
        {kAftersale, kPresale, Move::Top, {"售后/", "售前/", "售前/子/"}},
        {kAftersale, kPresale, Move::Before, {"售后/", "售前/", "售前/子/"}},
        {kPresale, kAftersale, Move::Bottom, {"售后/", "售前/", "售前/子/"}},
        {kAftersale, kChild, Move::AsChild, {"售前/", "售前/子/", "售前/子/售后/"}},
        {kChild, kAftersale, Move::Before, {"售前/", "子/", "售后/"}},
        {kChild, kAftersale, Move::Top, {"子/", "售前/", "售后/"}},
        {kChild, kAftersale, Move::AsChild, {"售前/", "售后/", "售后/子/"}},
    };
    for (const Row& r : rows) {
        SubjectEditor e = Editor();
        EXPECT_TRUE(e.MoveDirectory(r.dir, r.target, r.how));
        std::vector<std::string> folders;
        for (const std::string& p : Paths(e))
            if (!p.empty() && p.back() == '/') folders.push_back(p);
        EXPECT_EQ(folders, r.folders) << e.Path(r.dir) << " -> " << static_cast<int>(r.how);
    }
    // Onto itself or its own descendant nothing changes.
    SubjectEditor e = Editor();
    const auto before = Paths(e);
    for (Move how : {Move::Top, Move::Before, Move::Bottom, Move::AsChild}) {
        EXPECT_FALSE(e.MoveDirectory(kPresale, kChild, how));
        EXPECT_FALSE(e.MoveDirectory(kPresale, kPresale, how));
    }
    EXPECT_EQ(Paths(e), before);
}

// Every node of the copy with its caption (all captions of the fixture differ).
std::vector<std::pair<Ref, std::string>> Nodes(const SubjectEditor& e) {
    std::vector<std::pair<Ref, std::string>> nodes;
    std::function<void(const Subject::SubjectDirItem&, std::vector<int>)> walk =
        [&](const Subject::SubjectDirItem& dir, std::vector<int> path) {
            for (size_t i = 0; i < dir.items.size(); ++i)
                nodes.emplace_back(Ref{path, static_cast<int>(i)}, dir.items[i].title);
            for (size_t i = 0; i < dir.dirs.size(); ++i) {
                auto sub = path;
                sub.push_back(static_cast<int>(i));
                nodes.emplace_back(Ref{sub, -1}, dir.dirs[i].name);
                walk(dir.dirs[i], sub);
            }
        };
    const auto& roots = e.Model().RootDirs;
    for (size_t r = 0; r < roots.size(); ++r) walk(roots[r], {static_cast<int>(r)});
    return nodes;
}

// A view that keeps its own order finds every node again after a move or a removal, in
// the same list or another one, under another root folder too.
TEST(SubjectEditorTest, NodesAreFoundAgainAfterMovesAndRemovals) {
    const Ref added{{1, 0}, -1};  // 新建目录, in a second root folder
    struct Row {
        const char* what;
        std::function<std::optional<Ref>(SubjectEditor&)> move;
        Ref from;
    };
    const std::vector<Row> rows = {
        {"subject into a folder",
         [&](SubjectEditor& e) { return e.MoveSubjectInto(kOther, kChild); }, kOther},
        {"subject before a subject",
         [&](SubjectEditor& e) {
             return e.MoveSubjectBefore(Ref{{0, 1}, 0}, kPrice);
         },
         Ref{{0, 1}, 0}},
        {"subject later in its folder",
         [&](SubjectEditor& e) { return e.MoveSubjectBefore(kPrice, kShipping); }, kPrice},
        {"subject into another root",
         [&](SubjectEditor& e) { return e.MoveSubjectInto(kShipping, added); }, kShipping},
        {"folder to the top",
         [&](SubjectEditor& e) { return e.MoveDirectory(kAftersale, kPresale, Move::Top); },
         kAftersale},
        {"folder with its subtree into another",
         [&](SubjectEditor& e) { return e.MoveDirectory(kPresale, kAftersale, Move::AsChild); },
         kPresale},
        {"folder out of its parent",
         [&](SubjectEditor& e) { return e.MoveDirectory(kChild, kPresale, Move::Before); }, kChild},
        {"folder into another root",
         [&](SubjectEditor& e) { return e.MoveDirectory(kPresale, added, Move::Before); },
         kPresale},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        SubjectEditor e = Editor();
        e.AddDirectory(std::nullopt);
        const auto before = Nodes(e);
        const auto to = r.move(e);
        ASSERT_TRUE(to);
        for (const auto& [ref, caption] : before)
            EXPECT_EQ(e.Caption(SubjectEditor::AfterMove(ref, r.from, *to)), caption) << caption;
    }
    for (const Ref& removed : {kPresale, kPrice, kChild, kOther}) {
        SubjectEditor e = Editor();
        e.AddDirectory(std::nullopt);
        const auto before = Nodes(e);
        const std::string gone = e.Path(removed);
        ASSERT_TRUE(e.Delete(removed));
        const auto left = Nodes(e);
        for (const auto& [ref, caption] : before) {
            // A node is named none exactly when it went with the removed one.
            const bool stays = std::any_of(
                left.begin(), left.end(), [&](const auto& node) { return node.second == caption; });
            const auto after = SubjectEditor::AfterRemoval(ref, removed);
            EXPECT_EQ(after.has_value(), stays) << gone << " " << caption;
            if (after) {
                EXPECT_EQ(e.Caption(*after), caption) << gone;
            }
        }
    }
}

TEST(SubjectEditorTest, ExportAppendsXmlOnlyWhenMissing) {
    EXPECT_EQ(SubjectEditor::ExportFileName("backup.xml"), "backup.xml");
    EXPECT_EQ(SubjectEditor::ExportFileName("backup.XML"), "backup.XML");
    EXPECT_EQ(SubjectEditor::ExportFileName("backup"), "backup.xml");
    EXPECT_EQ(SubjectEditor::ExportFileName("b.xml.bak"), "b.xml.bak.xml");
}

}  // namespace
}  // namespace Kestrum::Velquin
