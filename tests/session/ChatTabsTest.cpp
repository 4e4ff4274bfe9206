#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "SessionTestSupport.h"
#include "session/ChatTabs.h"
#include "session/Visitor.h"

using namespace Kestrum::Velquin;

namespace {

class ChatTabsTest : public Kestrum::Test::SessionFixture {
protected:
    Visitor* Add(const std::string& id, int state, const std::string& name = "") {
        Visitor* v = MakeVisitor(id, state);
        v->SetCardName(name);
        visitors_[id] = v;
        return v;
    }
    void SetState(Visitor* v, int state) { agent->SetVisitorState(v, state); }
    ChatTabs::Lookup Lookup() {
        return [this](const std::string& id) -> Visitor* {
            auto it = visitors_.find(id);
            return it == visitors_.end() ? nullptr : it->second;
        };
    }
    std::vector<std::string> Captions() const {
        std::vector<std::string> out;
        for (const auto& t : tabs.Tabs()) out.push_back(t.caption);
        return out;
    }

    std::map<std::string, Visitor*> visitors_;
    ChatTabs tabs;
};

}  // namespace

TEST_F(ChatTabsTest, ActivationPicksOwnTabNewMonitoredTabOrHomePage) {
    Visitor* a = Add("a", 2, "甲");
    Visitor* b = Add("b", 2);
    Visitor* m = Add("m", 14, "监");
    Visitor* w = Add("w", 1, "候");
    EXPECT_EQ(tabs.Open(*a), 0);
    EXPECT_EQ(tabs.Open(*b), 1);
    EXPECT_EQ(tabs.Tabs()[1], (ChatTabs::Tab{"b", "b", 1, true})) << "no name: the ID";
    EXPECT_EQ(tabs.Active(), -1);

    struct Case {
        const char* name;
        Visitor* visitor;
        ChatTabs::Activation want;
        int active;
        size_t count;
    };
    const Case cases[] = {
        {"no visitor", nullptr, ChatTabs::Activation::None, -1, 2},
        {"own tab", b, ChatTabs::Activation::OwnTab, 1, 2},
        {"monitored: a tab of its own", m, ChatTabs::Activation::NewTab, 2, 3},
        {"monitored again: the same tab", m, ChatTabs::Activation::OwnTab, 2, 3},
        {"no tab, not monitored: home page", w, ChatTabs::Activation::HomePage, -1, 3},
        {"own tab again", a, ChatTabs::Activation::OwnTab, 0, 3},
    };
    for (const Case& t : cases) {
        EXPECT_EQ(tabs.Activate(t.visitor), t.want) << t.name;
        EXPECT_EQ(tabs.Active(), t.active) << t.name;
        EXPECT_EQ(tabs.Tabs().size(), t.count) << t.name;
    }
    // Activation refreshes the caption from the current name.
    a->SetCardName("甲2");
    tabs.Activate(a);
    EXPECT_EQ(tabs.Tabs()[0].caption, "甲2");
    // Picking a tab gives its visitor; the home page none.
    EXPECT_EQ(tabs.Select(2), "m");
    EXPECT_EQ(tabs.Select(-1), "");
    EXPECT_EQ(tabs.Select(7), "");
}

