// The operator tree pane offscreen: the widget mirrors the tree's entries and order, the
// session's operator events, search and the settings menu, the operator combos, the close
// entry and the close question, clicks (and Enter, which picks nobody), collapse and
// expand, the counts and the notices.
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <functional>

#include "platform/Dialogs.h"
#include "protocol/down/GroupInfo.h"
#include "session/OperatorTreeFixture.h"
#include "ui/LoginTestSupport.h"
#include "ui/NullWindowServices.h"
#include "ui/main/operators/OperatorTreePanel.h"

using namespace Kestrum::Velquin;
using Kestrum::Velquin::Test::OperatorTreeFixture;
namespace Box = Kestrum::Platform::Box;

namespace {

// Records every call the pane makes to its host as one text line in calls, so a test can compare
// the whole sequence at once; canFocus is what CanFocusOperatorChatInput answers.
struct RecordingHost : Test::NullWindowServices {
    void ShowOnlineOperatorCount(const std::string& text) override {
        calls.push_back("count " + text);
    }
    void NotifyEvent(int index, const std::string& headline, const std::string& detail,
                     const std::string& id) override {
        // A notice line reads "notice <index> <headline>|<detail>|<id>"; the operator notices
        // checked below have an empty detail and id, e.g. "notice 15 客服 甲上线了。||".
        calls.push_back("notice " + std::to_string(index) + " " + headline + "|" + detail + "|" +
                        id);
    }
    void DelBalloonMsg(const std::string& id, int kind) override {
        calls.push_back("balloon " + id + " " + std::to_string(kind));
    }
    bool CanFocusOperatorChatInput() const override { return canFocus; }
    // Only this call writes "focus"; the click test turns canFocus off and then expects no line at
    // all, so the pane asks first.
    void FocusOperatorChatInput() override { calls.push_back("focus"); }
    std::vector<std::string> calls;
    bool canFocus = true;
};

class OperatorTreePanelTest : public OperatorTreeFixture {
protected:
    void SetUp() override {
        // The login app comes before the fixture so the widgets below have an application to live
        // in.
        Kestrum::Test::LoginTestApp();
        OperatorTreeFixture::SetUp();
        // The recording dialogs are installed before the pane exists, so every question or message
        // box it raises lands in dialogs_ and waits there until a test calls AnswerNext.
        auto dialogs = std::make_unique<Kestrum::Platform::RecordingDialogs>();
        dialogs_ = dialogs.get();
        Kestrum::Platform::SetDialogs(std::move(dialogs));
        panel_ = std::make_unique<OperatorTreePanel>(*agent_, &host_);
        // Binding comes before any operator event is raised; events raised earlier would not reach
        // the widget.
        panel_->Bind(agent_->Events());
        // filter_ starts with one line and addressee_ with none; after AttachOperatorCombos both
        // lists begin with "所有人", which is why every combo expectation starts with it.
        filter_.addItem(QString::fromUtf8("所有人"));
        panel_->AttachOperatorCombos(&addressee_, &filter_);  // the empty one gets its line
        AddGroup("g1", "客服一组");
        // The second group's name holds markup so the dumps prove captions are shown as plain
        // text.
        AddGroup("g2", "<b>客服二组</b>");
        // Raised after both groups exist, so each test starts with the two group entries in the
        // tree.
        agent_->Events().UpdateSkillIDList.Raise();
    }
    void TearDown() override {
        // The pane is destroyed first because it was built on *agent_ and &host_ and bound to the
        // agent's events; the fixture's teardown and the dialogs' removal come only after it.
        panel_.reset();
        Kestrum::Platform::SetDialogs(nullptr);
        OperatorTreeFixture::TearDown();
    }

