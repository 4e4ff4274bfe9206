// The Qt-free logic of the library windows: the favourites' working copy, the upload
// round of the FAQ and link manager, the shared-file checks and the reading of another
// operator's personal FAQ.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "knowledge/FAQ.h"
#include "knowledge/FUF.h"
#include "knowledge/FavorEditor.h"
#include "knowledge/LibraryCache.h"
#include "knowledge/LibraryEditor.h"
#include "knowledge/LibraryUpload.h"
#include "knowledge/OperatorFaqBrowse.h"
#include "knowledge/PersonFAQ.h"
#include "knowledge/SharedFileRules.h"
#include "sim/SimChatServer.h"
#include "sim/SimFiles.h"
#include "sim/SimLibraries.h"
#include "support/TestSupport.h"
#include "support/WaitLimit.h"

using namespace Kestrum;
using namespace Kestrum::Velquin;

namespace {

// Root order is A, the favourite "top", then B; inside A the order is a1, then A1. The tests
// address the nodes by these indices.
const char* kFavourites =
    "<c><msg tp='834' tm='1'><dir na='A'><favor id='1' na='a1' url='http://a/1' oid='o'/>"
    "<dir na='A1'><favor id='2' na='a11' url='http://a/11' oid='o'/></dir></dir>"
    "<favor id='3' na='top' url='http://t' oid='o'/><dir na='B'></dir></msg></c>";

// Returns a non-owning pointer to the i-th child; the node keeps ownership.
Util::Node* Child(Util::Node* node, size_t i) {
    return node->GetChildren().at(i).get();
}

}  // namespace

// The editor works on its own copy of the session's favourites. The root is named "收藏夹".
TEST(FavorEditor, TheAddedFavouriteIsOneNodeAcrossRetries) {
    Favor session;
    session.Restore(kFavourites);
    FavorEditor editor(&session);
    EXPECT_EQ(editor.Root()->GetName(), "收藏夹");
    Util::Node* a = Child(editor.Root(), 0);
    // The first AddFavorite appends to A and returns the new node.
    Util::Node* added = editor.AddFavorite(a, "新建收藏", "http://x");
    // The upload failed; the operator corrects the name, picks another folder, OK again.
    Util::Node* again = editor.AddFavorite(Child(editor.Root(), 2), "x & 'y'", "http://x/?a=1&b");
    EXPECT_EQ(added, again);
    EXPECT_EQ(editor.ItemsXml(),
              "<dir na='A' ><favor id='1' na='a1' url='http://a/1' oid='o' ></favor>"
              "<dir na='A1' ><favor id='2' na='a11' url='http://a/11' oid='o' ></favor></dir>"
              "</dir><favor id='3' na='top' url='http://t' oid='o' ></favor>"
              "<dir na='B' ><favor id='' na='x &amp; &apos;y&apos;' "
              "url='http://x/?a=1&amp;b' oid='' ></favor></dir>");
    // The session's favourites are not touched.
    EXPECT_EQ(session.GetItemsXml().find("x &amp;"), std::string::npos);
    // With the root selected the favourite stands at the top level.
    FavorEditor fresh(nullptr);
    // An editor without a session starts with an empty root, and a favourite added at the root is
    // written at the top level.
    fresh.AddFavorite(fresh.Root(), "n", "http://n");
    EXPECT_EQ(fresh.ItemsXml(), "<favor id='' na='n' url='http://n' oid='' ></favor>");
}

