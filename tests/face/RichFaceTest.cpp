/*
 * Tests the emoticon service, which loads face sets from two XML files in a temporary program
 * folder and fetches missing pictures from a simulated chat server. The fixture starts that server
 * and seeds its pictures; each test then writes the set files, builds a TRichFace from Options()
 * and calls WaitLoaded before any query. The tests check set order and lookup by name, the turning
 * of codes into image tags, broken or missing files, failed downloads, typed-code matches, and the
 * rebuilding of text from input pieces.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "face/TRichFace.h"
#include "sim/SimChatServer.h"
#include "sim/SimFiles.h"
#include "support/TestSupport.h"
#include "support/WaitLimit.h"

using namespace Kestrum;
using namespace Kestrum::Velquin;

namespace {

// Each entry probes one case: "ab" is a prefix of "abc" for the longest-first tests; face 2's last
// `normal` is the one expected; face 4 has no picture; the nameless face is dropped; face 5's path
// leaves the folder.
const char* kDefaultSet = R"(<?xml version="1.0" encoding="UTF-8"?>
<faces>
  <face name="1" title="ab"><normal>ab.gif</normal></face>
  <face name="2" title="abc"><normal>old.gif</normal><normal>abc.gif</normal></face>
  <face name="3" title="c"><normal>c.gif</normal></face>
  <face name="4" title="nopic"/>
  <face title="noname"><normal>x.gif</normal></face>
  <face name="5" title="evil"><normal>../../evil.gif</normal></face>
</faces>)";

// The delimiter X is needed because the flag ":)" followed by a quote would end a plain raw
// string. The set "bad" has a folder outside the program folder and is expected to be dropped.
const char* kOtherSets = R"X(<sets>
  <set name="qq" folder="\face\qq\"><f name="1.gif" flag="[smile]" flag1="/wx"/></set>
  <set name="bad" folder="\..\..\outside\"><f name="1.gif" flag="x" flag1="y"/></set>
  <set name="more" folder="\face\more\"><f name="a.gif" flag=":)" flag1=""/></set>
</sets>)X";

class RichFaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim_.Start());
        // The server serves abc, c and evil but not ab, which exists only locally. Serving
        // evil.gif lets a hit count of zero prove that no request was made.
        for (const char* name : {"abc.gif", "c.gif", "evil.gif"})
            sim_.Files().Put(std::string("/chatClient/emotion/images/") + name, "GIF89a",
                             "image/gif");
        folder_.Write("face/tarvo/ab.gif", "local");
    }
    void TearDown() override { sim_.Stop(); }

    FaceLoadOptions Options() {
        FaceLoadOptions options;
        options.programFolder = folder_.Path();
        // The trailing slash matters: the picture file name is appended directly to this base, as
        // the expected tag URLs show.
        options.pictureBase = sim_.BaseUrl() + "/chatClient/emotion/images/";
        // Short, as no picture here is held back, but longer in a slower build: a busy
        // machine must not make a picture that comes a failed one.
        options.download.readTimeoutMs = Kestrum::Test::WaitLimitMs(2000);
        return options;
    }
    // The service over both set files.
    std::unique_ptr<TRichFace> BothSets() {
        folder_.Write("face/emotion.xml", kDefaultSet);
        folder_.Write("face/emotion_other.xml", kOtherSets);
        auto faces = std::make_unique<TRichFace>(Options());
        faces->WaitLoaded();
        return faces;
    }
    // The names come in the service's set order, which the tests compare exactly.
    std::vector<std::string> Names(const TRichFace& faces) {
        std::vector<std::string> names;
        for (const auto& f : faces.GetFaceList().Sets()) names.push_back(f->name);
        return names;
    }

    Kestrum::Test::TempProgramFolder folder_;
    Sim::SimChatServer sim_;
};

}  // namespace

TEST_F(RichFaceTest, LoadsTheDefaultSetAndFetchesMissingPictures) {
    folder_.Write("face/emotion.xml", kDefaultSet);
    folder_.Write("face/emotion_other.xml", kOtherSets);
    TRichFace faces(Options());
    faces.WaitLoaded();
    // The default set comes first as "tarvo", then the other sets in file order; "bad" is missing
    // because of its folder.
    EXPECT_EQ(Names(faces), (std::vector<std::string>{"tarvo", "qq", "more"}));

    // An empty name selects the default set, as do "-1" and any case of "tarvo".
    auto tarvo = faces.GetFaceList().GetFaceByPrplName("");
    ASSERT_NE(tarvo, nullptr);
    EXPECT_EQ(tarvo->folder, "\\face\\tarvo\\");
    std::vector<std::string> codes;
    for (const auto& item : tarvo->items) codes.push_back(item.flag);
    // The codes are the titles prefixed with "/", and the nameless entry leaves no item.
    EXPECT_EQ(codes, (std::vector<std::string>{"/ab", "/abc", "/c", "/nopic", "/evil"}));
    // A default-set item's path is the local copy, but its tag points at the server URL. A qq
    // item's tag points at the local file.
    const auto& abc = tarvo->items[1];
    EXPECT_EQ(abc.path, folder_.File("face/tarvo/abc.gif"));
    EXPECT_EQ(abc.html,
              "<img border='0' src='" + sim_.BaseUrl() + "/chatClient/emotion/images/abc.gif'/>");
    EXPECT_EQ(folder_.Read("face/tarvo/abc.gif"), "GIF89a");
    EXPECT_EQ(folder_.Read("face/tarvo/ab.gif"), "local");  // present: not fetched
    EXPECT_EQ(sim_.Files().Hits("/chatClient/emotion/images/abc.gif"), 1u);
    // With no picture, both path and tag stay empty, yet the item keeps its code.
    EXPECT_EQ(tarvo->items[3].path, "");  // no `normal`
    EXPECT_EQ(tarvo->items[3].html, "");
    EXPECT_EQ(tarvo->items[4].path, "");  // not a plain file name
    EXPECT_EQ(sim_.Files().Hits("/chatClient/emotion/images/evil.gif"), 0u);
    EXPECT_FALSE(std::filesystem::exists(folder_.File("evil.gif")));

    auto qq = faces.GetFaceList().GetFaceByPrplName("QQ");
    ASSERT_NE(qq, nullptr);
    EXPECT_EQ(qq->items[0].path, folder_.File("face/qq/1.gif"));
    EXPECT_EQ(qq->items[0].html, "<img border='0' src='" + folder_.File("face/qq/1.gif") + "'/>");
    EXPECT_EQ(faces.GetFaceList().GetFaceByPrplName("-1"), tarvo);
    EXPECT_EQ(faces.GetFaceList().GetFaceByPrplName("TarVO"), tarvo);
    EXPECT_EQ(faces.GetFaceList().GetFaceByPrplName("bad"), nullptr);
}

TEST_F(RichFaceTest, FaceCodesBecomeImageTagsLongestFirstInOnePass) {
    folder_.Write("face/emotion.xml", kDefaultSet);
    folder_.Write("face/emotion_other.xml", kOtherSets);
    TRichFace faces(Options());
    faces.WaitLoaded();
    auto tarvo = faces.GetFaceList().GetFaceByPrplName("tarvo");
    const std::string ab = tarvo->items[0].html, abc = tarvo->items[1].html,
                      c = tarvo->items[2].html;
    struct Case {
        std::string text, set, want;
    };
    // "/abcd" becomes the abc tag plus "d" because the longest matching code wins. A tag's own
    // text is never scanned again in the same pass.
    const Case cases[] = {
        {"hi /ab and /abc, /abcd", "tarvo", "hi " + ab + " and " + abc + ", " + abc + "d"},
        {"/c/c", "tarvo", c + c},  // repeated; the tags' own "/c..." stay untouched
        {"/nopic", "tarvo", ""},   // an emoticon without picture gives its empty tag
        {"/AB", "tarvo", "/AB"},   // codes compare with case
        {"a[smile]b/wx", "qq",
         "a" + faces.GetFaceList().GetFaceByPrplName("qq")->items[0].html + "b" +
             faces.GetFaceList().GetFaceByPrplName("qq")->items[0].html},
        {"/ab", "nosuchset", "/ab"},
    };
    for (const Case& t : cases) {
        std::string text = t.text;
        faces.FaceCodeToHtml(text, t.set);
        EXPECT_EQ(text, t.want) << t.text;
    }
}

// A default file that does not parse, or has an entry without a title, drops every set, even the
// valid other sets. An empty default file still yields "tarvo".
TEST_F(RichFaceTest, BrokenOrMissingFiles) {
    struct Case {
        const char* name;
        const char* emotion;  // null: no file
        const char* other;
        std::vector<std::string> sets;
    };
    const Case cases[] = {
        {"no default file", nullptr, kOtherSets, {"qq", "more"}},
        {"no files", nullptr, nullptr, {}},
        {"default file does not parse", "<faces><face", kOtherSets, {}},
        {"emoticon without title", "<f><e name='1'><normal>a.gif</normal></e></f>", kOtherSets, {}},
        {"other set without flag1",
         "<f/>",
         "<s><set name='qq' folder='\\face\\qq\\'><f name='1' flag='a' flag1='b'/></set>"
         "<set name='x' folder='\\face\\x\\'><f name='1' flag='a'/></set></s>",
         {"tarvo", "qq"}},
        {"other set without folder", "<f/>", "<s><set name='qq'/></s>", {"tarvo"}},
    };
    for (const Case& t : cases) {
        // The face folder is cleared for each case so that no file or picture from an earlier case
        // is carried over.
        std::filesystem::remove_all(folder_.File("face"));
        if (t.emotion) folder_.Write("face/emotion.xml", t.emotion);
        if (t.other) folder_.Write("face/emotion_other.xml", t.other);
        TRichFace faces(Options());
        faces.WaitLoaded();
        EXPECT_EQ(Names(faces), t.sets) << t.name;
        if (t.sets.empty()) {
            EXPECT_EQ(faces.GetFaceList().GetFaceByPrplName(""), nullptr) << t.name;
        }
    }
}

TEST_F(RichFaceTest, PicturesThatCannotBeFetchedLeaveAPathWithoutFile) {
    folder_.Write("face/emotion.xml",
                  "<f><e name='1' title='x'><normal>gone.gif</normal></e>"
                  "<e name='2' title='y'><normal>slow.gif</normal></e></f>");
    // The server answers one picture with status 500 and resets the connection for the other.
    sim_.Files().SetFault("/chatClient/emotion/images/gone.gif", Sim::FileFault::Status500);
    sim_.Files().SetFault("/chatClient/emotion/images/slow.gif", Sim::FileFault::Reset);
    TRichFace faces(Options());
    faces.WaitLoaded();
    auto tarvo = faces.GetFaceList().GetFaceByPrplName("");
    ASSERT_NE(tarvo, nullptr);
    // A failed fetch still sets the path where the picture would go, but no file is created there.
    EXPECT_EQ(tarvo->items[0].path, folder_.File("face/tarvo/gone.gif"));
    EXPECT_FALSE(std::filesystem::exists(tarvo->items[0].path));
    EXPECT_FALSE(std::filesystem::exists(tarvo->items[1].path));
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(folder_.File("face/tarvo")))
        left.push_back(e.path().filename().string());
    // No partial or temporary file is left behind by either failure.
    EXPECT_EQ(left, std::vector<std::string>{"ab.gif"});  // only the picture put there
}

// Each match is {position, length, item}; for example, "/abc" at offset 1 with length 4 is item 1,
// "abc".
TEST_F(RichFaceTest, TypedCodesAreFoundOnceAndComeLastToFirst) {
    std::unique_ptr<TRichFace> loaded = BothSets();
    const TRichFace& faces = *loaded;
    using M = TFace::CodeMatch;
    struct Case {
        std::string text, set;
        std::vector<M> want;
    };
    const Case cases[] = {
        // Longest code first; the search goes on after each match.
        {"x/abc/ab/c", "tarvo", {M{8, 2, 2}, M{5, 3, 0}, M{1, 4, 1}}},
        {"/c/c/c", "tarvo", {M{4, 2, 2}, M{2, 2, 2}, M{0, 2, 2}}},
        // Without "/" nothing is looked for, even in a set whose codes need none.
        {"[smile]", "qq", {}},
        {"/wx[smile]", "qq", {M{3, 7, 0}, M{0, 3, 0}}},
        {"/ab", "nosuchset", {}},
        {"no codes / here", "tarvo", {}},
    };
    for (const Case& t : cases)
        EXPECT_EQ(faces.ReplaceTypedFaceCodes(t.text, t.set), t.want) << t.text;

    // Replacing in the given order never disturbs a match still to come, and ends.
    std::string text = "a/ab/abc/c";
    for (const M& m : faces.ReplaceTypedFaceCodes(text, "tarvo"))
        text.replace(m.position, m.length, "<" + std::to_string(m.item) + ">");
    EXPECT_EQ(text, "a<0><1><2>");
}

TEST_F(RichFaceTest, PicturesOfAnInputReadAsTheirCodes) {
    std::unique_ptr<TRichFace> loaded = BothSets();
    const TRichFace& faces = *loaded;
    using P = TRichFace::InputPiece;
    // A piece with item -1 is typed text; any other value picks a picture of the set by index, and
    // 99, being out of range, adds nothing.
    const std::vector<P> input = {{"ab", -1}, {"", 1}, {" x", -1}, {"", 0}, {"", 99}};
    // For the default set, the third argument does not change the result; only the qq set's output
    // depends on it.
    EXPECT_EQ(faces.GetFaceCodeText(input, "tarvo", true), "ab/abc x/ab");
    EXPECT_EQ(faces.GetFaceCodeText(input, "", false), "ab/abc x/ab");
    // The set "qq" reads its second code, quoted unless plain.
    EXPECT_EQ(faces.GetFaceCodeText({{"a", -1}, {"", 0}}, "qq", true), "a/wx");
    EXPECT_EQ(faces.GetFaceCodeText({{"a", -1}, {"", 0}}, "qq", false), "a\",/wx,\"");
    // No such set: the typed text stays, the pictures are left out.
    EXPECT_EQ(faces.GetFaceCodeText(input, "none", true), "ab x");
}