    // An operator as the status list brings it: made, then its status stored.
    Operator* Arrive(const std::string& id, const std::string& name, int status,
                     const std::string& skills = "g1", int role = Operator::kRoleOperator) {
        // The operator is made offline, announced through OperatorStatusGroup, and only then given
        // its status, so the status change runs the same handlers as a real arrival: notices,
        // combo lines and tree entries.
        Operator* op = AddOperator(id, name, Operator::kStatusOffline, skills, 0, role);
        agent_->Events().OperatorStatusGroup.Raise(op);
        agent_->SetOperatorStatus(op, status);
        return op;
    }
    // The widget's items like OperatorTree::Dump, with each item's key and kind.
    std::string WidgetDump() const {
        std::string out;
        // std::function is needed because the lambda calls itself; each line is two spaces per
        // depth, the caption, " #" and the entry's picture, or -1 for an item with no entry,
        // matching the layout of the tree's own Dump.
        std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
            for (int i = 0; i < item->childCount(); ++i) {
                QTreeWidgetItem* child = item->child(i);
                const OperatorTreeEntry* entry = panel_->EntryOf(child);
                out += std::string(static_cast<size_t>(depth) * 2, ' ') +
                       child->text(0).toStdString() + " #" +
                       std::to_string(entry ? entry->Picture : -1) + "\n";
                // Each item must also carry its entry's key in UserRole and the kind's text in
                // UserRole + 1.
                EXPECT_EQ(child->data(0, Qt::UserRole).toString().toStdString(), entry->Key);
                EXPECT_EQ(child->data(0, Qt::UserRole + 1).toString().toStdString(),
                          OperatorEntryKindText(entry->Kind));
                walk(child, depth + 1);
            }
        };
        // Starting at the invisible root with depth 0 leaves top-level entries unindented.
        walk(panel_->TreeViewGroup->invisibleRootItem(), 0);
        return out;
    }
    std::vector<std::string> Lines(const QComboBox& box) const {
        std::vector<std::string> out;
        // Item texts in display order, including the leading "所有人" line.
        for (int i = 0; i < box.count(); ++i) out.push_back(box.itemText(i).toStdString());
        return out;
    }
    void Select(const std::string& operatorId, const std::string& group = "g1") {
        // The entry is looked up by operator and group, because an operator in two groups has one
        // entry in each.
        QTreeWidgetItem* item = panel_->ItemOf(panel_->Tree().OperatorEntry(operatorId, group));
        // ASSERT inside a void helper returns from the helper only; the test goes on, and the
        // missing id is printed.
        ASSERT_NE(item, nullptr) << operatorId;
        panel_->TreeViewGroup->setCurrentItem(item);
    }
    bool CloseEnabled() const {
        // The menu action and the tool button must always agree; the action's state is what the
        // tests check.
        EXPECT_EQ(panel_->NCloseOp->isEnabled(), panel_->ToolButton_NCloseOp->isEnabled());
        return panel_->NCloseOp->isEnabled();
    }

    RecordingHost host_;
    Kestrum::Platform::RecordingDialogs* dialogs_ = nullptr;
    QComboBox addressee_;
    QComboBox filter_;
    // Declared last, so even without TearDown it would be destroyed before host_ and the combos it
    // was given.
    std::unique_ptr<OperatorTreePanel> panel_;
};

TEST_F(OperatorTreePanelTest, WidgetMirrorsEntriesAndOrderThroughSessionEvents) {
    Arrive("o1", "张三", 1);
    Arrive("o2", "李四", 1, "g1|g2");
    Arrive("o3", "王五", 2, "");
    // 李四 arrived last yet goes first (GBK order); the widget shows it there.
    EXPECT_EQ(panel_->Tree().GroupEntry("g1")->Children.front()->Key, "o2");
    // Comparing against the tree's Dump proves the widget holds the same entries in the same
    // order.
    EXPECT_EQ(WidgetDump(), panel_->Tree().Dump());
    agent_->FindOperator("o1")->SetChatCount(2);
    // The chat count only shows in the caption after UpdateOnlineOperatorCount, so it is called
    // before the captions are compared.
    panel_->UpdateOnlineOperatorCount();
    // o2 has skills "g1|g2" and so appears under both groups; o3 has no skills and lands under the
    // ungrouped entry.
    const std::string expected =
        "客服一组 #11\n"
        "  张三  (联机) 【对话数:2】 #1\n"
        "  李四  (联机) #1\n"
        "<b>客服二组</b> #11\n"
        "  李四  (联机) #1\n"
        "未分组 #11\n"
        "  王五  (忙碌) #2\n";
    EXPECT_EQ(panel_->Tree().Dump(), expected);
    EXPECT_EQ(WidgetDump(), expected);

    // Skill change, status change, removal and group deletion, each mirrored.
    agent_->Events().OperatorSkillChange.Raise(agent_->FindOperator("o2"), {"g2"});
    agent_->SetOperatorStatus(agent_->FindOperator("o1"), Operator::kStatusAway);
    agent_->Events().RemoveOp.Raise(agent_->FindOperator("o3"));
    agent_->Events().GroupDeleted.Raise(agent_->SkillList.FindSkill("g2"));
    // After the events: o1 is away and now sorts after the online o2, the ungrouped entry stays
    // although o3 is gone, and deleting g2 removes its entry.
    EXPECT_EQ(WidgetDump(),
              "客服一组 #11\n"
              "  李四  (联机) #1\n"
              "  张三  (离开) 【对话数:2】 #3\n"
              "未分组 #11\n");
    EXPECT_EQ(WidgetDump(), panel_->Tree().Dump());

    // The other sort rule from the menu, then back.
    panel_->MenuitemGroupSortByChatCount->trigger();
    EXPECT_TRUE(panel_->MenuitemGroupSortByChatCount->isChecked());
    // Sorting by chat count puts 张三, with two chats, before 李四, with none, although 张三 is away.
    EXPECT_EQ(WidgetDump(),
              "客服一组 #11\n"
              "  张三  (离开) 【对话数:2】 #3\n"
              "  李四  (联机) #1\n"
              "未分组 #11\n");
    panel_->MenuitemGroupSortByState->trigger();
    EXPECT_EQ(WidgetDump(), panel_->Tree().Dump());
    // After switching back, the first top-level entry is the current item.
    EXPECT_EQ(panel_->TreeViewGroup->currentItem(), panel_->TreeViewGroup->topLevelItem(0));
}

