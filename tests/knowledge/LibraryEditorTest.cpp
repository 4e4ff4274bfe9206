/*
 * Tests FaqEditor and CannedUrlEditor, which edit a working copy of a library tree and compare it
 * with a baseline taken from a source library. The fixture restores kCompany into source_ before
 * each test, and each test or case builds a new editor over it. Edits go through NewFolder,
 * NewEntry, SetTitle, Delete and the Move methods, and results are checked through the XML of
 * Working() and through Changed(). Leave enforces the empty-name rule. SaveBackup hands the
 * working copy to a session slot and writes it to a file, Import replaces the working copy from a
 * file, and TakeBaseline makes the current state the new baseline.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "knowledge/LibraryEditor.h"
#include "support/TestSupport.h"

using namespace Kestrum::Velquin;
using Kestrum::Test::TempProgramFolder;

namespace {

// Three top folders under the unnamed root: A holds entries a1 and a2 and the chain A1 then A11, B
// holds entry b1, and C is empty. The tests address them as indices 0, 1 and 2 of
// roots[0]->subDirs.
const char* kCompany =
    "<c><msg tp='816' tm='4' ver='9'><dir na='A'><faq id='1' ft='a1' oid='o'>x</faq>"
    "<faq id='2' ft='a2' oid='o'>y</faq><dir na='A1'><dir na='A11'></dir></dir></dir>"
    "<dir na='B'><faq id='3' ft='b1' oid='o'>z</faq></dir><dir na='C'></dir></msg></c>";

class EditorTest : public ::testing::Test {
protected:
    // Restoring here gives every test its own unedited source, so edits made through one test's
    // editor never reach the next.
    void SetUp() override { source_.Restore(kCompany); }
    // Looks the folder up in the editor's working tree on each call, so it always reflects the
    // current order after moves; the reference is only valid while that folder stays in the tree.
    FaqEditor::Dir& Folder(FaqEditor& editor, size_t i) {
        return *editor.Working().roots[0]->subDirs[i];
    }
    FAQ source_;
};

}  // namespace

// With no source the working copy starts empty and unchanged. NewFolder(nullptr) first creates an
// unnamed root and puts the new folder under it, so the root writes no dir element of its own in
// GetItemsXml.
TEST(LibraryEditor, AnEmptyLibraryGetsAnUnnamedRootForItsFirstFolder) {
    FaqEditor editor(nullptr, EditorTexts::ForFaq("常用语"));
    EXPECT_FALSE(editor.Changed());
    FaqEditor::Dir* folder = editor.NewFolder(nullptr);
    ASSERT_EQ(editor.Working().roots.size(), 1u);
    EXPECT_EQ(editor.Working().roots[0]->na, "");
    FaqEditor::Entry* entry = editor.NewEntry(*editor.NewSubFolder(*folder));
    // Given a folder, NewFolder adds a sibling after it, while NewSubFolder adds a child; the
    // expected XML shows the second new folder at the top level, next to the first.
    editor.NewFolder(folder);
    EXPECT_EQ(editor.Working().GetItemsXml(),
              "<dir na='新建目录' ><dir na='新建目录' ><faq id='' ft='新建常用语标题' oid='' "
              ">新建常用语内容</faq></dir></dir><dir na='新建目录' ></dir>");
    EXPECT_TRUE(editor.Changed());
    // A new entry records the items list of the folder that holds it as its owner.
    EXPECT_EQ(entry->owner, &folder->subDirs[0]->items);

    CannedUrlEditor links(nullptr, EditorTexts::ForLinks());
    CannedUrlEditor::Entry* link = links.NewEntry(*links.NewFolder(nullptr));
    EXPECT_EQ(link->na, "新建常用链接标题");
    EXPECT_EQ(link->url, "http://");
}

// SetTitle accepts an empty name while editing. Leave is what refuses it: it returns the message
// once and writes the default name back, so leaving a second time passes. The message names the
// kind given to ForFaq.
TEST_F(EditorTest, EditsAndTheEmptyNameRuleOnLeaving) {
    FaqEditor editor(&source_, EditorTexts::ForFaq("知识库"));
    FaqEditor::Dir& a = Folder(editor, 0);
    FaqEditor::Entry& a1 = *a.items[0];
    // A selection is a folder and entry pair with exactly one side set.
    editor.SetTitle({&a, nullptr}, "");
    editor.SetTitle({nullptr, &a1}, "");
    editor.SetContent(a1, "new answer");
    EXPECT_EQ(editor.Leave({&a, nullptr}), "目录名不能为空！");
    EXPECT_EQ(editor.Leave({nullptr, &a1}), "知识库标题不能为空！");
    EXPECT_EQ(editor.Leave({nullptr, &a1}), std::nullopt);
    EXPECT_EQ(a.na, "新建目录");
    EXPECT_EQ(a1.ft, "新建知识库标题");
    // Refilling the title on Leave does not touch the content set before it.
    EXPECT_EQ(a1.content, "new answer");

    CannedUrlEditor links(nullptr, EditorTexts::ForLinks());
    CannedUrlEditor::Entry* link = links.NewEntry(*links.NewFolder(nullptr));
    links.SetTitle({nullptr, link}, "");
    EXPECT_EQ(links.Leave({nullptr, link}), "常用链接标题不能为空！");
}

// Changed compares the working tree with the baseline rather than counting edits, so adding an
// entry and a folder and then deleting both reports no change, and the XML is identical to the
// source.
TEST_F(EditorTest, AddingAndDeletingAgainRestoresTheBaseline) {
    FaqEditor editor(&source_, EditorTexts::ForFaq("常用语"));
    FaqEditor::Entry* entry = editor.NewEntry(Folder(editor, 1));
    FaqEditor::Dir* folder = editor.NewSubFolder(Folder(editor, 2));
    EXPECT_TRUE(editor.Changed());
    EXPECT_TRUE(editor.Delete({nullptr, entry}));
    EXPECT_TRUE(editor.Delete({folder, nullptr}));
    EXPECT_FALSE(editor.Changed());
    EXPECT_EQ(editor.Working().GetXml(), source_.GetXml());
    // Deleting folder A also removes its entries and its A1 and A11 sub-folders.
    EXPECT_TRUE(editor.Delete({&Folder(editor, 0), nullptr}));
    EXPECT_EQ(editor.Working().GetItemsXml(),
              "<dir na='B' ><faq id='3' ft='b1' oid='o' >z</faq></dir><dir na='C' ></dir>");
}

// Each case runs on a new editor over the same source. The expected text is built from the
// serialized forms a, b and c of the three folders, which have a space before each closing
// bracket.
TEST_F(EditorTest, EntryAndFolderMoves) {
    using Move = FaqEditor::FolderMove;
    struct Case {
        const char* name;
        std::function<bool(FaqEditor&)> op;
        std::string want;  // the item text afterwards
    };
    // Looks folders up in the editor passed to the case, so each case addresses its own editor's
    // tree.
    auto F = [](FaqEditor& e, size_t i) -> FaqEditor::Dir& {
        return *e.Working().roots[0]->subDirs[i];
    };
    const std::string a =
        "<dir na='A' ><faq id='1' ft='a1' oid='o' >x</faq><faq id='2' ft='a2' "
        "oid='o' >y</faq><dir na='A1' ><dir na='A11' ></dir></dir></dir>";
    const std::string b = "<dir na='B' ><faq id='3' ft='b1' oid='o' >z</faq></dir>";
    const std::string c = "<dir na='C' ></dir>";
    // For MoveFolder(moved, target, mode), ToTop and ToBottom place moved first or last among
    // target's siblings, and Before places it just before target. For example, moving C to the top
    // with B as target gives C, A, B. AsChild appends moved as target's last sub-folder.
    // MoveEntryBefore places an entry before the target entry, in the target's folder, and
    // MoveEntryInto appends the entry to the folder.
    const Case cases[] = {
        {"entry on an entry of another folder",
         [&](FaqEditor& e) { return e.MoveEntryBefore(*F(e, 0).items[1], *F(e, 1).items[0]); },
         "<dir na='A' ><faq id='1' ft='a1' oid='o' >x</faq><dir na='A1' ><dir na='A11' "
         "></dir></dir></dir><dir na='B' ><faq id='2' ft='a2' oid='o' >y</faq><faq id='3' "
         "ft='b1' oid='o' >z</faq></dir>" +
             c},
        {"entry before its successor",
         [&](FaqEditor& e) { return e.MoveEntryBefore(*F(e, 0).items[1], *F(e, 0).items[0]); },
         "<dir na='A' ><faq id='2' ft='a2' oid='o' >y</faq><faq id='1' ft='a1' oid='o' "
         ">x</faq><dir na='A1' ><dir na='A11' ></dir></dir></dir>" +
             b + c},
        {"entry on a folder",
         [&](FaqEditor& e) { return e.MoveEntryInto(*F(e, 1).items[0], F(e, 2)); },
         a + "<dir na='B' ></dir><dir na='C' ><faq id='3' ft='b1' oid='o' >z</faq></dir>"},
        {"folder to the top",
         [&](FaqEditor& e) { return e.MoveFolder(F(e, 2), F(e, 1), Move::ToTop); }, c + a + b},
        {"folder before",
         [&](FaqEditor& e) { return e.MoveFolder(F(e, 0), F(e, 2), Move::Before); }, b + a + c},
        {"folder to the bottom",
         [&](FaqEditor& e) { return e.MoveFolder(F(e, 0), F(e, 1), Move::ToBottom); }, b + c + a},
        {"folder as child",
         [&](FaqEditor& e) { return e.MoveFolder(F(e, 2), F(e, 1), Move::AsChild); },
         a + "<dir na='B' ><faq id='3' ft='b1' oid='o' >z</faq><dir na='C' ></dir></dir>"},
        {"folder on its descendant changes nothing",
         [&](FaqEditor& e) {
             // Tries moving A into its grandchild A11, to the top among A1's siblings (which sit
             // inside A), and before itself, and also an entry before itself. The tree must come
             // out unchanged. The || chain stops at the first call that returns true, and the
             // returned value itself is not checked.
             return e.MoveFolder(F(e, 0), *F(e, 0).subDirs[0]->subDirs[0], Move::AsChild) ||
                    e.MoveFolder(F(e, 0), *F(e, 0).subDirs[0], Move::ToTop) ||
                    e.MoveFolder(F(e, 0), F(e, 0), Move::Before) ||
                    e.MoveEntryBefore(*F(e, 0).items[0], *F(e, 0).items[0]);
         },
         a + b + c},
    };
    // After every case the owner pointers are also checked, because a move has to re-point the
    // moved object's owner at its new list.
    for (const Case& t : cases) {
        FaqEditor editor(&source_, EditorTexts::ForFaq("常用语"));
        t.op(editor);
        EXPECT_EQ(editor.Working().GetItemsXml(), t.want) << t.name;
        // Every object's owner list is the one that holds it.
        std::function<void(const FaqEditor::Dir&)> check = [&](const FaqEditor::Dir& d) {
            for (const auto& e : d.items) EXPECT_EQ(e->owner, &d.items) << t.name;
            for (const auto& s : d.subDirs) {
                EXPECT_EQ(s->owner, &d.subDirs) << t.name;
                check(*s);
            }
        };
        check(*editor.Working().roots[0]);
    }
}

// SaveBackup has three outcomes: NoLibrary when the session slot is empty, WriteFailed when the
// file cannot be created, and Saved. Only Saved replaces the session's library.
TEST_F(EditorTest, BackupSaveAndImport) {
    TempProgramFolder folder;
    FaqEditor editor(&source_, EditorTexts::ForFaq("常用语"));
    editor.NewEntry(Folder(editor, 2));
    const std::string edited = editor.Working().GetXml();
    using Save = FaqEditor::BackupSave;
    // Without a library in the session nothing is saved.
    std::unique_ptr<FAQ> session;
    // An empty session slot means no file is created at all.
    EXPECT_EQ(editor.SaveBackup(folder.File("backup.xml"), session), Save::NoLibrary);
    EXPECT_FALSE(std::filesystem::exists(folder.File("backup.xml")));
    // A file that cannot be written: its text says which, and the session keeps its library.
    session = std::make_unique<FAQ>();
    session->Restore(kCompany);
    const FAQ* before = session.get();
    std::string error;
    const std::string unwritable = folder.File("no/such/dir/backup.xml");
    // The error text quotes the path that failed, and the session still holds the same library
    // object.
    EXPECT_EQ(editor.SaveBackup(unwritable, session, &error), Save::WriteFailed);
    EXPECT_EQ(error, "Cannot create file \"" + unwritable + "\".");
    EXPECT_EQ(session.get(), before);
    // Saved: the session's library is now the working copy, and the file holds its document.
    ASSERT_EQ(editor.SaveBackup(folder.File("backup.xml"), session), Save::Saved);
    // After a Saved result, the session library and the file both hold the working copy's
    // document.
    EXPECT_EQ(session->GetXml(), edited);
    EXPECT_EQ(folder.Read("backup.xml"), edited);
    // Saving a backup does not move the baseline; only TakeBaseline does.
    EXPECT_TRUE(editor.Changed()) << "still changed until it is uploaded";

    // The broken file is cut off mid-tag. The partial file has an entry without oid, so the reader
    // throws. The links file is a tp 827 document whose url elements are not FAQ entries.
    folder.Write("broken.xml", "<content><msg tp='816'");
    folder.Write("partial.xml",
                 "<c><msg tp='816' tm='1' ver='1'><faq id='1' ft='t'>x</faq></msg></c>");
    folder.Write("links.xml",
                 "<c><msg tp='827' tm='1' ver=''><dir na='L'><url id='1' na='n' "
                 "oid='o'>http://x</url></dir></msg></c>");
    // Each failed Import reports a non-empty error and leaves the working copy as it was.
    for (const char* bad : {"broken.xml", "partial.xml", "missing.xml"}) {
        std::string error;
        EXPECT_FALSE(editor.Import(folder.File(bad), &error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
        EXPECT_EQ(editor.Working().GetXml(), edited) << bad;
    }

    FaqEditor fresh(&source_, EditorTexts::ForFaq("常用语"));
    // Import replaces the working copy but not the baseline, so the editor reports a change.
    ASSERT_TRUE(fresh.Import(folder.File("backup.xml")));
    EXPECT_EQ(fresh.Working().GetXml(), edited);
    EXPECT_TRUE(fresh.Changed());
    // Importing the links document succeeds, but its url element is skipped, so only folder L
    // remains.
    ASSERT_TRUE(fresh.Import(folder.File("links.xml")));
    EXPECT_EQ(fresh.Working().GetItemsXml(), "<dir na='L' ></dir>");
    // TakeBaseline makes the imported state the baseline, so Changed turns false.
    fresh.TakeBaseline();
    EXPECT_FALSE(fresh.Changed());
}
