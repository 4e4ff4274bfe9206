// The subject check-box tree over the subject codec: check boxes on leaf subjects only,
// ticking by path, a renamed folder, the round trip of the subject text, the two-level
// expand toggle and the limit on address requests.
#include <gtest/gtest.h>

#include <QToolButton>

#include "LoginTestSupport.h"
#include "crm/Subject.h"
#include "ui/records/SubjectTreeView.h"

namespace Kestrum::Velquin {
namespace {

// 售前 holds 价格 (id 12), 发货 with an empty id, and 子 with the escaped caption <b>x (31); 空 is an
// empty folder; 其它 (13) sits at the top level, last in the XML.
constexpr const char* kTree =
    "<content><msg tp='836' tm='0'><dir na='售前'><subject id='12' oid='1'>价格</subject>"
    "<subject id='' oid='1'>发货</subject><dir na='子'><subject id='31' "
    "oid='1'>&lt;b&gt;x</subject>"
    "</dir></dir><dir na='空'/><subject id='13' oid='1'>其它</subject></msg></content>";

Subject Read(const std::string& text) {
    Subject s;
    s.Restore(text);
    return s;
}

// The string placed between entries in the checked text and the path list.
std::string Sep() {
    return std::string(SubjectCheckTree::kSeparator);
}

class SubjectTreeViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        Kestrum::Test::LoginTestApp();
        model = Read(kTree);
        // The "<xml/>" text and a model are given, so the address callback has no reason to run.
        tree.LoadSubjectTree("<xml/>", &model, [] {});
    }
    // Looks a node up by its captions joined with "/".
    QTreeWidgetItem* Item(const char* path) { return tree.FindNodeByPath(path); }

    Subject model;
    SubjectTreeView tree;
};

TEST_F(SubjectTreeViewTest, OnlyLeafSubjectsCarryCheckBoxes) {
    struct Row {
        const char* path;
        bool checkable;
    };
    for (const Row& r :
         {Row{"售前", false}, Row{"售前/价格", true}, Row{"售前/发货", true}, Row{"售前/子", false},
          Row{"售前/子/<b>x", true}, Row{"空", false}, Row{"其它", true}}) {
        QTreeWidgetItem* item = Item(r.path);
        ASSERT_NE(item, nullptr) << r.path;
        EXPECT_EQ((item->flags() & Qt::ItemIsUserCheckable) != 0, r.checkable) << r.path;
    }
    // A subject's title is its caption as text; a folder's subjects come before its
    // folders; the first node is selected.
    EXPECT_EQ(Item("售前/子/<b>x")->text(0).toStdString(), "<b>x");
    EXPECT_EQ(tree.topLevelItem(0)->text(0).toStdString(), "其它");
    EXPECT_EQ(tree.currentItem(), tree.topLevelItem(0));
}

TEST_F(SubjectTreeViewTest, TheSubjectTextRoundTripsThroughTheTreeByPath) {
    EXPECT_EQ(tree.CheckedText(), "");
    EXPECT_EQ(tree.CheckedPaths(), "");
    Item("售前/价格")->setCheckState(0, Qt::Checked);
    Item("售前/发货")->setCheckState(0, Qt::Checked);
    Item("其它")->setCheckState(0, Qt::Checked);
    const std::string text = tree.CheckedText();
    // Entries read "id#####path" and follow the tree's order, so 其它 comes first; 发货 has an empty
    // id and is written as its bare path.
    EXPECT_EQ(text, "13#####其它" + Sep() + "12#####售前/价格" + Sep() + "售前/发货");
    // The path list puts a separator after every path, including the last.
    EXPECT_EQ(tree.CheckedPaths(), "其它" + Sep() + "售前/价格" + Sep() + "售前/发货" + Sep());

    SubjectTreeView again;
    again.LoadSubjectTree("<xml/>", &model, [] {});
    // A fresh tree over the same model ticks the same leaves from the text alone.
    again.CheckByText(text);
    EXPECT_EQ(again.CheckedText(), text);

    // IDs play no part; a path that is gone ticks nothing; the rest is unticked.
    tree.CheckByText("99#####售前/价格" + Sep() + "售前/不存在" + Sep() + "售前");
    EXPECT_EQ(tree.CheckedText(), "12#####售前/价格");
    tree.CheckByText("");
    EXPECT_EQ(tree.CheckedText(), "");
}

TEST_F(SubjectTreeViewTest, ARenamedFolderNoLongerTicksItsOldPaths) {
    const std::string text = "12#####售前/价格" + Sep() + "13#####其它";
    // Replaces the first 售前 with 销售; in UTF-8 each of those two characters takes 3 bytes, hence a
    // length of 6.
    Subject renamed = Read(std::string(kTree).replace(std::string(kTree).find("售前"), 6, "销售"));
    tree.LoadSubjectTree("<xml/>", &renamed, [] {});
    tree.CheckByText(text);
    // The old 售前/价格 path finds nothing, so only 其它 stays ticked.
    EXPECT_EQ(tree.CheckedText(), "13#####其它");
    EXPECT_NE(Item("销售/价格"), nullptr);
    EXPECT_EQ(Item("售前/价格"), nullptr);
}