TEST_F(OperatorTreePanelTest, SearchAndFilterItemsRebuild) {
    Arrive("o1", "王小明", 0);
    Arrive("o2", "李华", 1);
    // The default filter leaves the offline o1 out.
    EXPECT_EQ(panel_->Tree().OperatorEntry("o1", "g1"), nullptr);  // offline: not listed

    // The spaces around the text still match 王小明, and the search lists o1 although it is offline,
    // while 李华 does not match and goes.
    panel_->AdvEditBtnGroupSearch->setText(QString::fromUtf8(" 小明 "));
    EXPECT_NE(panel_->Tree().OperatorEntry("o1", "g1"), nullptr);
    EXPECT_EQ(panel_->Tree().OperatorEntry("o2", "g1"), nullptr);
    // The placeholder typed in leaves the tree as it is.
    panel_->AdvEditBtnGroupSearch->setText(QString::fromUtf8("搜索.."));
    EXPECT_NE(panel_->Tree().OperatorEntry("o1", "g1"), nullptr);

    // A filter item clears the search and rebuilds; the same search again rebuilds again.
    panel_->FilterItems[2]->trigger();  // online only
    // The filter empties the search field and puts the placeholder back as placeholder text, not
    // as typed text.
    EXPECT_TRUE(panel_->AdvEditBtnGroupSearch->text().isEmpty());
    EXPECT_EQ(panel_->AdvEditBtnGroupSearch->placeholderText(), QString::fromUtf8("搜索.."));
    EXPECT_EQ(panel_->Tree().OperatorEntry("o1", "g1"), nullptr);
    EXPECT_NE(panel_->Tree().OperatorEntry("o2", "g1"), nullptr);
    // Picking a filter item also hands focus back to the chat input through the host.
    EXPECT_EQ(host_.calls.back(), "focus");
    panel_->AdvEditBtnGroupSearch->setText(QString::fromUtf8(" 小明 "));
    EXPECT_NE(panel_->Tree().OperatorEntry("o1", "g1"), nullptr);

    // Clicking the checked item again changes nothing.
    const std::string before = WidgetDump();
    panel_->FilterItems[2]->trigger();
    EXPECT_EQ(WidgetDump(), before);
    EXPECT_TRUE(panel_->FilterItems[2]->isChecked());
    // Everyone brings back both operators, o1 although offline.
    panel_->FilterItems[0]->trigger();  // everyone
    EXPECT_NE(panel_->Tree().OperatorEntry("o1", "g1"), nullptr);
    EXPECT_NE(panel_->Tree().OperatorEntry("o2", "g1"), nullptr);
}

