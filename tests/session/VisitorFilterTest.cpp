// Which rows the visitor list shows, how they sort, and which navigation list a visitor
// is in.
#include "session/SessionLists.h"
#include "session/VisitorFilter.h"
#include "session/VisitorListFixture.h"

using namespace Kestrum::Velquin;
using Kestrum::Velquin::Test::VisitorListFixture;
namespace Col = Kestrum::Velquin::VisitorCol;

namespace {

// One minute in milliseconds, the unit of EnterTimeMs and NowMs; the time-window cases subtract
// multiples of it from now.
constexpr int64_t kMinute = 60 * 1000;

// Builds a row with only the picture, the operator cell and the enter time set; the default -1 is
// the enter time that the time-window test treats as unknown.
VisitorRow Row(int picture, std::string operators = "", int64_t entered = -1) {
    VisitorRow row;
    row.Picture = picture;
    row.Cells[Col::Operators] = std::move(operators);
    row.EnterTimeMs = entered;
    return row;
}

// Checks that default settings are inactive and accept any row, and that each kind of choice (a
// state key, an operator name, a time window) switches the filter on by itself.
TEST(VisitorFilter, ActiveWhenAnythingIsChosen) {
    VisitorFilterSettings settings;
    EXPECT_FALSE(settings.Active());
    // Everything shows while inactive, a row without a picture included.
    EXPECT_TRUE(VisitorRowAccepted(Row(-1), settings));
    settings.States.Offline = false;  // a [Filter] key alone turns it on
    EXPECT_TRUE(settings.Active());
    // Once the filter is active, picture -1 is rejected because StatePictureShown shows no picture
    // outside its known set; 7 is the picture the Offline key hides, and 21 stays because only
    // Offline is off.
    EXPECT_FALSE(VisitorRowAccepted(Row(-1), settings));
    EXPECT_FALSE(VisitorRowAccepted(Row(7), settings));
    EXPECT_TRUE(VisitorRowAccepted(Row(21), settings));
    // Each reset to defaults isolates one choice, so Active is shown to react to that choice
    // alone.
    settings = {};
    // Assigning an empty name still activates the filter: Active tests whether a name was set, not
    // its text, and the operator test below shows that an empty name then matches every cell.
    settings.OperatorName = "";
    EXPECT_TRUE(settings.Active());
    settings = {};
    settings.Window = VisitorTimeWindow::Over1Hour;
    EXPECT_TRUE(settings.Active());
}

// Table test of StatePictureShown over pictures -1 to 24 with one key off at a time: that key's
// pictures hide, while the always list and the other keys' pictures show. The pictures in no list
// (-1, 1, 2, 10 and 24) never show.
TEST(VisitorFilter, StateKeysAndAlwaysShownPictures) {
    struct Case {
        const char* name;
        // A pointer to member, so one loop can clear a different flag in each case through
        // states.*c.key.
        bool VisitorFilterStates::*key;
        std::vector<int> hidden;
    };
    const Case cases[] = {
        {"surfer", &VisitorFilterStates::Surfer, {21}},
        {"invite", &VisitorFilterStates::InviteNotResponse, {9}},
        {"wait", &VisitorFilterStates::WaitFor, {22}},
        {"me", &VisitorFilterStates::ChatWithMe, {3}},
        {"others", &VisitorFilterStates::ChatWithOthers, {4, 14}},
        {"to others", &VisitorFilterStates::TransferToOthers, {8}},
        {"to me", &VisitorFilterStates::TransferToMe, {5}},
        {"offline", &VisitorFilterStates::Offline, {7}},
    };
    const std::vector<int> always = {0, 6, 11, 12, 13, 15, 16, 17, 18, 19, 20, 23};
    for (const Case& c : cases) {
        VisitorFilterStates states;
        // Only this key is cleared; every other flag keeps its default.
        states.*c.key = false;
        for (int picture = -1; picture <= 24; ++picture) {
            const bool hidden =
                std::find(c.hidden.begin(), c.hidden.end(), picture) != c.hidden.end();
            // A picture counts as known if any key or the always list names it. In the surfer
            // case, picture 9 is known and not hidden, so it must show; picture 10 is unknown and
            // must stay hidden.
            const bool known =
                hidden || std::find(always.begin(), always.end(), picture) != always.end() ||
                picture == 21 || picture == 9 || picture == 22 || picture == 3 || picture == 4 ||
                picture == 14 || picture == 8 || picture == 5 || picture == 7;
            EXPECT_EQ(StatePictureShown(picture, states), known && !hidden)
                << c.name << " picture " << picture;
        }
    }
}

// The operator filter is a case-sensitive substring test on the operator cell. A name inside a
// comma-separated list of several operators matches, and an empty cell matches only an empty name.
TEST(VisitorFilter, OperatorNameIsContainedInTheOperatorCell) {
    VisitorFilterSettings settings;
    settings.OperatorName = "小张";
    EXPECT_TRUE(VisitorRowAccepted(Row(4, "老李【管】,小张"), settings));
    EXPECT_TRUE(VisitorRowAccepted(Row(4, "小张"), settings));
    EXPECT_FALSE(VisitorRowAccepted(Row(4, "小赵"), settings));
    EXPECT_FALSE(VisitorRowAccepted(Row(4, ""), settings));
    settings.OperatorName = "Bob";  // typed, letter case counts
    EXPECT_FALSE(VisitorRowAccepted(Row(4, "bob"), settings));
    settings.OperatorName = "";  // typed nothing: every operator cell contains it
    EXPECT_TRUE(VisitorRowAccepted(Row(4, ""), settings));
}

// Each row is checked against all three windows with the same now. A row with an unknown enter
// time counts as older than both thresholds and never as recent.
TEST(VisitorFilter, TimeWindowsCompareAbsoluteTimesAcrossMidnight) {
    // Now is 00:10 at UTC+8 on some day; the window reaches back into the day before.
    const int64_t now = (int64_t(19000) * 86400 + 16 * 3600 + 10 * 60) * 1000;
    struct Case {
        const char* name;
        int64_t entered;
        bool within30, over30, over60;
    };
    // Worked numbers: now is 16:10 UTC on day 19000. A visitor who entered 20 minutes earlier came
    // in before local midnight but is still within 30 minutes, so the filter compares absolute
    // milliseconds rather than local clock times. At 31 minutes a row is over 30 only; at 65
    // minutes it is over both.
    const Case cases[] = {
        {"00:05 today", now - 5 * kMinute, true, false, false},
        {"23:50 yesterday", now - 20 * kMinute, true, false, false},
        {"23:39 yesterday", now - 31 * kMinute, false, true, false},
        {"23:05 yesterday", now - 65 * kMinute, false, true, true},
        {"unknown", -1, false, true, true},
    };
    for (const Case& c : cases) {
        VisitorFilterSettings settings;
        // The filter takes now from NowMs in the settings, so the test fixes it there instead of
        // reading a clock.
        settings.NowMs = now;
        settings.Window = VisitorTimeWindow::Within30Minutes;
        EXPECT_EQ(VisitorRowAccepted(Row(21, "", c.entered), settings), c.within30) << c.name;
        settings.Window = VisitorTimeWindow::Over30Minutes;
        EXPECT_EQ(VisitorRowAccepted(Row(21, "", c.entered), settings), c.over30) << c.name;
        settings.Window = VisitorTimeWindow::Over1Hour;
        EXPECT_EQ(VisitorRowAccepted(Row(21, "", c.entered), settings), c.over60) << c.name;
    }
}

// Builds a row for the sort tests with the picture, ID text, count text and important flag set.
VisitorRow Sortable(int picture, std::string id, std::string count, bool flag = false) {
    VisitorRow row;
    row.Picture = picture;
    row.Cells[Col::VisitorId] = std::move(id);
    row.Cells[Col::Count] = std::move(count);
    row.ImportantFlag = flag;
    return row;
}

// Sorts a copy with VisitorRowLess and returns the IDs in order. stable_sort keeps rows that
// compare equal in their input order, which the flag-only case relies on.
std::vector<std::string> SortedIds(std::vector<VisitorRow> rows,
                                   const std::vector<VisitorSortKey>& keys) {
    std::stable_sort(rows.begin(), rows.end(), [&](const VisitorRow& a, const VisitorRow& b) {
        return VisitorRowLess(a, b, keys);
    });
    std::vector<std::string> ids;
    for (const VisitorRow& row : rows) ids.push_back(row.VisitorId());
    return ids;
}

TEST(VisitorSort, StylesAndKeyLists) {
    const std::vector<VisitorRow> rows = {Sortable(3, "b2", "10"), Sortable(21, "A1", "9", true),
                                          Sortable(3, "a3", "100"), Sortable(22, "c0", "x")};
    using Ids = std::vector<std::string>;
    // The state column sorts by its picture text ("idx:21" < "idx:22" < "idx:3").
    EXPECT_EQ(SortedIds(rows, {{Col::State, true}}), (Ids{"A1", "c0", "b2", "a3"}));
    // Visitor IDs ignore letter case; counts compare as numbers, text after them.
    EXPECT_EQ(SortedIds(rows, {{Col::VisitorId, true}}), (Ids{"A1", "a3", "b2", "c0"}));
    // Counts sort as 9 < 10 < 100, where text order would put 10 and 100 before 9; the non-numeric
    // x comes last.
    EXPECT_EQ(SortedIds(rows, {{Col::Count, true}}), (Ids{"A1", "b2", "a3", "c0"}));
    // Descending by flag puts the one flagged row first; the three others tie and keep their input
    // order b2, a3, c0.
    EXPECT_EQ(SortedIds(rows, {{Col::Flag, false}}), (Ids{"A1", "b2", "a3", "c0"}));
    // The stored default list: state, then visitor ID, one direction for both.
    EXPECT_EQ(SortedIds(rows, MultiSortKeys({"状态", "访客ID"}, true)),
              (Ids{"A1", "c0", "a3", "b2"}));
    // Ascending puts pictures 21 and 22 first; the two rows with picture 3 then tie on state and
    // fall to the ID, a3 before b2. Descending reverses both keys: b2, a3, then 22, then 21.
    EXPECT_EQ(SortedIds(rows, MultiSortKeys({"状态", "访客ID"}, false)),
              (Ids{"b2", "a3", "c0", "A1"}));
    // Names that no column carries are skipped; a list of only such names sorts by nothing.
    EXPECT_EQ(MultiSortKeys({"无此列", "ip地址", ""}, true),
              (std::vector<VisitorSortKey>{{Col::IP, true}}));
    // Name lookup ignores letter case ("ip地址" finds the IP column), and unknown or empty names are
    // dropped rather than failing the whole list. With nothing left, the key list is empty.
    EXPECT_TRUE(MultiSortKeys({"无此列"}, true).empty());
    // A single name resolves to a one-key list carrying the given direction, here descending on
    // the flag column.
    EXPECT_EQ(MultiSortKeys({"重要客户"}, false),
              (std::vector<VisitorSortKey>{{Col::Flag, false}}));
}

// Fixture for navigation membership: three lists of different kinds, and a Change helper that sets
// a visitor's state and reruns ChangeNavigationMembership over all three lists.
class VisitorNavigationTest : public VisitorListFixture {
protected:
    struct Lists {
        int chatting, transfers, waiting;
        friend bool operator==(const Lists&, const Lists&) = default;
    };
    // Index of the visitor in each list, or -1 where it is absent.
    Lists Membership(Visitor* v) const {
        return {chat_.IndexOfVisitor(v), transfers_.IndexOfVisitor(v), waiting_.IndexOfVisitor(v)};
    }
    // Returns ChangeNavigationMembership's result, which the membership test reads as whether the
    // visitor's request balloon was closed.
    bool Change(Visitor* v, int state) {
        agent_->SetVisitorState(v, state);
        return ChangeNavigationMembership(*v, chat_, transfers_, waiting_);
    }
    TNavigationList chat_{TNavigationList::kChattingWithMe};
    TNavigationList transfers_{TNavigationList::kTransfers};
    TNavigationList waiting_{TNavigationList::kRequesting};
};

// Walks one visitor through its states. State 1 puts it only on the requesting list, 3 removes it
// and reports a balloon, 5 moves it to transfers, 2 moves it to the chatting list, 12 leaves it
// where it is, and 16 removes it from all three.
TEST_F(VisitorNavigationTest, MembershipByState) {
    Visitor* v = AddVisitor("n1", -1);
    EXPECT_FALSE(Change(v, 1));
    EXPECT_EQ(Membership(v), (Lists{-1, -1, 0}));
    // Taken by another operator: it leaves the list and its request balloon closes.
    EXPECT_TRUE(Change(v, 3));
    EXPECT_EQ(Membership(v), (Lists{-1, -1, -1}));
    EXPECT_FALSE(Change(v, 20));  // previous state 3: no balloon
    EXPECT_FALSE(Change(v, 5));
    EXPECT_EQ(Membership(v), (Lists{-1, 0, -1}));
    EXPECT_FALSE(Change(v, 2));
    EXPECT_EQ(Membership(v), (Lists{0, -1, -1}));
    EXPECT_FALSE(Change(v, 12));  // in progress: unchanged
    EXPECT_EQ(Membership(v), (Lists{0, -1, -1}));
    EXPECT_FALSE(Change(v, 16));
    EXPECT_EQ(Membership(v), (Lists{-1, -1, -1}));
}

}  // namespace