// MoveInto answers IntoItself for a target that is the node itself or one of its descendants. It
// answers Refused when the target is a favourite or when the node is the root. Either answer
// leaves the tree unchanged.
TEST(FavorEditor, OrganiseMovesRefusesIntoItselfAndReordersSiblings) {
    Favor session;
    session.Restore(kFavourites);
    FavorEditor editor(&session);
    Util::Node* root = editor.Root();
    Util::Node* a = Child(root, 0);
    Util::Node* a1 = Child(a, 1);
    Util::Node* top = Child(root, 1);
    Util::Node* b = Child(root, 2);

    struct Row {
        Util::Node* node;
        Util::Node* target;
        FavorEditor::Move expected;
    };
    const std::vector<Row> rows = {
        {a, a, FavorEditor::Move::IntoItself},
        {a, a1, FavorEditor::Move::IntoItself},  // into its own sub-folder
        {a, top, FavorEditor::Move::Refused},    // a favourite is no folder
        {root, b, FavorEditor::Move::Refused},   // the root stays
    };
    const std::string before = editor.ItemsXml();
    for (const Row& row : rows) EXPECT_EQ(editor.MoveInto(row.node, row.target), row.expected);
    EXPECT_EQ(editor.ItemsXml(), before) << "a refused move changes nothing";

    // Moving A1 into B and then into the root appends it last, giving the root order A, top, B,
    // A1.
    EXPECT_EQ(editor.MoveInto(a1, b), FavorEditor::Move::Done);
    EXPECT_EQ(editor.MoveInto(a1, root), FavorEditor::Move::Done);
    EXPECT_EQ(root->GetChildren().back().get(), a1);

    // Reorder among siblings only; a drop on itself changes nothing.
    EXPECT_TRUE(editor.Reorder(b, a));
    EXPECT_EQ(Child(root, 0), b);
    const std::string reordered = editor.ItemsXml();
    // Dropping a node on itself reports success and changes nothing.
    EXPECT_TRUE(editor.Reorder(b, b));
    EXPECT_EQ(editor.ItemsXml(), reordered);
    // Reorder only works between siblings; a1 sits under A while B sits under the root.
    EXPECT_FALSE(editor.Reorder(Child(a, 0), b)) << "another parent";

    // New folder, rename in place (node and tag), delete with the subtree.
    Util::Node* folder = editor.NewFolder(nullptr);
    EXPECT_EQ(folder->GetName(), "新建文件夹");
    EXPECT_TRUE(editor.Rename(folder, "<F>"));
    EXPECT_TRUE(editor.Rename(top, "T2"));
    // Rename on the root returns false.
    EXPECT_FALSE(editor.Rename(root, "x")) << "the root keeps its name";
    EXPECT_TRUE(editor.Delete(a));
    EXPECT_EQ(editor.ItemsXml(),
              "<dir na='B' ></dir><favor id='3' na='T2' url='http://t' oid='o' ></favor>"
              "<dir na='A1' ><favor id='2' na='a11' url='http://a/11' oid='o' ></favor></dir>"
              "<dir na='&lt;F&gt;' ></dir>");
}

// After Start, each Sent call registers a library and each Answered call records its result.
// Finished means every sent library has answered. AllSucceeded additionally needs every one of
// those answers to be a success. Report gives one line per answered library.
TEST(UploadRound, EveryLibrarySentReportsItsOwnResult) {
    using L = UploadedLibrary;
    struct Answer {
        L library;
        bool ok;
    };
    struct Row {
        std::vector<L> sent;
        std::vector<Answer> answers;
        bool finished, allOk;
        std::vector<std::string> report;
    };
    // The fourth row shows that the report does not follow the order of answers: PersonFaq answers
    // first, yet CompanyFaq's line comes first. The unanswered CannedUrl gives no line and keeps
    // the round unfinished.
    const std::vector<Row> rows = {
        {{L::CompanyFaq}, {}, false, false, {}},
        {{L::CompanyFaq}, {{L::CompanyFaq, true}}, true, true, {"常用语设置成功"}},
        // A later failure is not hidden by an earlier success.
        {{L::CompanyFaq, L::CannedUrl},
         {{L::CompanyFaq, true}, {L::CannedUrl, false}},
         true,
         false,
         {"常用语设置成功", "常用链接设置失败，请重试"}},
        {{L::CompanyFaq, L::PersonFaq, L::CannedUrl},
         {{L::PersonFaq, false}, {L::CompanyFaq, true}},
         false,
         false,
         {"常用语设置成功", "个人常用语设置失败，请重试"}},
        // An answer for a library not sent, or a second answer, counts for nothing.
        {{L::PersonFaq},
         {{L::CannedUrl, true}, {L::PersonFaq, true}, {L::PersonFaq, false}},
         true,
         true,
         {"个人常用语设置成功"}},
    };
    for (const Row& row : rows) {
        UploadRound round;
        round.Start();
        for (L l : row.sent) round.Sent(l);
        for (const Answer& a : row.answers) round.Answered(a.library, a.ok);
        EXPECT_EQ(round.Finished(), row.finished);
        EXPECT_EQ(round.AllSucceeded(), row.allOk);
        EXPECT_EQ(round.Report(), row.report);
    }
    // A round with nothing sent is neither finished nor all succeeded.
    UploadRound none;
    none.Start();
    EXPECT_FALSE(none.Finished());
    EXPECT_FALSE(none.AllSucceeded());
}