TEST_F(OperatorTreePanelTest, CombosFollowStatusesAndKeepTheSelectionAbove) {
    Arrive("o1", "甲", 1);
    Arrive("o2", "乙", 2);
    // o3 never reaches the combos, and me_ is never listed either, though it goes busy.
    Arrive("o3", "丙", 0);  // offline from the start: never listed
    agent_->SetOperatorStatus(me_, Operator::kStatusBusy);
    const std::vector<std::string> all{"所有人", "甲", "乙"};
    EXPECT_EQ(Lines(addressee_), all);
    EXPECT_EQ(Lines(filter_), all);
    // Each line's item data holds the operator id; the text is only the name.
    EXPECT_EQ(addressee_.itemData(2).toString(), "o2");

    // The addressee points at 乙 and the filter at 甲 when 乙 goes offline.
    addressee_.setCurrentIndex(2);
    filter_.setCurrentIndex(1);
    agent_->SetOperatorStatus(agent_->FindOperator("o2"), Operator::kStatusOffline);
    EXPECT_EQ(Lines(addressee_), (std::vector<std::string>{"所有人", "甲"}));
    // The addressee pointed at the removed line (index 2) and moves to the line above it (index
    // 1); the filter pointed at 甲 and stays.
    EXPECT_EQ(addressee_.currentIndex(), 1);  // the line above the one that went
    EXPECT_EQ(filter_.currentIndex(), 1);

    // Going away keeps one line; coming back online adds none.
    agent_->SetOperatorStatus(agent_->FindOperator("o1"), Operator::kStatusAway);
    agent_->SetOperatorStatus(agent_->FindOperator("o1"), Operator::kStatusOnline);
    EXPECT_EQ(Lines(filter_), (std::vector<std::string>{"所有人", "甲"}));
}

TEST_F(OperatorTreePanelTest, HiddenOperatorsInTheCombos) {
    // A plain viewer: a hidden administrator leaves, a hidden operator stays, a hidden
    // newcomer is not added.
    Arrive("a1", "管理员", 1, "g1", Operator::kRoleAdministrator);
    Arrive("o1", "甲", 1);
    agent_->SetOperatorStatus(agent_->FindOperator("a1"), Operator::kStatusHidden);
    agent_->SetOperatorStatus(agent_->FindOperator("o1"), Operator::kStatusHidden);
    Arrive("o2", "乙", Operator::kStatusHidden);
    EXPECT_EQ(Lines(addressee_), (std::vector<std::string>{"所有人", "甲"}));

    // An administrator viewer sees hidden newcomers.
    MakeAdmin(true);
    Arrive("o3", "丙", Operator::kStatusHidden);
    EXPECT_EQ(Lines(addressee_), (std::vector<std::string>{"所有人", "甲", "丙"}));
}

TEST_F(OperatorTreePanelTest, CloseEntryEnabling) {
    // One case per row: the viewer's role, whether the viewer holds the close right, the selected
    // operator's status and role, and whether the close entry must be enabled.
    struct Case {
        int viewerRole;
        bool closeRight;
        int status;
        int selectedRole;
        bool enabled;
    };
    const int admin = Operator::kRoleAdministrator, plain = Operator::kRoleOperator;
    // The rows show an administrator viewer may close a plain operator but not another
    // administrator, a plain viewer needs the close right, and an offline selection (status 0) is
    // never closable.
    const Case cases[] = {
        {admin, false, 1, plain, true},  {plain, true, 2, plain, true},
        {plain, false, 1, plain, false}, {admin, false, 1, admin, false},
        {admin, false, 4, plain, true},  {admin, false, 0, plain, false},
        {plain, true, 3, plain, true},
    };
    // Listing offline operators too lets the status-0 case be selected at all.
    panel_->FilterItems[0]->trigger();  // offline operators listed too
    int n = 0;
    for (const Case& c : cases) {
        me_->Role = c.viewerRole;
        me_->Permissions = {};
        // "1_3" is the permission code that grants the close right; otherwise the permissions stay
        // empty.
        if (c.closeRight) me_->Permissions.SetFromCodes("1_3");
        // A fresh id per case, c0 to c6, so each row adds its own operator instead of reusing the
        // last.
        const std::string id = "c" + std::to_string(n++);
        Operator* op = Arrive(id, "客服" + id, c.status, "g1", c.selectedRole);
        // The tree is rebuilt after the viewer's role and rights change, so the entries reflect
        // the new viewer.
        panel_->ShowAllOperatorGroups();
        Select(id);  // a new selection re-evaluates the entry
        EXPECT_EQ(CloseEnabled(), c.enabled) << id;
        op->Status = Operator::kStatusOffline;
    }
    // A group entry never closes anything.
    MakeAdmin(true);
    // Even for an administrator viewer, selecting a group entry leaves both the action and the
    // button disabled.
    panel_->TreeViewGroup->setCurrentItem(panel_->ItemOf(panel_->Tree().GroupEntry("g1")));
    EXPECT_FALSE(CloseEnabled());
}

