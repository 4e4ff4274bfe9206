// What the visitor list shows for a visitor: the state table, the row writer, times at
// UTC+8, the blink toggle, hints and hostile texts.
#include <array>
#include <cstdlib>
#include <ctime>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "session/VisitorCells.h"
#include "session/VisitorListFixture.h"

using namespace Kestrum::Velquin;
using Kestrum::Velquin::Test::VisitorListFixture;
namespace Col = Kestrum::Velquin::VisitorCol;

namespace {

// Builds on VisitorListFixture, whose agent_, me_, AddVisitor, AddOperator and OpenChat every
// TEST_F below uses; each case builds its visitors and rows fresh, so no row carries over between
// tests.
class VisitorCellsTest : public VisitorListFixture {
protected:
    // Defaults are edition 10 with the flag column hidden; tests pass edition 9 to see the
    // code-group cell and flagShown true to see the important flag.
    VisitorGridContext Context(bool flagShown = false, int edition = 10) {
        VisitorGridContext context;
        context.Edition = edition;
        context.FlagColumnShown = flagShown;
        // Operator IDs in a chat resolve through this test's agent_, so only operators added with
        // AddOperator get a name in the Operators cell; the lambda holds this, so the context must
        // not outlive the fixture.
        context.FindOperator = [this](const std::string& id) -> const Operator* {
            return agent_->FindOperator(id);
        };
        return context;
    }
};

// What a state redraw leaves in the cells a state empties or sets.
struct StateLook {
    // -1 is the expected picture for states 22, 99 and -1, the cases where the redraw leaves the
    // row's picture alone.
    int picture = -1;
    RowColour colour;
    std::string key;
    std::string wait, lastMsg, leave, duration, operators, page;
    // Taken from whether the VisitorId cell is filled: each row starts with it empty and only the
    // full row writer fills it.
    bool writerRan = false;
    // Member-wise comparison lets EXPECT_EQ compare a whole look at once; PrintTo below lets gtest
    // print both sides on a mismatch.
    friend bool operator==(const StateLook&, const StateLook&) = default;
};
// Found by gtest through argument lookup in this namespace; the colour bytes are cast to int so
// they print as numbers rather than characters.
void PrintTo(const StateLook& l, std::ostream* os) {
    *os << "{picture " << l.picture << " colour " << int(l.colour.Red) << "," << int(l.colour.Green)
        << "," << int(l.colour.Blue) << " key " << l.key << " wait '" << l.wait << "' last '"
        << l.lastMsg << "' leave '" << l.leave << "' duration '" << l.duration << "' operators '"
        << l.operators << "' page '" << l.page << "' writer " << l.writerRan << "}";
}

// kOld matches no state's colour, so a state that leaves the colour untouched shows as kOld in the
// table.
const RowColour kWhite{255, 255, 255}, kRed{255, 209, 209}, kYellow{255, 243, 203},
    kGrey{228, 228, 228}, kGreen{232, 255, 209}, kOld{1, 2, 3};

// The cells of a row share one text: a write to one cell, longer, shorter, emptied or
// taken from another cell of the same row, leaves every other cell as it was.
TEST(RowCells, EachCellKeepsItsTextWhateverIsWrittenAround) {
    // One step of the write sequence; "=N" copies cell N of the same row, so a cell can be fed
    // from a neighbour's text.
    struct Write {
        int column;
        std::string text;  // "=N": the text of cell N
    };
    // The sequence grows a cell (300 then 70000 characters), shrinks and empties cells, and copies
    // between cells, so any shared text that moves or resizes would disturb another cell.
    const std::vector<Write> writes = {
        {Col::Name, "张三"},
        {Col::CodeGroup, "组A"},
        {Col::State, ""},
        {Col::VisitorId, "V20240101100001"},
        {Col::Name, "a much longer name than before, " + std::string(300, 'x')},
        {Col::IP, "10.0.0.1"},
        {Col::Name, ""},
        {Col::Referrer, "=" + std::to_string(Col::VisitorId)},
        {Col::VisitorId, "V2"},
        {Col::CurrentPage, std::string(70000, 'p')},
        {Col::Name, "=" + std::to_string(Col::IP)},
        {Col::CurrentPage, "页"},
        {Col::CodeGroup, ""},
    };
    // expected is a plain array of strings kept in step with the row, the model each read is
    // checked against.
    RowCells cells;
    std::array<std::string, kVisitorColumnCount> expected;
    for (size_t w = 0; w < writes.size(); ++w) {
        const Write& write = writes[w];
        // A single "=" would be written as text; "=13" parses 13 with atoi from the characters
        // after the sign.
        if (write.text.size() > 1 && write.text[0] == '=') {
            const int from = std::atoi(write.text.c_str() + 1);
            cells[write.column] = cells[from];
            expected[write.column] = expected[from];
        } else {
            cells[write.column] = write.text;
            expected[write.column] = write.text;
        }
        // Every cell is read back through a const reference after each write, so the const
        // accessor is checked as well as the writing one.
        const RowCells& read = cells;
        for (int column = 0; column < kVisitorColumnCount; ++column)
            ASSERT_EQ(read[column], expected[column]) << "write " << w << ", column " << column;
    }
    cells[Col::IP].clear();
    EXPECT_TRUE(cells[Col::IP].empty());
    EXPECT_EQ(std::as_const(cells)[Col::VisitorId], "V2");

    // Rows compare by their cells: one emptied cell by cell equals one never written.
    EXPECT_NE(cells, RowCells());
    // Clearing every cell must give a row equal to a default one, whatever text it held before.
    for (int column = 0; column < kVisitorColumnCount; ++column) cells[column].clear();
    EXPECT_EQ(cells, RowCells());
}

// Each state gets a fresh visitor with an open chat with me_ and a row whose five state-dependent
// cells are filled, then one redraw; the result is compared as a StateLook.
TEST_F(VisitorCellsTest, StateTableWritesPictureColourCellsAndKey) {
    struct Case {
        int state;
        StateLook expected;
    };
    // The row starts with every state-dependent cell filled and an odd colour; the visitor
    // has an open chat with me, a page title and a leave time of 10:05 at UTC+8.
    const std::string kW = "00:00:09", kL = "09:59", kLeft = "11:11", kD = "00:01:00", kOps = "旧";
    const std::string title = "首页";
    // Each flag says whether that cell keeps its starting text (true) or ends empty; writer adds
    // what the full row writer puts back.
    auto look = [&](int picture, RowColour colour, std::string key, bool wait, bool last,
                    bool leave, bool duration, bool ops, bool writer) {
        StateLook l;
        l.picture = picture;
        l.colour = colour;
        l.key = std::move(key);
        l.wait = wait ? kW : "";
        l.lastMsg = last ? kL : "";
        l.leave = leave ? kLeft : "";
        l.duration = duration ? kD : "";
        l.operators = ops ? kOps : "";
        // The page cell starts empty in every row, so only the writer fills it, with the visitor's
        // title.
        l.page = "";
        l.writerRan = writer;
        if (writer) {
            l.operators = "小王";  // the writer fills it back from the open chat
            l.page = title;
        }
        return l;
    };
    // Example: state 1 gives picture 22, red, key "1-7", keeps only the wait time "00:00:09" and
    // runs the writer; states 22, 99 and -1 change nothing, keep kOld and give key "3-2".
    std::vector<Case> cases = {
        {0, look(21, kWhite, "3-2", true, true, false, false, true, true)},
        {1, look(22, kRed, "1-7", true, false, false, false, false, true)},
        {2, look(3, kYellow, "1-1", true, true, false, true, true, true)},
        {3, look(4, kGreen, "2-2", false, true, true, true, true, true)},
        {4, look(8, kYellow, "1-1-0", true, true, false, true, true, true)},
        {5, look(5, kGreen, "1-5", true, true, true, true, true, true)},
        {6, look(0, kWhite, "3-1-0", true, true, true, true, true, false)},
        {7, look(0, kWhite, "3-1-0", true, true, true, true, true, false)},
        {9, look(0, kYellow, "1-1-0", true, true, true, true, true, false)},
        {10, look(0, kGreen, "1-5-0", true, true, true, true, true, false)},
        {11, look(0, kGreen, "1-5-0", true, true, true, true, true, false)},
        {12, look(0, kGreen, "2-1-0", true, true, true, true, true, false)},
        {13, look(0, kGreen, "2-1-0", true, true, true, true, true, false)},
        {14, look(6, kGreen, "2-1-0", true, true, true, true, true, true)},
        {15, look(0, kGreen, "2-1-0", true, true, true, true, true, false)},
        {18, look(15, kYellow, "1-1", true, true, true, true, true, true)},
        {19, look(16, kYellow, "1-1", true, true, true, true, true, true)},
        {20, look(14, kGreen, "2-2", false, true, true, true, true, true)},
        {21, look(0, kOld, "1-1-0", true, true, true, true, true, false)},
        {22, look(-1, kOld, "3-2", true, true, true, true, true, false)},
        {99, look(-1, kOld, "3-2", true, true, true, true, true, false)},
        {-1, look(-1, kOld, "3-2", true, true, true, true, true, false)},
    };
    // Offline: the writer runs first, then duration and page go and the leave time is set.
    StateLook offline = look(7, kGrey, "4-1", true, true, false, false, true, true);
    // Offline sets the leave cell from LeaveTime at UTC+8 and clears the page the writer had just
    // filled.
    offline.leave = "10:05";
    offline.page = "";
    cases.push_back({16, offline});
    // Invitation accepted: the writer runs first, so its "客服" is emptied after it.
    StateLook invited = look(9, kWhite, "3-1-0", false, false, false, false, false, true);
    // The writer fills the Operators cell and the accepted invitation then empties it, so the
    // expectation clears it after look.
    invited.operators = "";
    cases.push_back({17, invited});

    for (const Case& c : cases) {
        // Adding 10 keeps the IDs distinct and free of a minus sign: state -1 gives "v9", state 0
        // gives "v10".
        Visitor* v = AddVisitor("v" + std::to_string(c.state + 10), c.state);
        v->CurPageTitle = title;
        v->LeaveTime = (int64_t(2) * 3600 + 5 * 60) * 1000;  // 02:05 UTC, 10:05 at UTC+8
        OpenChat(v, me_);
        VisitorRow row;
        row.Colour = kOld;
        row.Cells[Col::WaitTime] = kW;
        row.Cells[Col::LastMsg] = kL;
        row.Cells[Col::LeaveTime] = kLeft;
        row.Cells[Col::ChatDuration] = kD;
        row.Cells[Col::Operators] = kOps;
        RowWriteEffects effects;
        VisitorStateToGrid(*v, row, Context(), effects);
        // Cells are copied into strings so the comparison reads the text at this moment, not the
        // row.
        StateLook got{row.Picture,
                      row.Colour,
                      v->StateKey,
                      std::string(row.Cells[Col::WaitTime]),
                      std::string(row.Cells[Col::LastMsg]),
                      std::string(row.Cells[Col::LeaveTime]),
                      std::string(row.Cells[Col::ChatDuration]),
                      std::string(row.Cells[Col::Operators]),
                      std::string(row.Cells[Col::CurrentPage]),
                      !row.Cells[Col::VisitorId].empty()};
        EXPECT_EQ(got, c.expected) << "state " << c.state;
    }
}

// The first redraw writes "00:00:00" into an empty wait cell; a second redraw must not reset a
// cell that the clock has moved on.
TEST_F(VisitorCellsTest, RequestingVisitorStartsWaitingAtZeroOnce) {
    Visitor* v = AddVisitor("w", 1);
    VisitorRow row;
    RowWriteEffects effects;
    VisitorStateToGrid(*v, row, Context(), effects);
    EXPECT_EQ(row.Cells[Col::WaitTime], "00:00:00");
    row.Cells[Col::WaitTime] = "00:00:07";  // the clock counts on
    VisitorStateToGrid(*v, row, Context(), effects);
    EXPECT_EQ(row.Cells[Col::WaitTime], "00:00:07");
}

TEST_F(VisitorCellsTest, TrustedKeyAndPickFlag) {
    Visitor* v = AddVisitor("t", 0);
    // Kind 1 turns the state-0 key from "3-2" into "3-1".
    v->Kind = 1;
    VisitorRow row;
    RowWriteEffects effects;
    VisitorStateToGrid(*v, row, Context(), effects);
    EXPECT_EQ(v->StateKey, "3-1");

    // A pick of a visitor whose row shows chat activity raises the flag and keeps the
    // picture; without activity the picture becomes the in-progress one.
    agent_->SetVisitorState(v, 8);
    row.Picture = 21;
    row.Cells[Col::LastMsg] = "10:00";
    // Effects are reset before each call so each redraw's flags are checked on their own.
    effects = {};
    VisitorStateToGrid(*v, row, Context(), effects);
    EXPECT_EQ(effects, (RowWriteEffects{false, true}));
    EXPECT_EQ(row.Picture, 21);
    row.Cells[Col::LastMsg].clear();
    effects = {};
    VisitorStateToGrid(*v, row, Context(), effects);
    EXPECT_EQ(effects, RowWriteEffects{});
    EXPECT_EQ(row.Picture, 0);
}

TEST_F(VisitorCellsTest, RowWriterOfPlainAndTrustedVisitors) {
    Operator* admin = AddOperator("boss", "老李", Operator::kRoleAdministrator);
    AddOperator("o2", "小张", 4);
    AddOperator("o3", "小赵", 4);
    Visitor* plain = AddVisitor("P1", 3);
    plain->SetCardName("张三");
    plain->Tms = 4;
    plain->IP = "10.0.0.1";
    plain->Location = "广东深圳";
    plain->EnterTime = 1700000000000;  // 2023-11-14 22:13:20 UTC, 06:13 at UTC+8
    plain->Language = "zh";
    plain->SetRecordID("r7");
    plain->EnterUrl = "https://shop.example/p";
    plain->Alias = "商品页";
    plain->Ref = "https://search.example/?q=x";
    plain->Ser = "Baidu";
    plain->Key = "手机";
    plain->Cn = "组A";
    plain->TrustedName = "not used";
    // "nobody" is no known operator and is left out; the administrator's name gets "【管】", giving
    // "老李【管】,小张,小赵".
    OpenChat(plain, admin, {"o2", "nobody", "o3"});

    VisitorRow row;
    RowWriteEffects effects;
    AssignGridRow(*plain, row, Context(), effects);
    VisitorRow expected;
    auto& c = expected.Cells;
    c[Col::VisitorId] = "P1";
    c[Col::Name] = "张三";
    c[Col::Count] = "4";
    c[Col::IP] = "10.0.0.1";
    c[Col::Location] = "广东深圳";
    c[Col::EnterTime] = "06:13";
    c[Col::CurrentPage] = "商品页";
    c[Col::Language] = "zh";
    c[Col::RecordId] = "r7";
    c[Col::EntryPage] = "商品页";
    c[Col::Referrer] = "https://search.example/?q=x";
    c[Col::Keyword] = "手机";
    c[Col::Operators] = "老李【管】,小张,小赵";
    // "Baidu" maps to picture 1, as SearchEngines checks, and only a known engine lets the keyword
    // "手机" into its cell.
    expected.EnginePicture = 1;
    expected.EntryUrl = "https://shop.example/p";
    expected.EnterTimeMs = 1700000000000;
    EXPECT_EQ(row, expected);
    EXPECT_EQ(effects, RowWriteEffects{});

    // The keyword is written once; an edition-9 row carries the code group.
    plain->Key = "电脑";
    // The same row is rewritten at edition 9, which adds the code group taken from Cn.
    AssignGridRow(*plain, row, Context(false, 9), effects);
    EXPECT_EQ(row.Cells[Col::Keyword], "手机");
    EXPECT_EQ(row.Cells[Col::CodeGroup], "组A");

    // For Kind 1 the Name cell takes TrustedName rather than the card name, and the login name
    // also fills the Phone cell.
    Visitor* trusted = AddVisitor("T1", 0);
    trusted->Kind = 1;
    trusted->TrustedName = "王五";
    trusted->SetCardName("card");
    trusted->EditDetails().TrustedLoginName = "wang5";
    trusted->EditDetails().LoginType = "手机";
    trusted->EditDetails().TrustedCity = "北京";
    trusted->EditDetails().Products = "宽带";
    trusted->EditDetails().UserType = "VIP";
    trusted->EditDetails().Corp = "某公司";
    trusted->EditDetails().CertificateNum = "110";
    trusted->EditDetails().InstallAddr = "某路1号";
    trusted->EditDetails().UserMemo = "备注";
    // Level 5 with the flag column shown raises ImportantFlag; the next block shows level 4 does
    // not, and neither does level 9 with the column hidden.
    trusted->EditDetails().TrustLevel = 5;
    VisitorRow trustedRow;
    AssignGridRow(*trusted, trustedRow, Context(true), effects);
    VisitorRow trustedExpected;
    auto& t = trustedExpected.Cells;
    t[Col::VisitorId] = "T1";
    t[Col::Name] = "王五";
    t[Col::LoginName] = "wang5";
    t[Col::Phone] = "wang5";
    t[Col::LoginType] = "手机";
    t[Col::City] = "北京";
    t[Col::Products] = "宽带";
    t[Col::UserType] = "VIP";
    t[Col::Corp] = "某公司";
    t[Col::CertificateNum] = "110";
    t[Col::InstallAddr] = "某路1号";
    t[Col::Memo] = "备注";
    t[Col::Count] = "0";
    trustedExpected.ImportantFlag = true;
    EXPECT_EQ(trustedRow, trustedExpected);

    // Level 4, or the flag column hidden: no flag.
    trusted->EditDetails().TrustLevel = 4;
    // low is reused: its second write uses level 9 with the column hidden, which must also leave
    // the flag false.
    VisitorRow low;
    AssignGridRow(*trusted, low, Context(true), effects);
    EXPECT_FALSE(low.ImportantFlag);
    trusted->EditDetails().TrustLevel = 9;
    AssignGridRow(*trusted, low, Context(false), effects);
    EXPECT_FALSE(low.ImportantFlag);
}

// Engine names match in any case ("BAIDU" is 1); an unknown or empty engine gives -1 and then the
// keyword cell stays empty even though Key is set.
TEST_F(VisitorCellsTest, SearchEngines) {
    struct Case {
        const char* engine;
        int picture;
    };
    for (const Case& c : {Case{"Baidu", 1}, Case{"BAIDU", 1}, Case{"163", 0}, Case{"youdao", 20},
                          Case{"google", 6}, Case{"altavista", -1}, Case{"", -1}}) {
        EXPECT_EQ(SearchEnginePicture(c.engine), c.picture) << c.engine;
        Visitor* v = AddVisitor(std::string("s-") + c.engine, 0);
        v->Ser = c.engine;
        v->Key = "kw";
        VisitorRow row;
        RowWriteEffects effects;
        AssignGridRow(*v, row, Context(), effects);
        EXPECT_EQ(row.EnginePicture, c.picture) << c.engine;
        EXPECT_EQ(row.Cells[Col::Keyword], c.picture >= 0 ? "kw" : "") << c.engine;
    }
}

// State 3 ends co-browsing: the effect is raised, the visitor's flag cleared and the name marker
// removed; in state 2 all three stay.
TEST_F(VisitorCellsTest, CoBrowseEndsOutsideTheChattingStates) {
    Visitor* v = AddVisitor("cb", 3);
    v->CoBrowsing = true;
    VisitorRow row;
    row.NameMarker = true;
    RowWriteEffects effects;
    AssignGridRow(*v, row, Context(), effects);
    EXPECT_TRUE(effects.EndCoBrowse);
    EXPECT_FALSE(v->CoBrowsing);
    EXPECT_FALSE(row.NameMarker);

    agent_->SetVisitorState(v, 2);
    v->CoBrowsing = true;
    row.NameMarker = true;
    effects = {};
    AssignGridRow(*v, row, Context(), effects);
    EXPECT_FALSE(effects.EndCoBrowse);
    EXPECT_TRUE(row.NameMarker);
}

// The front of TracingList counts as the newest page: its URL is shown while its title is empty,
// and its title once one is set.
TEST_F(VisitorCellsTest, PageFallsBackToTheNewestTracedPage) {
    Visitor* v = AddVisitor("pg", 0);
    v->TracingList.push_back({"https://a.example/2", "", "", 1, 2});
    v->TracingList.push_back({"https://a.example/1", "一", "", 1, 1});
    VisitorRow row;
    RowWriteEffects effects;
    VisitorStateToGrid(*v, row, Context(), effects);
    EXPECT_EQ(row.Cells[Col::CurrentPage], "https://a.example/2");
    v->TracingList.front().Title = "二";
    VisitorStateToGrid(*v, row, Context(), effects);
    EXPECT_EQ(row.Cells[Col::CurrentPage], "二");
}

// The process zone is set to New York so any use of local time would show; every value must still
// read as UTC+8.
TEST(VisitorClockText, ServerTimesAtUtcPlus8WhateverTheZone) {
    const char* old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    ::setenv("TZ", "America/New_York", 1);
    ::tzset();
    // 0 ms is midnight UTC, 08:00 at UTC+8; 16 hours is midnight of the next day there, and one
    // second earlier is "23:59".
    EXPECT_EQ(ServerClockText(0), "08:00");
    EXPECT_EQ(ServerClockText(16 * 3600 * 1000), "00:00");
    EXPECT_EQ(ServerClockText(16 * 3600 * 1000 - 1000), "23:59");
    EXPECT_EQ(ServerClockText(1700000000000), "06:13");
    EXPECT_EQ(ServerClockText(-1), "");
    // 3725 s splits into 1 h, 2 min, 5 s; a negative time or duration gives an empty text.
    EXPECT_EQ(DurationText(3725), "01:02:05");
    EXPECT_EQ(DurationText(-1), "");
    // EXPECT lets every check run to here, so the old zone is put back even when a check fails.
    if (old)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

// Each case gives the visitor's state and flags, the current picture and the value the random draw
// returns; next is the picture the toggle must pick.
TEST_F(VisitorCellsTest, BlinkToggle) {
    struct Case {
        int state;
        bool inserted, line, newChat;
        int current;
        int draw;
        int next;
    };
    // In state 2 from picture 3 with an unanswered line, draws 0 to 5 give 13 and 6 to 9 give 11;
    // states 4 and 1 keep their picture.
    const Case cases[] = {
        {2, false, true, false, 3, 5, 13},  // six in ten: 0..5
        {2, false, true, false, 3, 0, 13},
        {2, false, true, false, 3, 6, 11},  // four in ten: 6..9
        {2, false, true, false, 13, 0, 3},
        {2, false, true, false, 11, 0, 3},
        {2, false, false, true, 3, 0, 12},
        {2, false, false, true, 12, 0, 3},
        {2, false, false, false, 13, 0, 3},
        {18, false, true, false, 15, 0, 18},
        {18, true, true, false, 23, 0, 18},
        {18, true, false, true, 23, 0, 17},
        {18, true, false, true, 17, 0, 23},
        {19, false, true, false, 16, 0, 20},
        {19, false, false, true, 16, 0, 19},
        {19, false, false, false, 20, 0, 16},
        {4, false, true, true, 8, 0, 8},  // passed by the clock, never changed
        {1, false, true, true, 22, 0, 22},
    };
    for (const Case& c : cases) {
        Visitor* v = AddVisitor("b", c.state);
        v->Inserted = c.inserted;
        v->UnansweredLine = c.line;
        v->NewChat = c.newChat;
        int draws = 0;
        // The counting lambda checks that the toggle draws at most once per call.
        const int next = NextBlinkPicture(*v, c.current, [&] {
            ++draws;
            return c.draw;
        });
        EXPECT_EQ(next, c.next) << "state " << c.state << " from " << c.current;
        EXPECT_LE(draws, 1);
    }
}

// States 17, 22 and -1 have no hint and give nullptr; header hints are found by column number.
TEST(VisitorHints, StateAndHeaderHints) {
    EXPECT_STREQ(VisitorStateHint(1, false), "该访客正在请求对话，请及时处理");
    EXPECT_STREQ(VisitorStateHint(11, false), "正在对该访客执行操作，请稍候...");
    EXPECT_STREQ(VisitorStateHint(18, true), "您插入了该访客与其它客服的对话,您是多人对话的参与者");
    EXPECT_EQ(VisitorStateHint(17, false), nullptr);
    EXPECT_EQ(VisitorStateHint(22, false), nullptr);
    EXPECT_EQ(VisitorStateHint(-1, false), nullptr);
    EXPECT_EQ(VisitorHeaderHint(0), "单击此处以按状态排序");
    EXPECT_EQ(VisitorHeaderHint(1), "单击此处以按重要客户排序");
    EXPECT_EQ(VisitorHeaderHint(Col::Location), "单击此处以按地理位置排序");
}

TEST_F(VisitorCellsTest, VisitorTextsStayAsTyped) {
    const std::string hostile = "<img src=x onerror=alert(1)>";
    const std::string rtl = "\u202Eabc\u202C";
    // The length is given so every character of the literal, the control characters included, goes
    // into the text.
    const std::string control = std::string("a\x01\tb\r\nc", 8);
    const std::string big(100 * 1024, 'x');
    Visitor* v = AddVisitor("h", 0);
    v->SetCardName(hostile);
    v->EnterUrl = "javascript:alert(1)";
    v->Alias = hostile;
    v->Location = rtl;
    v->Ref = control;
    v->CurPageTitle = big;
    VisitorRow row;
    RowWriteEffects effects;
    AssignGridRow(*v, row, Context(), effects);
    EXPECT_EQ(row.Cells[Col::Name], hostile);
    EXPECT_EQ(row.Cells[Col::EntryPage], hostile);
    // Texts go into cells exactly as held, whatever markup, direction marks or control characters
    // they contain; only the link is checked.
    EXPECT_EQ(row.EntryUrl, "");  // not an http(s) address: no link
    EXPECT_EQ(row.Cells[Col::Location], rtl);
    EXPECT_EQ(row.Cells[Col::Referrer], control);
    EXPECT_EQ(row.Cells[Col::CurrentPage], big);
    // The entry page is a link only when the console's one web-address rule allows it.
    const std::pair<const char*, const char*> entries[] = {
        {"HTTPS://shop.example/x", "HTTPS://shop.example/x"},
        {"http://", ""},
        {"http://shop.example/a b", ""},  // a blank: no link
    };
    for (const auto& [url, link] : entries) {
        v->EnterUrl = url;
        AssignGridRow(*v, row, Context(), effects);
        EXPECT_EQ(row.EntryUrl, link) << url;
    }
}

// "ip地址" and "访客id" find their columns ignoring case; an unknown or empty header gives -1, and
// ReadCell of an unknown header gives an empty text.
TEST(VisitorColumns, HeadersFoundIgnoringCase) {
    EXPECT_EQ(VisitorColumnOfHeader("状态"), 0);
    EXPECT_EQ(VisitorColumnOfHeader("重要客户"), 1);
    EXPECT_EQ(VisitorColumnOfHeader("ip地址"), Col::IP);
    EXPECT_EQ(VisitorColumnOfHeader("访客id"), Col::VisitorId);
    EXPECT_EQ(VisitorColumnOfHeader("代码组名"), Col::CodeGroup);
    EXPECT_EQ(VisitorColumnOfHeader("无此列"), -1);
    EXPECT_EQ(VisitorColumnOfHeader(""), -1);
    VisitorRow row;
    EXPECT_EQ(ReadCell(row, "无此列"), "");
}

}  // namespace