// HasUnnamedFolder ignores the unnamed root and looks below it. Folder B, two levels down, is
// found once its name is emptied and no longer once Leave has restored the default.
TEST(LibraryEditor, AnUnnamedFolderBelowTheRootIsFound) {
    FAQ source;
    source.Restore(
        "<c><msg tp='816' tm='1' ver='1'><dir na='A'><dir na='B'></dir></dir></msg></c>");
    FaqEditor editor(&source, EditorTexts::ForFaq("常用语"));
    EXPECT_FALSE(editor.HasUnnamedFolder()) << "the unnamed root folder is no fault";
    FaqEditor::Dir& b = *editor.Working().roots[0]->subDirs[0]->subDirs[0];
    editor.SetTitle({&b, nullptr}, "");
    EXPECT_TRUE(editor.HasUnnamedFolder());
    editor.Leave({&b, nullptr});
    EXPECT_FALSE(editor.HasUnnamedFolder());
}

// CheckCount passes nine shared files and refuses a tenth. CheckPath refuses a name that already
// exists, comparing letter case exactly, and refuses any '&' in the path, including in a folder
// name. CheckSize refuses only sizes above its bound.
TEST(SharedFileRules, CountNameAmpersandAndSize) {
    Kestrum::Test::TempProgramFolder folder;
    FUF files;
    // Nine entries with fids 0 to 8 and names f0.doc to f8.doc.
    for (int i = 0; i < 9; ++i) {
        auto item = std::make_unique<FUFItem>();
        item->fid = std::to_string(i);
        item->fna = "f" + std::to_string(i) + ".doc";
        files.List().Add(std::move(item));
    }
    EXPECT_EQ(SharedFileRules::CheckCount(files), std::nullopt);
    files.List().Add(std::make_unique<FUFItem>());
    EXPECT_EQ(SharedFileRules::CheckCount(files), "最多只能有10个常用文件,现在不能继续上传");
    // Removing the tenth entry brings the list back to nine, so the path checks below are not
    // refused by the count.
    files.List().Delete(9);

    struct Row {
        std::string path;
        const char* refusal;
    };
    const std::vector<Row> rows = {
        {"/tmp/x/f1.doc", "已经存在f1.doc文件名，请换名重试"},
        {"/tmp/x/F1.doc", nullptr},  // letter case counts
        {"/tmp/a&b/new.doc", "上传的文件名含有不允许的字符,请检查!"},
        {"/tmp/x/n&m.doc", "上传的文件名含有不允许的字符,请检查!"},
        {"/tmp/x/new.doc", nullptr},
    };
    // A nullopt result means the path passes; both sides are mapped to the "(passes)" marker so
    // that one comparison covers refusals and passes.
    for (const Row& row : rows) {
        auto got = SharedFileRules::CheckPath(files, row.path);
        EXPECT_EQ(got ? *got : "(passes)", row.refusal ? row.refusal : "(passes)") << row.path;
    }

    // With a second argument of 1, the bound is 1048576 bytes: 0 bytes and exactly 1048576 pass,
    // and 1048577 is refused.
    const int64_t limit = 1048576;
    for (const auto& [name, size, refused] : std::vector<std::tuple<std::string, int64_t, bool>>{
             {"empty.bin", 0, false}, {"exact.bin", limit, false}, {"over.bin", limit + 1, true}}) {
        folder.Write(name, std::string(static_cast<size_t>(size), 'x'));
        const int64_t measured = SharedFileRules::FileSize(folder.File(name));
        EXPECT_EQ(measured, size);
        EXPECT_EQ(SharedFileRules::CheckSize(measured, 1).has_value(), refused) << name;
    }
    EXPECT_EQ(SharedFileRules::CheckSize(limit + 1, 1),
              "对不起，上传文件大小超过1M,不能被上传，请重新选择一个文件，谢谢");
    // FileSize gives 0 for a missing path and for a folder, and so does not tell these apart from
    // an empty file.
    EXPECT_EQ(SharedFileRules::FileSize(folder.File("missing.bin")), 0);
    EXPECT_EQ(SharedFileRules::FileSize(folder.Path()), 0) << "a folder is no file";
}