// A long name stands whole in the entry's caption, the online and offline notices and the
// close question. A status the console does not know shows no name part but keeps the chat
// count and the entry's picture.
TEST_F(OperatorTreePanelTest, LongNamesStandWholeAndAnUnknownStatusShowsNoName) {
    MakeAdmin(true);
    // The name is 62 characters, 客服 followed by 60 'n', so any shortening would show in the
    // caption or the texts.
    const std::string name = "客服" + std::string(60, 'n');
    Operator* op = Arrive("o1", name, 1);
    auto caption = [&] {
        return panel_->ItemOf(panel_->Tree().OperatorEntry("o1", "g1"))->text(0).toStdString();
    };
    // A caption is the name, two spaces and the status text in parentheses.
    EXPECT_EQ(caption(), name + "  (联机)");
    Select("o1");
    panel_->NCloseOp->trigger();
    ASSERT_EQ(dialogs_->asked.size(), 1u);
    EXPECT_EQ(dialogs_->asked[0].text, "确定要关闭客服\"" + name + "\"吗？");
    // Cancelled, so nothing is sent and the test goes on with the same selection.
    dialogs_->AnswerNext(Box::kIdCancel);

    op->SetChatCount(2);
    // Status 7 is one the console has no text for.
    agent_->SetOperatorStatus(op, 7);
    // With no name part left, the caption keeps only the chat count with its leading space.
    EXPECT_EQ(caption(), " 【对话数:2】");
    EXPECT_EQ(panel_->Tree().OperatorEntry("o1", "g1")->Picture, 1);
    agent_->SetOperatorStatus(op, Operator::kStatusOffline);
    // The very first host call was the online notice from Arrive, with the whole name in its
    // headline.
    EXPECT_EQ(host_.calls.front(), "notice 15 客服 " + name + "上线了。||");
    EXPECT_NE(
        std::find(host_.calls.begin(), host_.calls.end(), "notice 15 客服 " + name + "离线了。||"),
        host_.calls.end());
}

TEST_F(OperatorTreePanelTest, CloseOperatorAsksThenLooksTheOperatorUpAgain) {
    MakeAdmin(true);
    Arrive("o1", "甲", 1);
    Arrive("o2", "乙", 1);
    Select("o1");
    panel_->NCloseOp->trigger();
    // The question is asked when the entry is triggered but answered later through AnswerNext, so
    // the pane acts on the answer, not on the trigger.
    ASSERT_EQ(dialogs_->asked.size(), 1u);
    EXPECT_EQ(dialogs_->asked[0].text, "确定要关闭客服\"甲\"吗？");
    EXPECT_EQ(dialogs_->asked[0].caption, "Tarvo在线客服平台通知");
    EXPECT_EQ(dialogs_->asked[0].type, Box::kOkCancel | Box::kIconQuestion);
    // The channel is cleared after the question is asked, so only what the answer causes is
    // counted.
    channel_->codes.clear();
    dialogs_->AnswerNext(Box::kIdCancel);
    EXPECT_TRUE(channel_->codes.empty());

    // The tool button starts the same question as the menu action.
    panel_->ToolButton_NCloseOp->click();
    dialogs_->AnswerNext(Box::kIdOk);
    // OK sends exactly one code on the channel.
    EXPECT_EQ(channel_->codes, std::vector<int32_t>{402});

    // The operator leaves the session while the question is open: nothing is sent.
    Select("o2");
    panel_->NCloseOp->trigger();
    // Erasing o2 from the agent's operators while the question is open leaves the answer nothing
    // to find, so nothing is sent.
    agent_->Operators.erase("o2");
    channel_->codes.clear();
    dialogs_->AnswerNext(Box::kIdOk);
    EXPECT_TRUE(channel_->codes.empty());

    // The pane goes while the question is open.
    Select("o1");
    panel_->NCloseOp->trigger();
    // The pane is gone before the answer arrives, and the answer must not reach it or send
    // anything.
    panel_.reset();
    dialogs_->AnswerNext(Box::kIdOk);
    EXPECT_TRUE(channel_->codes.empty());
}

