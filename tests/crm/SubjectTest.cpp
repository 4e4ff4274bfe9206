// The chat-subject model: its two document forms, its writer, its titles, the subject text
// of ticked subjects, and the subject list's cache file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "crm/CrmTestSupport.h"
#include "crm/ListChatSubject.h"
#include "crm/ListContactCategoryResult.h"
#include "crm/RecordMessages.h"
#include "crm/Subject.h"
#include "crm/SubjectCheckTree.h"
#include "protocol/down/DownMessageFactory.h"
#include "protocol/down/DownParseError.h"
#include "support/TestSupport.h"

namespace Kestrum::Velquin {
namespace {

using Dir = Subject::SubjectDirItem;
using Item = Subject::SubjectItem;
using Lines = std::vector<std::string>;

// A tree-form document with a nested folder, an escaped title and an <item> element, which the
// tree form skips.
constexpr const char* kSubjectTree =
    "<content><msg tp='836' tm='7'><dir na='售前'><subject id='12' ft='9' oid='1'>价格</subject>"
    "<dir na='子'><subject id='14' oid='1'>a&lt;b</subject></dir></dir>"
    "<subject id='13' oid='2'>其它</subject><item>skipped</item></msg></content>";

// The fixed prefix GetXml writes before the msg element.
constexpr const char* kHeader =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><!DOCTYPE content [<!ENTITY nbsp "
    "\"&#160;\">]> <content>";

// Restores into a fresh Subject. A broken document throws DownParseError out of here.
Subject Read(const std::string& text) {
    Subject s;
    s.Restore(text);
    return s;
}

TEST(SubjectTest, TreeFormIsReadWrittenAndFlattened) {
    const Subject s = Read(kSubjectTree);
    // Subjects outside any folder and top folders all go into one nameless root, with subjects
    // before folders. The ft value '9' is not kept: an item holds only ID, title and oid.
    const Dir expected{{{"13", "其它", "2"}},
                       {Dir{{{"12", "价格", "1"}}, {Dir{{{"14", "a<b", "1"}}, {}, "子"}}, "售前"}},
                       ""};
    ASSERT_EQ(s.RootDirs.size(), 1u);
    EXPECT_EQ(s.RootDirs[0], expected);
    // Titles are listed depth first, with a folder's subjects before its sub-folders, and entities
    // unescaped.
    EXPECT_EQ(s.Titles(), (Lines{"其它", "价格", "a<b"}));
    const std::string items =
        "<subject id='13' ft='' oid='2' >其它</subject><dir na='售前' ><subject id='12' ft='' "
        "oid='1' >价格</subject><dir na='子' ><subject id='14' ft='' oid='1' "
        ">a&lt;b</subject></dir></dir>";
    // The writer puts a space before each '>', writes ft empty, and escapes '<' again.
    EXPECT_EQ(s.GetItemsXml(), items);
    EXPECT_EQ(s.GetXml(),
              std::string(kHeader) + "<msg tp='836' tm='7' >" + items + "</msg></content>");
    // The written document reads back as the same tree.
    EXPECT_EQ(Read(s.GetXml()).RootDirs, s.RootDirs);
}

TEST(SubjectTest, FlatFormBecomesOneFolderAndEmptyMessageAnEmptyRoot) {
    const Subject flat =
        Read("<content><msg tp='836' tm='0'><item>价格</item><x>其它</x></msg></content>");
    // The flat form takes child elements of any tag name as subjects with empty ID and oid. It
    // puts them into one folder named 对话主题 under a nameless root.
    EXPECT_EQ(flat.RootDirs,
              (std::vector<Dir>{
                  Dir{{}, {Dir{{{"", "价格", ""}, {"", "其它", ""}}, {}, "对话主题"}}, ""}}));
    EXPECT_EQ(flat.GetItemsXml(),
              "<dir na='对话主题' ><subject id='' ft='' oid='' >价格</subject><subject id='' ft='' "
              "oid='' >其它</subject></dir>");

    const Subject empty = Read("<content><msg tp='836' tm='0'/></content>");
    // An empty msg still gives one empty root, and the writer keeps its tm value.
    EXPECT_EQ(empty.RootDirs, std::vector<Dir>{Dir{}});
    EXPECT_EQ(empty.GetXml(), std::string(kHeader) + "<msg tp='836' tm='0' ></msg></content>");
}

TEST(SubjectTest, WriterEscapesEveryValue) {
    Subject s;
    // Quotes in attributes become &apos; and &quot;, and <, > and & in text become entities. The
    // round trip restores the same tree.
    s.RootDirs = {Dir{{}, {Dir{{{"1'2", "<b>&", "o\"1"}}, {}, "it's"}}, ""}};
    EXPECT_EQ(s.GetItemsXml(),
              "<dir na='it&apos;s' ><subject id='1&apos;2' ft='' oid='o&quot;1' "
              ">&lt;b&gt;&amp;</subject></dir>");
    EXPECT_EQ(Read(s.GetXml()).RootDirs, s.RootDirs);
}

TEST(SubjectTest, BrokenDocumentsKeepWhatWasReadBefore) {
    struct Case {
        const char* name;
        std::string text;
        size_t subjects;  // titles read before the error
    };
    // 10000 nested folders put the subject far below the depth the reader accepts, so the reader
    // throws before it reads any title.
    std::string deep = "<content><msg tp='836' tm='0'>";
    for (int i = 0; i < 10000; ++i) deep += "<dir na='d'>";
    deep += "<subject id='1' oid='1'>x</subject>";
    for (int i = 0; i < 10000; ++i) deep += "</dir>";
    deep += "</msg></content>";
    const Case cases[] = {
        {"subject without oid",
         "<c><msg tp='836' tm='0'><subject id='1' oid='1'>a</subject><subject id='2'>b</subject>"
         "</msg></c>",
         1},
        {"flat form without tm", "<c><msg tp='836'><item>a</item></msg></c>", 0},
        {"folders nested too deep", deep, 0},
    };
    // Restore throws but keeps what it had read. In the first case the second subject lacks an
    // oid, so one title survives.
    for (const auto& c : cases) {
        Subject s;
        EXPECT_THROW(s.Restore(c.text), DownParseError) << c.name;
        EXPECT_EQ(s.Titles().size(), c.subjects) << c.name;
    }
}

TEST(SubjectTest, RepeatedAttributesPickTheFirstIdAndTheOidAfterIt) {
    // The first id wins, and the first oid after it is taken (o1, not o0). With no oid after the
    // id, as in the second subject, the one before it is used (o3).
    const Subject s = Read(
        "<c><msg tp='836' tm='0'><subject oid='o0' id='1' id='x' oid='o1' oid='o2'>a</subject>"
        "<subject oid='o3' ft='' id='2'>b</subject></msg></c>");
    ASSERT_EQ(s.RootDirs.size(), 1u);
    EXPECT_EQ(s.RootDirs[0].items, (std::vector<Item>{{"1", "a", "o1"}, {"2", "b", "o3"}}));
    // A missing id, or one written ID since names are case-sensitive, throws with this exact
    // message.
    for (const char* text : {"<c><msg tp='836' tm='0'><subject oid='1'>a</subject></msg></c>",
                             "<c><msg tp='836' tm='0'><subject ID='1' oid='1'/></msg></c>"}) {
        Subject broken;
        try {
            broken.Restore(text);
            ADD_FAILURE() << text;
        } catch (const DownParseError& e) {
            EXPECT_STREQ(e.what(), "Attribute 'id' not found") << text;
        }
    }
}

TEST(SubjectTest, PushedSubjectsAndCategoriesAreMadeByTheFactory) {
    // Registering twice must not fail. Both types are unregistered at the end, so the factory is
    // left as other tests expect it.
    RegisterRecordMessages();
    RegisterRecordMessages();
    auto subject = DownMessageFactory::Create(836);
    auto categories = DownMessageFactory::Create(837);
    EXPECT_NE(dynamic_cast<Subject*>(subject.get()), nullptr);
    EXPECT_NE(dynamic_cast<ListContactCategoryResult*>(categories.get()), nullptr);
    DownMessageFactory::Unregister(836);
    DownMessageFactory::Unregister(837);
}

TEST(SubjectCheckTreeTest, SubjectTextAndPathsOfTickedSubjects) {
    const SubjectCheckTree base(
        Read("<c><msg tp='836' tm='0'><dir na='P'><dir na='Q'><subject id='99' oid='1'>R</subject>"
             "</dir><subject id='12' oid='1'>Q</subject></dir><subject id='' oid=''>R</subject>"
             "</msg></c>"));
    // Nodes in tree order: R (top), P, P/Q (subject), P/Q (folder), P/Q/R.
    ASSERT_EQ(base.Nodes().size(), 5u);
    // The lookup returns the first node in tree order with that path, so "P/Q" finds the subject
    // at 2 before the folder at 3. A path not starting at a root gives -1.
    EXPECT_EQ(base.FindNodeByPath("P/Q"), 2);
    EXPECT_EQ(base.FindNodeByPath("P/Q/R"), 4);
    EXPECT_EQ(base.FindNodeByPath("Q"), -1);

    struct Case {
        const char* name;
        std::vector<int> ticked;
        std::string text;
        std::string paths;
    };
    // Each ticked subject writes ID##### then its path, or only the path when its ID is empty.
    // Entries follow tree order, not tick order, so {2, 0} puts R first. The text joins entries
    // with the separator, while the path list ends every path with it.
    const Case cases[] = {
        {"nothing ticked", {}, "", ""},
        {"a subject with an ID, then one without",
         {2, 0},
         "R"
         "a.,_,.~b"
         "12#####P/Q",
         "Ra.,_,.~bP/Qa.,_,.~b"},
        {"a ticked folder does not count", {1, 3, 4}, "99#####P/Q/R", "P/Q/Ra.,_,.~b"},
    };
    for (const auto& c : cases) {
        SubjectCheckTree tree = base;
        for (int i : c.ticked) tree.SetNodeChecked(i, true);
        EXPECT_EQ(tree.GetCheckedNodeDirTextAndID(), c.text) << c.name;
        EXPECT_EQ(tree.GetCheckedNodePaths(), c.paths) << c.name;
        // Ticking from the text gives the same subjects again.
        SubjectCheckTree again = base;
        // Ticking from the text must give back the same subjects, for every case.
        again.CheckedNodeByText(c.text);
        EXPECT_EQ(again.GetCheckedNodeDirTextAndID(), c.text) << c.name;
    }

    SubjectCheckTree tree = base;
    // The path decides the match, and the output takes the tree's ID, 99, instead of the given 1.
    tree.CheckedNodeByText("1#####P/Q/R");  // found by its path, whatever the ID now
    EXPECT_EQ(tree.GetCheckedNodeDirTextAndID(), "99#####P/Q/R");
    // CR LF separates entries here too. Each call replaces the earlier ticks, so node 4 is no
    // longer ticked.
    tree.CheckedNodeByText("R\r\nP/Q");
    EXPECT_EQ(tree.GetCheckedNodeDirTextAndID(), "Ra.,_,.~b12#####P/Q");
    // Empty text clears every tick.
    tree.CheckedNodeByText("");
    EXPECT_EQ(tree.GetCheckedNodeDirTextAndID(), "");
    tree.CheckedNodeByText("p/q");  // case counts
    EXPECT_EQ(tree.GetCheckedNodePaths(), "");
}

// Each test gets a temporary program folder for the Cache files and a fresh harness.
class SubjectCacheTest : public ::testing::Test {
protected:
    Kestrum::Test::TempProgramFolder folder;
    Velquin::CrmTest::Harness h;
};

TEST_F(SubjectCacheTest, AnsweredTreeIsCachedAndAFailedAnswerFallsBackToTheCache) {
    // The cache file is Cache/ plus the prefix plus subject.xml, for example
    // Cache/acme_1subject.xml.
    h.session.cachePrefix = "acme_1";
    ListChatSubject command;
    // A good answer is stored byte for byte and also parsed into titles and the rewritten tree.
    Velquin::CrmTest::ExecuteWith(command, kSubjectTree, h.manager);
    EXPECT_EQ(folder.Read("Cache/acme_1subject.xml"), kSubjectTree);
    EXPECT_EQ(h.manager.SubjectTitles, (Lines{"其它", "价格", "a<b"}));
    const std::string xml = h.manager.SubjectXml;
    EXPECT_EQ(xml, Read(kSubjectTree).GetXml());

    // "0", an empty answer and a tree with a subject lacking its oid each fall back to the cache.
    // The file is left unchanged and the titles and XML are restored. The event fires every time:
    // 1 + 3 = 4.
    for (const char* failed : {"0", "", "<c><msg tp='836' tm='0'><subject id='1'/></msg></c>"}) {
        h.manager.SubjectXml.clear();
        h.manager.SubjectTitles.clear();
        Velquin::CrmTest::ExecuteWith(command, failed, h.manager);
        EXPECT_EQ(folder.Read("Cache/acme_1subject.xml"), kSubjectTree) << failed;
        EXPECT_EQ(h.manager.SubjectXml, xml) << failed;
        EXPECT_EQ(h.manager.SubjectTitles.size(), 3u) << failed;
    }
    EXPECT_EQ(h.events.lines, Lines(4, "OnGetChatSubjectDown()"));
}

TEST_F(SubjectCacheTest, WithoutCacheOrWithABrokenOneTheTreeIsEmpty) {
    h.session.cachePrefix = "c2";
    ListChatSubject command;
    // With no cache the tree is empty. A broken cache also gives an empty tree, and it is neither
    // replaced nor removed.
    Velquin::CrmTest::ExecuteWith(command, "0", h.manager);
    EXPECT_EQ(h.manager.SubjectTitles, Lines{});
    folder.Write("Cache/c2subject.xml", "<content><msg tp='836'");
    Velquin::CrmTest::ExecuteWith(command, "0", h.manager);
    EXPECT_EQ(h.manager.SubjectTitles, Lines{});
    EXPECT_EQ(folder.Read("Cache/c2subject.xml"), "<content><msg tp='836'");
    EXPECT_EQ(h.events.lines, Lines(2, "OnGetChatSubjectDown()"));
}

TEST_F(SubjectCacheTest, APrefixThatLeavesTheCacheFolderIsRefused) {
    // A prefix with .. or a backslash gives an empty path. Nothing is written outside the folder,
    // yet the answer is still parsed into three titles.
    EXPECT_EQ(ListChatSubject::CachePath("../x"), "");
    EXPECT_EQ(ListChatSubject::CachePath("a\\b"), "");
    h.session.cachePrefix = "../../escape";
    ListChatSubject command;
    Velquin::CrmTest::ExecuteWith(command, kSubjectTree, h.manager);
    EXPECT_FALSE(std::filesystem::exists(folder.Path() + "../escapesubject.xml"));
    EXPECT_EQ(h.manager.SubjectTitles.size(), 3u);
}

// A cache write that fails says which cache and why, never naming its temporary file, and
// keeps the old cache: the folder is a file, a folder stands where the temporary file goes,
// the disk is full (the temporary file's name leads to /dev/full).
TEST_F(SubjectCacheTest, AFailedWriteNamesTheCacheAndTheReason) {
    // The temporary name is the target path plus .tmp and the process ID. Building it here lets
    // the test place a directory and a symlink at that name in advance.
    const std::string temp = ".tmp" + std::to_string(::getpid());
    folder.Write("plain", "a file");
    folder.Write("old.xml", "old");
    folder.Write("full.xml", "old");
    std::filesystem::create_directory(folder.File("old.xml" + temp));
    std::filesystem::create_symlink("/dev/full", folder.File("full.xml" + temp));
    const struct {
        std::string path;
        std::string reason;
    } cases[] = {
        {folder.File("plain/subject.xml"), "Not a directory"},
        {folder.File("old.xml"), "Is a directory"},
        {folder.File("full.xml"), "No space left on device"},
    };
    for (const auto& c : cases) {
        try {
            ListChatSubject::WriteCache(c.path, kSubjectTree);
            ADD_FAILURE() << c.path << ": written";
        } catch (const std::runtime_error& e) {
            // The message names the target path, not the temporary one. It adds the system error
            // text and ends with a period.
            EXPECT_EQ(std::string(e.what()),
                      "Cannot write file \"" + c.path + "\": " + c.reason + ".");
        }
    }
    EXPECT_EQ(folder.Read("old.xml"), "old");
    EXPECT_EQ(folder.Read("full.xml"), "old");
    // After the failed write the temporary entry is removed, so the symlink placed at that name is
    // gone.
    EXPECT_FALSE(std::filesystem::is_symlink(folder.File("full.xml" + temp)))
        << "the temporary file stays";
}

}  // namespace
}  // namespace Kestrum::Velquin