TEST_F(ChatTabsTest, TheTimerBlinksUnreadTabsAndDropsLeftChats) {
    Visitor* cur = Add("cur", 2, "当前");
    Visitor* act = Add("act", 16, "离开但活动");
    Visitor* unread = Add("u", 2, "未读");
    Visitor* gone = Add("gone", 2, "走了");
    Visitor* other = Add("other", 3, "别人");
    Visitor* after = Add("after", 16, "随后");
    Visitor* plain = Add("p", 2, "普通");
    for (Visitor* v : {cur, act, unread, gone, other, after, plain}) tabs.Open(*v);
    tabs.Activate(act);
    unread->NewMessageCount = 3;
    visitors_.erase("gone");

    // First tick: "gone" (index 3) goes, "other" moves into its place and waits; "after"
    // (offline) goes at its new index 4; the active and current tabs stay untouched.
    EXPECT_EQ(tabs.Tick(Lookup(), "cur"), (std::vector<int>{3, 4}));
    // The unread tab blinks: its marker goes and nine blanks stand for its caption.
    EXPECT_EQ(Captions(),
              (std::vector<std::string>{"当前", "离开但活动", "         ", "别人", "普通"}));
    EXPECT_EQ(tabs.Tabs()[2].image, -1);
    EXPECT_EQ(tabs.Active(), 1);
    // Second tick: "other" (with another operator) goes; the unread tab shows its count.
    EXPECT_EQ(tabs.Tick(Lookup(), "cur"), (std::vector<int>{3}));
    EXPECT_EQ(Captions(), (std::vector<std::string>{"当前", "离开但活动", "【3】未读", "普通"}));
    EXPECT_EQ(tabs.Tabs()[2].image, 1);
    EXPECT_TRUE(tabs.Tick(Lookup(), "cur").empty());
    EXPECT_EQ(tabs.Tabs()[2].caption, "         ");
    EXPECT_EQ(tabs.Tabs()[2].image, -1);
    EXPECT_FALSE(tabs.FollowNames(Lookup())) << "a rename waits for the lit phase";
    unread->NewMessageCount = 0;
    tabs.Tick(Lookup(), "cur");
    EXPECT_EQ(tabs.Tabs()[2].caption, "未读");

    // A removal before the active tab keeps the same tab active.
    tabs.Activate(plain);
    EXPECT_EQ(tabs.Active(), 3);
    SetState(act, 16);
    EXPECT_EQ(tabs.Tick(Lookup(), "cur"), (std::vector<int>{1}));
    EXPECT_EQ(tabs.ActiveVisitorId(), "p");
    // Ending a chat closes its tab; closing the active one leaves the home page.
    EXPECT_TRUE(tabs.Close("p"));
    EXPECT_EQ(tabs.Active(), -1);
    EXPECT_FALSE(tabs.Close("p"));
}

// A renamed visitor's tab takes the new name wherever it is (active, current or blinking)
// and keeps the unread count it shows; a tab whose visitor is gone keeps its caption.
TEST_F(ChatTabsTest, TabsFollowTheNamesTheirVisitorsHaveNow) {
    Visitor* front = Add("front", 2, "前");
    Visitor* unread = Add("u", 2, "未读");
    Visitor* trusted = Add("t", 2, "卡片");
    Add("gone", 2, "走了");
    for (const char* id : {"front", "u", "t", "gone"}) tabs.Open(*visitors_[id]);
    tabs.Activate(front);
    unread->NewMessageCount = 2;
    tabs.Tick(Lookup(), "front");  // the new tab's marker goes
    tabs.Tick(Lookup(), "front");
    ASSERT_EQ(tabs.Tabs()[1].caption, "【2】未读");
    visitors_.erase("gone");
    EXPECT_FALSE(tabs.FollowNames(Lookup())) << "nothing renamed";

    front->SetCardName("前2");
    unread->SetCardName("未读2");
    trusted->Kind = 1;
    trusted->TrustedName = "信任";
    EXPECT_TRUE(tabs.FollowNames(Lookup()));
    EXPECT_EQ(Captions(), (std::vector<std::string>{"前2", "【2】未读2", "信任", "走了"}));
    trusted->TrustedName = "  ";
    tabs.FollowNames(Lookup());
    EXPECT_EQ(tabs.Tabs()[2].caption, "t") << "a blank name: the ID";
    // In front its count goes.
    tabs.Activate(unread);
    EXPECT_EQ(tabs.Tabs()[1].caption, "未读2");
}

TEST(NextChatRule, AlternatesAndSkipsTheCurrentVisitor) {
    std::vector<std::unique_ptr<Visitor>> chatting;
    for (const char* id : {"a", "b", "c"}) chatting.push_back(std::make_unique<Visitor>(id));
    int count = 1;
    auto n = [&] { return count; };
    auto at = [&](int i) { return i >= 1 && i <= count ? chatting[i - 1].get() : nullptr; };
    NextChatRule rule;
    EXPECT_EQ(rule.Next(n, at, nullptr), nullptr) << "one chat: nothing";
    count = 2;
    Visitor* current = chatting[0].get();
    std::vector<std::string> seen;
    for (int i = 0; i < 4; ++i) {
        current = rule.Next(n, at, current);
        seen.push_back(current->ID);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"b", "a", "b", "a"}));
    // After a send the stepping starts again from the first position.
    count = 3;
    rule.Restart();
    EXPECT_EQ(rule.Next(n, at, chatting[2].get())->ID, "a");
    EXPECT_EQ(rule.Next(n, at, chatting[1].get())->ID, "c") << "b is current: skipped";
}