TEST_F(OperatorTreePanelTest, ClicksPickTheAddresseeButNeverOneself) {
    // Giving me_ the g1 skill puts the viewer's own entry in the tree under the key "me".
    me_->Skills = "g1";
    Arrive("o1", "甲", 1);
    Arrive("o2", "乙", 1);
    agent_->SetOperatorStatus(me_, Operator::kStatusOnline);
    addressee_.setCurrentIndex(0);

    Select("me");
    // Double-clicking oneself shows an information box instead and leaves the addressee on its
    // first line.
    panel_->TreeViewGroupDblClick();
    ASSERT_EQ(dialogs_->shown.size(), 1u);
    EXPECT_EQ(dialogs_->shown[0].text, "您不能和自己对话!");
    EXPECT_EQ(dialogs_->shown[0].caption, "Tarvo在线客服平台通知");
    EXPECT_EQ(dialogs_->shown[0].type, Box::kOk | Box::kIconInformation);
    EXPECT_EQ(addressee_.currentIndex(), 0);

    Select("o2");
    host_.calls.clear();
    panel_->TreeViewGroupDblClick();
    // 乙 arrived second, so its combo line is index 2 after "所有人" and 甲; the addressee moves there
    // and the chat input gets focus.
    EXPECT_EQ(addressee_.currentIndex(), 2);
    EXPECT_EQ(host_.calls, std::vector<std::string>{"focus"});
    host_.canFocus = false;
    // The pane is shown and events processed so the tree has real geometry for the key and mouse
    // input below.
    panel_->show();
    QCoreApplication::processEvents();
    Select("o1");
    host_.calls.clear();
    // Enter on an entry picks nobody; the mouse does.
    QTreeWidget* tree = panel_->TreeViewGroup;
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) QTest::keyClick(tree, key);
    // Neither key changed the addressee; it still points at 乙 from the double click before.
    EXPECT_EQ(addressee_.currentIndex(), 2);
    tree->expandAll();
    // Expanding and scrolling give the current entry a visible, non-empty rectangle to click in.
    tree->scrollToItem(tree->currentItem());
    const QRect entry = tree->visualItemRect(tree->currentItem());
    ASSERT_FALSE(entry.isEmpty());
    // A double click as the window system delivers it: a click, then the second press.
    QWidget* area = tree->viewport();
    QTest::mouseClick(area, Qt::LeftButton, {}, entry.center());
    QTest::mouseDClick(area, Qt::LeftButton, {}, entry.center());
    QTest::mouseRelease(area, Qt::LeftButton, {}, entry.center());
    // The mouse pick moves the addressee to 甲 at index 1, and with canFocus off no focus call is
    // made.
    EXPECT_EQ(addressee_.currentIndex(), 1);
    EXPECT_TRUE(host_.calls.empty());

    // A group entry or no selection picks nobody.
    panel_->TreeViewGroup->setCurrentItem(panel_->ItemOf(panel_->Tree().GroupEntry("g1")));
    panel_->TreeViewGroupDblClick();
    panel_->TreeViewGroup->clearSelection();
    panel_->TreeViewGroupDblClick();
    // Neither the group entry nor an empty selection changed the addressee or raised another box.
    EXPECT_EQ(addressee_.currentIndex(), 1);
    EXPECT_EQ(dialogs_->shown.size(), 1u);
}