// CompanyIdFromOqsUrl finds the companyid parameter in any letter case, even after a second '?',
// and ends the value at '&' or a blank. Without the parameter, or for an empty URL, it gives an
// empty string.
TEST(OperatorFaqBrowse, CompanyIdAndAddress) {
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"http://s/oqs.jsp?companyid=c1&x=2", "c1"},
        {"http://s/oqs.jsp?a=1?CompanyID=c2", "c2"},
        {"http://s/oqs.jsp?companyid=c3 more", "c3"},
        {"http://s/oqs.jsp?id=1", ""},
        {"", ""},
    };
    for (const auto& [oqs, id] : rows)
        EXPECT_EQ(OperatorFaqBrowse::CompanyIdFromOqsUrl(oqs), id) << oqs;
    // Address joins the base, "/faq/", the escaped company, "/", the escaped operator, ".xml?t="
    // and the stamp. ':', '/', '?', '+' and blanks are percent-escaped, while dots are kept as
    // they are.
    EXPECT_EQ(OperatorFaqBrowse::Address("http://s", "c:1", "op/../x?y", "-5"),
              "http://s/faq/c%3A1/op%2F..%2Fx%3Fy.xml?t=-5");
    EXPECT_EQ(OperatorFaqBrowse::Address("http://s", "c1", "王 a+b", "7"),
              "http://s/faq/c1/%CD%F5%20a%2Bb.xml?t=7");
    EXPECT_EQ(OperatorFaqBrowse::Address("http://s", "...", "a..b", "7"),
              "http://s/faq/.../a..b.xml?t=7");
    // An ID that names no file, only a folder (escaped dots are dots to a server that
    // normalises its paths): nothing is fetched.
    for (const auto& [company, op] : std::vector<std::pair<std::string, std::string>>{
             {"..", "op"}, {".", ".."}, {"c1", "."}, {"", "op"}, {"c1", ""}})
        EXPECT_EQ(OperatorFaqBrowse::Address("http://s", company, op, "7"), std::nullopt)
            << company << "/" << op;
}

namespace {

// Runs one browse and waits for its report.
std::unique_ptr<PersonFAQ> Browse(const std::string& url, bool* reported) {
    // The mutex and condition variable are declared before browse, so they are destroyed after it;
    // the callback refers to them and to done by reference.
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::unique_ptr<PersonFAQ> result;
    OperatorFaqBrowse browse(url, [&](std::unique_ptr<PersonFAQ> faq) {
        std::lock_guard lock(m);
        result = std::move(faq);
        done = true;
        cv.notify_all();
    });
    // The predicate form checks done before waiting, so a report that arrives before the wait is
    // not missed, and spurious wakeups are ignored. reported is false only if the limit passed
    // without a report.
    std::unique_lock lock(m);
    *reported =
        cv.wait_for(lock, Kestrum::Test::WaitLimit(std::chrono::seconds(20)), [&] { return done; });
    return result;
}

}  // namespace

// The simulated server serves op2's personal FAQ and an HTML page at the path an operator named
// "bad" would request.
TEST(OperatorFaqBrowse, ReadsAServedFaqAndReportsEveryFailureAsNone) {
    Kestrum::Test::TempProgramFolder folder;
    Sim::SimChatServer sim;
    ASSERT_TRUE(sim.Start());
    sim.Libraries().SetPersonFaq(
        "op2", "<dir na='D &amp; E'><faq id='1' ft='t' oid='op2'>a &lt;b&gt;</faq></dir>");
    sim.Files().Put("/faq/c1/bad.xml", "<html>not a library</html>", "text/html");

    bool reported = false;
    // The stamp "1" is just the t value of the query. Address is dereferenced because these names
    // always produce an address.
    auto faq = Browse(*OperatorFaqBrowse::Address(sim.BaseUrl(), "c1", "op2", "1"), &reported);
    ASSERT_TRUE(reported);
    ASSERT_TRUE(faq);
    EXPECT_EQ(faq->GetItemsXml(),
              "<dir na='D &amp; E' ><faq id='1' ft='t' oid='op2' >a &lt;b&gt;</faq></dir>");

    // An operator without a file and a file that is not a library both end with a report and a
    // null library.
    for (const std::string op : {"nobody", "bad"}) {
        auto none = Browse(*OperatorFaqBrowse::Address(sim.BaseUrl(), "c1", op, "1"), &reported);
        EXPECT_TRUE(reported) << op;
        EXPECT_FALSE(none) << op;
    }
    // The last good file stays: a failed download never replaced it.
    auto kept = LibraryCache::Load(OperatorFaqBrowse::TempPath(), PersonFAQ::kType);
    ASSERT_TRUE(kept);
    EXPECT_EQ(static_cast<PersonFAQ&>(*kept).GetItemsXml(), faq->GetItemsXml());
    sim.Stop();
}