TEST_F(SubjectTreeViewTest, SelectingByPathOpensOnlyTheWayToTheNode) {
    // Opening everything first shows that selecting closes the branches off the path, such as 空.
    tree.expandAll();
    tree.SelectNodeByPath("售前/子/<b>x");
    EXPECT_EQ(tree.currentItem(), Item("售前/子/<b>x"));
    EXPECT_TRUE(Item("售前")->isExpanded());
    EXPECT_TRUE(Item("售前/子")->isExpanded());
    EXPECT_FALSE(Item("空")->isExpanded());
    tree.SelectNodeByPath("没有");
    // An unknown path selects nothing and still closes what was open.
    EXPECT_FALSE(Item("售前")->isExpanded());
}

// Two folders of three levels each; the first node is a folder.
TEST(TreeExpandToggleTest, TheButtonsCaptionSwitchesBetweenTwoLevelsAndEverythingOpen) {
    Kestrum::Test::LoginTestApp();
    Subject model = Read(
        "<content><msg tp='836' tm='0'><dir na='A'><dir na='B'><subject id='1' "
        "oid='1'>x</subject></dir></dir><dir na='C'><dir na='D'><subject id='2' "
        "oid='1'>y</subject></dir></dir></msg></content>");
    SubjectTreeView tree;
    tree.LoadSubjectTree("<xml/>", &model, [] {});
    enum Start { AllOpen, AllClosed, TwoLevel };
    struct Row {
        const char* caption;  // null: no button
        Start start;
        std::vector<bool> open;  // A, A/B, C, C/D
        const char* after;
        int image;
    };
    // Two-level means the root folders A and C are open while their sub-folders stay closed.
    const std::vector<bool> twoLevel{true, false, true, false};
    // "+" or no button at all yields the two-level view; "-" or an empty caption opens everything
    // except the first node; the image index follows the new caption.
    const Row rows[] = {
        {"+", AllOpen, twoLevel, "-", 5},
        {"+", AllClosed, twoLevel, "-", 5},
        {nullptr, AllClosed, twoLevel, nullptr, 0},
        {"-", TwoLevel, {true, true, true, true}, "+", 4},
        // The first node is left as it is.
        {"-", AllClosed, {false, true, true, true}, "+", 4},
        {"", AllClosed, {false, true, true, true}, "+", 4},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.caption ? r.caption : "no button") + " from " +
                     std::to_string(r.start));
        if (r.start == AllOpen) tree.expandAll();
        // Both the closed start and the two-level start begin from a fully collapsed tree.
        if (r.start != AllOpen) tree.collapseAll();
        if (r.start == TwoLevel) {
            tree.FindNodeByPath("A")->setExpanded(true);
            tree.FindNodeByPath("C")->setExpanded(true);
        }
        // The selection starts on a leaf; every row expects it to move to the first top-level
        // node.
        tree.setCurrentItem(tree.FindNodeByPath("C/D/y"));
        QToolButton button;
        if (r.caption) button.setText(QString::fromUtf8(r.caption));
        ToggleTreeExpand(&tree, r.caption ? &button : nullptr);
        std::vector<bool> open;
        for (const char* path : {"A", "A/B", "C", "C/D"})
            open.push_back(tree.FindNodeByPath(path)->isExpanded());
        EXPECT_EQ(open, r.open);
        if (r.caption) {
            EXPECT_EQ(button.text().toStdString(), r.after);
            EXPECT_EQ(button.property("imageIndex").toInt(), r.image);
        }
        EXPECT_EQ(tree.currentItem(), tree.topLevelItem(0));
    }

    // Click after click the one button goes back and forth.
    QToolButton button;
    // Starts from the two-level view, whose caption is "-".
    ShowTreeTwoLevel(&tree, &button);
    EXPECT_EQ(button.text().toStdString(), "-");
    for (int click = 0; click < 4; ++click) {
        ToggleTreeExpand(&tree, &button);
        // Even clicks open everything and set "+"; odd clicks go back to two levels and "-", and A
        // stays open throughout.
        const bool everything = click % 2 == 0;
        EXPECT_EQ(tree.FindNodeByPath("A/B")->isExpanded(), everything) << click;
        EXPECT_TRUE(tree.FindNodeByPath("A")->isExpanded()) << click;
        EXPECT_EQ(button.text().toStdString(), everything ? "+" : "-") << click;
    }
}

TEST_F(SubjectTreeViewTest, WithoutASubjectListTheAddressIsAskedForAtMostThreeTimes) {
    // The request counter is shared by every tree, so it is zeroed before the count and again
    // afterwards so other tests start clean.
    SubjectTreeView::ResetAddressRequests();
    int asked = 0;
    // Five loads without text or model call the callback only for the first three.
    for (int i = 0; i < 5; ++i) tree.LoadSubjectTree("", nullptr, [&] { ++asked; });
    EXPECT_EQ(asked, 3);
    EXPECT_NE(Item("售前/价格"), nullptr);  // the tree is left as it was
    SubjectTreeView::ResetAddressRequests();
}

}  // namespace
}  // namespace Kestrum::Velquin
