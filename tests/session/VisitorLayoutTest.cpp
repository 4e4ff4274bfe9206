// Column layouts of the visitor list and the list logic of its two dialogs.
#include <gtest/gtest.h>

#include "config/GeneralConfig.h"
#include "session/VisitorLayout.h"

using namespace Kestrum::Velquin;
namespace Col = Kestrum::Velquin::VisitorCol;

namespace {

// Header text of each column in display order, hidden columns included, since it walks Order
// rather than the read-back layout.
std::vector<std::string> Headers(const GridColumns& columns) {
    std::vector<std::string> headers;
    for (int column : columns.Order) headers.push_back(VisitorColumnHeader(column));
    return headers;
}

// Parsing keeps every named entry in order, repeats and unknown names included, and keeps a width
// of 0 as given. A width that is not a number or is negative becomes 60, an item without '=' is
// dropped, and the quotes around "a b=7" are removed while the inner space stays.
TEST(VisitorLayout, ParseKeepsRepeatsAndRepairsWidths) {
    EXPECT_EQ(
        ParseColumnLayout("访客ID=60,姓名=0,IP地址=abc,次数=-5,无此列=70,姓名=90,裸项,\"a b=7\""),
        (ColumnLayout{{"访客ID", 60},
                      {"姓名", 0},
                      {"IP地址", 60},
                      {"次数", 60},
                      {"无此列", 70},
                      {"姓名", 90},
                      {"a b", 7}}));
    EXPECT_TRUE(ParseColumnLayout("").empty());
    const ColumnLayout layout{{"访客ID", 60}, {"a b", 7}};
    // Formatting and then parsing again gives the same list, including the quoted name with a
    // space.
    EXPECT_EQ(ParseColumnLayout(FormatColumnLayout(layout)), layout);
}

// Edition 10's default list applied to the design columns: 18 columns show in the listed order,
// every later column has width 0, and the last shown column becomes the stretch column.
TEST(VisitorLayout, EditionDefaultOrder) {
    const ColumnLayout layout =
        ParseColumnLayout(Kestrum::Velquin::AppConfig::GeneralConfig::EditionColumnList(10));
    const GridColumns columns = ApplyColumnLayout(layout, GridColumns::Design());
    const std::vector<std::string> headers = Headers(columns);
    // The first 18 headers are the two fixed columns followed by the edition's shown entries.
    const std::vector<std::string> shown(headers.begin(), headers.begin() + 18);
    EXPECT_EQ(shown, (std::vector<std::string>{
                         "状态", "重要客户", "访客ID", "记录ID", "姓名", "次数", "IP地址",
                         "访客来源", "关键词", "对话所在页面", "地理位置", "进入时刻", "等待时间",
                         "最后消息", "离开时刻", "客服", "最近访问页面", "语种"}));
    for (size_t position = 18; position < headers.size(); ++position)
        EXPECT_EQ(columns.Widths[columns.Order[position]], 0) << headers[position];
    EXPECT_EQ(columns.Widths[Col::Keyword], 80);
    EXPECT_EQ(columns.StretchColumn, Col::Language);
    // The two fixed columns keep their widths.
    EXPECT_EQ(columns.Widths[Col::State], 64);
    // Reading back returns the edition's parsed list exactly, because ReadColumnLayout leaves out
    // both the zero-width columns and the two fixed columns.
    EXPECT_EQ(ReadColumnLayout(columns), layout);
}

// For every edition from 1 to 10, reading back after applying drops only the zero-width entries,
// so the result equals the edition list without its hidden columns.
TEST(VisitorLayout, EveryEditionsLayoutReadsBackWithoutItsHiddenColumns) {
    for (int edition = 1; edition <= 10; ++edition) {
        const ColumnLayout layout = ParseColumnLayout(
            Kestrum::Velquin::AppConfig::GeneralConfig::EditionColumnList(edition));
        ColumnLayout shown;
        for (const ColumnLayoutEntry& entry : layout)
            if (entry.Width > 0) shown.push_back(entry);
        EXPECT_EQ(ReadColumnLayout(ApplyColumnLayout(layout, GridColumns::Design())), shown)
            << "edition " << edition;
    }
    // Edition 1 keeps "语种" hidden at its place in the list.
    const ColumnLayout one =
        ParseColumnLayout(Kestrum::Velquin::AppConfig::GeneralConfig::EditionColumnList(1));
    const GridColumns columns = ApplyColumnLayout(one, GridColumns::Design());
    // A hidden column still takes its place in Order: in edition 1 the language column sits at
    // position 14 with width 0.
    EXPECT_EQ(columns.Order[14], Col::Language);
    EXPECT_EQ(columns.Widths[Col::Language], 0);
}

// Each case applies a layout to the design columns, then checks the read-back list, the shown
// names, the stretch column and the two fixed leading columns.
TEST(VisitorLayout, ApplyTable) {
    struct Case {
        const char* name;
        const char* layout;
        std::vector<std::string> firstShown;
        ColumnLayout read;
        int stretch;
    };
    const Case cases[] = {
        // A repeated name moves the column twice (the later entry wins its position) and
        // takes the width of the first entry.
        {"repeat",
         "姓名=50,IP地址=60,姓名=90",
         {"IP地址", "姓名"},
         {{"IP地址", 60}, {"姓名", 50}},
         Col::Name},
        {"zero width hides", "姓名=0,IP地址=60", {"IP地址"}, {{"IP地址", 60}}, Col::IP},
        // Unknown names keep their places in the list: "语种" moves to position 5.
        {"unknown and fixed names",
         "状态=10,无此列=5,重要客户=9,语种=40",
         {"语种"},
         {{"语种", 40}},
         Col::Language},
        {"empty", "", {}, {}, -1},
        {"two shown",
         "次数=30,语种=40",
         {"次数", "语种"},
         {{"次数", 30}, {"语种", 40}},
         Col::Language},
    };
    for (const Case& c : cases) {
        const GridColumns columns =
            ApplyColumnLayout(ParseColumnLayout(c.layout), GridColumns::Design());
        const ColumnLayout read = ReadColumnLayout(columns);
        EXPECT_EQ(read, c.read) << c.name;
        std::vector<std::string> shown;
        for (const ColumnLayoutEntry& entry : read) shown.push_back(entry.Name);
        EXPECT_EQ(shown, c.firstShown) << c.name;
        // The stretch column is the last entry of the read-back list, or -1 when nothing shows, as
        // in the empty case.
        EXPECT_EQ(columns.StretchColumn, c.stretch) << c.name;
        // State and flag stay the first two columns whatever the layout says, even when it names
        // them with other widths.
        EXPECT_EQ(columns.Order[0], Col::State) << c.name;
        EXPECT_EQ(columns.Order[1], Col::Flag) << c.name;
    }
}

// The dialog first lists the layout's names that the edition also has, checked and in layout order
// with their widths as text. It then lists the edition's remaining names, unchecked and with the
// edition's widths.
TEST(VisitorLayout, ColumnDialog) {
    const ColumnLayout edition = ParseColumnLayout("访客ID=60,记录ID=60,姓名=60,次数=60");
    // The present columns first, in their order and widths; names the edition lacks go.
    std::vector<ColumnChoice> choices =
        LoadColumnChoices(ParseColumnLayout("次数=33,无此列=5,访客ID=44"), edition);
    EXPECT_EQ(choices, (std::vector<ColumnChoice>{{"次数", true, "33"},
                                                  {"访客ID", true, "44"},
                                                  {"记录ID", false, "60"},
                                                  {"姓名", false, "60"}}));
    struct Width {
        const char* typed;
        int stored;
    };
    // Among typed widths, 10 and 200 are kept while 5 and 250 fall back to 60, so the accepted
    // range includes 10 to 200. Empty or non-numeric text also gives 60, and surrounding spaces
    // are trimmed.
    for (const Width& w : {Width{"5", 60}, Width{"10", 10}, Width{"200", 200}, Width{"250", 60},
                           Width{"", 60}, Width{"x1", 60}, Width{" 42 ", 42}}) {
        choices[0].Width = w.typed;
        EXPECT_EQ(ConfirmColumnChoices(choices).front(), (ColumnLayoutEntry{"次数", w.stored}))
            << w.typed;
    }
    for (ColumnChoice& choice : choices) choice.Shown = false;
    // With every column unchecked, nothing is returned.
    EXPECT_TRUE(ConfirmColumnChoices(choices).empty());
    // "恢复默认值" then "确定": the edition's full layout.
    EXPECT_EQ(ConfirmColumnChoices(LoadColumnChoices(edition, edition)), edition);
}

// SortDialogNames puts the state name first, adds the flag name only when the second argument is
// true, then appends the layout's names.
TEST(VisitorLayout, SortDialogLists) {
    EXPECT_EQ(SortDialogNames({{"访客ID", 60}, {"姓名", 60}}, true),
              (std::vector<std::string>{"状态", "重要客户", "访客ID", "姓名"}));
    EXPECT_EQ(SortDialogNames({{"访客ID", 60}}, false),
              (std::vector<std::string>{"状态", "访客ID"}));

    std::vector<std::string> list = DefaultSortList();
    EXPECT_EQ(list, (std::vector<std::string>{"状态", "访客ID"}));
    // AddSortNames appends only names not already in the list, compared without letter case, so
    // the lower-case ID and the second IP spelling are skipped.
    AddSortNames(list, {"访客id", "IP地址", "ip地址", "姓名"});
    EXPECT_EQ(list, (std::vector<std::string>{"状态", "访客ID", "IP地址", "姓名"}));
    // MoveSortName returns the name's new index, and returns the same index when the move would
    // leave the list.
    EXPECT_EQ(MoveSortName(list, 0, -1), 0);  // up at the top
    EXPECT_EQ(MoveSortName(list, 3, +1), 3);  // down at the bottom
    EXPECT_EQ(MoveSortName(list, 1, +1), 2);
    EXPECT_EQ(list, (std::vector<std::string>{"状态", "IP地址", "访客ID", "姓名"}));
    EXPECT_EQ(RemoveSortName(list, 3), 2);  // the last: the new last is selected
    // RemoveSortName returns the index to select next: the removed index when a name now sits
    // there, and -1 once the list is empty.
    EXPECT_EQ(RemoveSortName(list, 0), 0);
    EXPECT_EQ(list, (std::vector<std::string>{"IP地址", "访客ID"}));
    // Index 1 was the last of two names, so 0 becomes the selection.
    EXPECT_EQ(RemoveSortName(list, 1), 0);
    EXPECT_EQ(RemoveSortName(list, 0), -1);
    EXPECT_TRUE(list.empty());
}

}  // namespace