TEST_F(OperatorTreePanelTest, CollapseAndExpandSwitchButtonsAndDepartmentPictures) {
    Arrive("o1", "甲", 1);
    GroupInfo info;
    // One root item holding a single department, d1 named 销售部; the root itself carries no id or
    // name.
    auto root = std::make_unique<GroupInfoItem>();
    auto sales = std::make_unique<GroupInfoItem>();
    sales->id = "d1";
    sales->na = "销售部";
    root->children.push_back(std::move(sales));
    info.items.push_back(std::move(root));
    // The window shares the groups' change with the knowledge pane and calls the tree.
    panel_->OnGroupInfoChangedImpl(&info);
    // The department comes before the groups as the tree's first entry.
    const OperatorTreeEntry* department = panel_->Tree().Entries().front();
    ASSERT_EQ(department->Kind, OperatorEntryKind::Department);
    EXPECT_EQ(WidgetDump(), panel_->Tree().Dump());

    panel_->ToolButton_Collapse_OpList->click();
    // Collapsing disables its own button and enables the expand button, and the group items fold
    // up.
    EXPECT_FALSE(panel_->ToolButton_Collapse_OpList->isEnabled());
    EXPECT_TRUE(panel_->ToolButton_Collape_OpList->isEnabled());
    EXPECT_FALSE(panel_->ItemOf(panel_->Tree().GroupEntry("g1"))->isExpanded());
    // The department's pictures change with the collapse and change back on expand; the test
    // compares them as plain values.
    EXPECT_EQ(department->Picture, 7);
    EXPECT_EQ(department->SelectedPicture, 6);

    panel_->ToolButton_Collape_OpList->click();
    EXPECT_TRUE(panel_->ToolButton_Collapse_OpList->isEnabled());
    EXPECT_FALSE(panel_->ToolButton_Collape_OpList->isEnabled());
    EXPECT_TRUE(panel_->ItemOf(panel_->Tree().GroupEntry("g1"))->isExpanded());
    EXPECT_EQ(department->Picture, 6);

    // One entry collapsed by hand.
    panel_->ItemOf(panel_->Tree().GroupEntry("g1"))->setExpanded(false);
    // Folding one item by hand switches the buttons as the collapse button did.
    EXPECT_FALSE(panel_->ToolButton_Collapse_OpList->isEnabled());
    EXPECT_TRUE(panel_->ToolButton_Collape_OpList->isEnabled());
}

TEST_F(OperatorTreePanelTest, CountsRefreshAndNotices) {
    agent_->SetOperatorStatus(me_, Operator::kStatusOnline);
    Arrive("o1", "甲", 1);
    Arrive("o2", "乙", 2);
    agent_->SetOperatorStatus(agent_->FindOperator("o2"), Operator::kStatusOffline);
    // Only two notices and a balloon: me_ going online raises none, 甲 comes online, and 乙 going
    // offline raises the offline notice and removes the balloon keyed by its name, with kind 0.
    EXPECT_EQ(host_.calls,
              (std::vector<std::string>{"notice 15 客服 甲上线了。||",
                                        "notice 15 客服 乙离线了。||", "balloon 乙 0"}));
    host_.calls.clear();
    panel_->UpdateOnlineOperatorCount();
    panel_->UpdateOnlineOperatorCount();  // the same text is not written again
    // me_ and o1 are the ones not offline here and the text reads 2; the second identical update
    // writes nothing.
    EXPECT_EQ(host_.calls, std::vector<std::string>{"count 在线客服数：2"});

    agent_->FindOperator("o1")->SetChatCount(3);
    panel_->UpdateOnlineOperatorCount();
    // The new chat count of 3 shows in the caption after the update.
    EXPECT_EQ(panel_->ItemOf(panel_->Tree().OperatorEntry("o1", "g1"))->text(0).toStdString(),
              "甲  (联机) 【对话数:3】");

    channel_->codes.clear();
    // The refresh item resets each chat count to 0 and sends one code on the channel.
    panel_->MenuItemFreshChaterCount->trigger();
    EXPECT_EQ(agent_->FindOperator("o1")->GetChatCount(), 0);
    EXPECT_EQ(channel_->codes, std::vector<int32_t>{3003});
    panel_->UpdateOnlineOperatorCount();
    // With a count of 0 the caption drops its chat count part entirely.
    EXPECT_EQ(panel_->ItemOf(panel_->Tree().OperatorEntry("o1", "g1"))->text(0).toStdString(),
              "甲  (联机)");
}

TEST_F(OperatorTreePanelTest, PageSelectionExpandsAndSelectsOnlyTheFirstTime) {
    Arrive("o1", "甲", 1);
    // Everything folded before the page is first selected.
    panel_->TreeViewGroup->collapseAll();
    // The first selection of the page expands the first top-level entry and makes it current.
    panel_->OnOperatorPageSelected();
    EXPECT_TRUE(panel_->TreeViewGroup->topLevelItem(0)->isExpanded());
    EXPECT_EQ(panel_->TreeViewGroup->currentItem(), panel_->TreeViewGroup->topLevelItem(0));
    Select("o1");
    // A later selection leaves the operator picked by hand as the current item.
    panel_->OnOperatorPageSelected();
    EXPECT_EQ(panel_->EntryOf(panel_->TreeViewGroup->currentItem())->Key, "o1");
}

}  // namespace
