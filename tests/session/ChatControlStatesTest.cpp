// The chat controls by the current visitor's state, the operator's rights, the chat's
// participants and the pick mark; and which button of each pair shows.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "session/ChatControlStates.h"
#include "session/VisitorListFixture.h"

namespace Kestrum::Velquin {
namespace {

using C = ChatControl;

// The controls a case names, as "on"/"off"/"-" (unchanged).
std::map<std::string, std::string> Named(const ChatControlStates& s,
                                         std::initializer_list<C> controls) {
    // Of gives an optional<bool>: empty shows as "-", true as "on", false as "off". Each entry is
    // keyed by the control's name string, so expected maps are written with UI names.
    std::map<std::string, std::string> out;
    for (C c : controls) {
        auto v = s.Of(c);
        out[std::string(ChatControlName(c))] = !v ? "-" : *v ? "on" : "off";
    }
    return out;
}

ChatControlInput Plain(int state) {
    ChatControlInput in;
    in.state = state;
    in.myId = "me";
    in.hasChat = true;
    in.chatOperatorId = "other";
    in.colleagueAvailable = true;
    return in;
}
// Role 5 is what these cases use for an administrator; Plain keeps the default role.
ChatControlInput Admin(int state) {
    ChatControlInput in = Plain(state);
    in.myRole = 5;
    return in;
}

// `what` names the case in a failure message, and `want` maps control names to "on"/"off"/"-".
struct Case {
    const char* what;
    ChatControlInput in;
    std::map<std::string, std::string> want;
};

// There are five supervision controls: monitor and close operator each have a tool and a menu
// form, and unmonitor has only a tool.
const std::initializer_list<C> kSupervision = {C::MonitorTool, C::MonitorMenu, C::UnmonitorTool,
                                               C::CloseOpTool, C::CloseOpMenu};

// Monitor (tool and menu), unmonitor, close operator (tool and menu), as the rule leaves them.
std::map<std::string, std::string> Supervision(const char* monitor, const char* unmonitor,
                                               const char* close) {
    // The tool and the menu form of each pair are expected to get the same value.
    return {{"ToolButton_Monitor", monitor},
            {"MenuItem_Monitor2", monitor},
            {"ToolButton_UnMonitor", unmonitor},
            {"ToolButton_CloseOperator", close},
            {"MenuItem_CloseOperator2", close}};
}

TEST(ChatControlStates, StateRightsAndParticipantsDecideTheControls) {
    // This copies a base input, applies one tweak, and returns it, so a case can differ from Admin
    // or Plain in a single field.
    auto with = [](ChatControlInput in, auto change) {
        change(in);
        return in;
    };
    // An administrator in state 3 may monitor and close another operator's chat. The rights drop
    // when the chat's operator is also an administrator or when the administrator takes part. Each
    // single right enables only its own control; unmonitor shows only in state 14.
    const Case cases[] = {
        {"admin watching a non-admin's chat in state 3", Admin(3), Supervision("on", "off", "on")},
        {"an operator with neither right", Plain(3), Supervision("off", "off", "off")},
        {"admin watching another admin's chat",
         with(Admin(3), [](auto& in) { in.chatOperatorAdmin = true; }),
         Supervision("off", "off", "off")},
        {"admin taking part in the chat", with(Admin(3), [](auto& in) { in.meParticipant = true; }),
         Supervision("off", "off", "off")},
        {"monitoring right only, monitored chat (14)",
         with(Plain(14), [](auto& in) { in.mayMonitor = true; }), Supervision("off", "on", "off")},
        {"closing right only, state 3",
         with(Plain(3), [](auto& in) { in.mayCloseOperator = true; }),
         Supervision("off", "off", "on")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Named(ComputeChatControlStates(c.in), kSupervision), c.want) << c.what;
}

TEST(ChatControlStates, TransferAndCooperationNeedAColleague) {
    const std::initializer_list<C> names = {C::TransferTool, C::TransferMenu, C::Cooperate};
    auto in = Plain(2);
    // Without an available colleague, both transfer forms and co-operation are off. Making a
    // colleague available turns all three on in state 2.
    in.colleagueAvailable = false;
    EXPECT_EQ(Named(ComputeChatControlStates(in), names),
              (std::map<std::string, std::string>{{"ToolButtonTransferChating", "off"},
                                                  {"MenuItem_TransferChating2", "off"},
                                                  {"ToolButtoninviteJoinChat", "off"}}));
    in.colleagueAvailable = true;
    EXPECT_EQ(Named(ComputeChatControlStates(in), names),
              (std::map<std::string, std::string>{{"ToolButtonTransferChating", "on"},
                                                  {"MenuItem_TransferChating2", "on"},
                                                  {"ToolButtoninviteJoinChat", "on"}}));
    // In a transferred chat co-operation is off even though transfer is on.
    EXPECT_EQ(ComputeChatControlStates(Plain(4)).Of(C::Cooperate), false);
}

TEST(ChatControlStates, MultiPartyChatsEndFromTheToolButtonOnlyWhenInvited) {
    const std::initializer_list<C> names = {
        C::EndTool, C::EndMenu, C::ExitInsert, C::ExitCooperate, C::File,
        C::Capture, C::Remote,  C::MsgInput,   C::Cooperate,     C::RequestAssist};
    // Both inputs are in state 18. The inserted flag alone chooses between exit-insert and
    // exit-co-operation.
    auto joined = Plain(18);
    auto inserted = Plain(18);
    inserted.inserted = true;
    // In 19 (invited), the end tool is on while the end menu stays off, and file, capture and
    // co-operation are on. In 18 only one exit control is on, and input stays usable in all three.
    const Case cases[] = {
        {"19: invited into a colleague's chat",
         Plain(19),
         {{"ToolButtonEndChating", "on"},
          {"MenuItem_EndChating2", "off"},
          {"ToolButton_ExitInsertChatting", "off"},
          {"ToolButtonExitinviteJoinChat", "off"},
          {"ToolButton_File", "on"},
          {"ToolButton_Capture", "on"},
          {"ToolButton2", "off"},
          {"RichEdit_MsgInput", "on"},
          {"ToolButtoninviteJoinChat", "on"},
          {"MenuItem_RequestAssist", "on"}}},
        {"18: joined by invitation",
         joined,
         {{"ToolButtonEndChating", "off"},
          {"MenuItem_EndChating2", "off"},
          {"ToolButton_ExitInsertChatting", "off"},
          {"ToolButtonExitinviteJoinChat", "on"},
          {"ToolButton_File", "off"},
          {"ToolButton_Capture", "off"},
          {"ToolButton2", "off"},
          {"RichEdit_MsgInput", "on"},
          {"ToolButtoninviteJoinChat", "off"},
          {"MenuItem_RequestAssist", "off"}}},
        {"18: joined by inserting",
         inserted,
         {{"ToolButtonEndChating", "off"},
          {"MenuItem_EndChating2", "off"},
          {"ToolButton_ExitInsertChatting", "on"},
          {"ToolButtonExitinviteJoinChat", "off"},
          {"ToolButton_File", "off"},
          {"ToolButton_Capture", "off"},
          {"ToolButton2", "off"},
          {"RichEdit_MsgInput", "on"},
          {"ToolButtoninviteJoinChat", "off"},
          {"MenuItem_RequestAssist", "off"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Named(ComputeChatControlStates(c.in), names), c.want) << c.what;
    // The file tree follows the same split: off in 18 and on in 19. The hidden-page states leave
    // it unset.
    EXPECT_EQ(ComputeChatControlStates(joined).fileTreeEnabled, false);
    EXPECT_EQ(ComputeChatControlStates(Plain(19)).fileTreeEnabled, true);
    EXPECT_FALSE(ChatPageHiddenStates().fileTreeEnabled.has_value());
}

TEST(ChatControlStates, ThePickMarkGivesTheChattingControlsOnce) {
    // In state 8 the pick mark turns on ending and input, and asks for the mark to be cleared. The
    // same state without the mark leaves them off, so the controls come only while the mark is
    // set.
    auto marked = Plain(8);
    marked.pickFlag = true;
    const ChatControlStates first = ComputeChatControlStates(marked);
    EXPECT_TRUE(first.clearPickFlag);
    EXPECT_EQ(first.Of(C::EndTool), true);
    EXPECT_EQ(first.Of(C::MsgInput), true);
    EXPECT_TRUE(first.inputOn);
    const ChatControlStates next = ComputeChatControlStates(Plain(8));
    EXPECT_FALSE(next.clearPickFlag);
    EXPECT_EQ(next.Of(C::EndTool), false);
    EXPECT_EQ(next.Of(C::MsgInput), false);
    EXPECT_FALSE(next.inputOn);
}

TEST(ChatControlStates, OtherStatesAndTheEdgesOfTheTable) {
    // Each row: state → the one group it turns on (all others off).
    const std::initializer_list<C> names = {C::InviteTool,  C::PickTool,   C::EndTool,
                                            C::RespondTool, C::Insert,     C::HoldUp,
                                            C::MsgInput,    C::CloseOpTool};
    // Each row starts with all eight controls off, and the listed pairs overwrite their entries
    // with "on".
    auto row = [](std::initializer_list<std::pair<const char*, const char*>> on) {
        std::map<std::string, std::string> m = {
            {"ToolButtonInvitedChating", "off"},  {"ToolButtonPickVisitor", "off"},
            {"ToolButtonEndChating", "off"},      {"ToolButtonAcceptTransferChating", "off"},
            {"ToolButton_InsertChatting", "off"}, {"ToolButton_HoldUpChatting", "off"},
            {"RichEdit_MsgInput", "off"},         {"ToolButton_CloseOperator", "off"}};
        for (auto [k, v] : on) m[k] = v;
        return m;
    };
    // admin14 differs from the "14 alone" case in noParticipants and role. With participants, the
    // administrator gets close-operator in place of hold-up.
    auto admin14 = Admin(14);
    admin14.noParticipants = false;
    auto admin5 = Admin(5);
    // As in state 3, close-operator drops when the chat's operator is also an administrator;
    // accepting the transfer stays on.
    auto admin5OfAdmin = Admin(5);
    admin5OfAdmin.chatOperatorAdmin = true;
    const Case cases[] = {
        {"0", Plain(0), row({{"ToolButtonInvitedChating", "on"}})},
        {"17", Plain(17), row({{"ToolButtonInvitedChating", "on"}})},
        {"1", Plain(1), row({{"ToolButtonPickVisitor", "on"}})},
        {"4", Plain(4), row({{"ToolButtonEndChating", "on"}, {"RichEdit_MsgInput", "on"}})},
        {"20", Plain(20), row({{"ToolButton_InsertChatting", "on"}})},
        {"3", Plain(3),
         row({{"ToolButton_InsertChatting", "on"}, {"ToolButton_HoldUpChatting", "on"}})},
        {"14 with participants, admin", admin14,
         row({{"ToolButton_InsertChatting", "on"}, {"ToolButton_CloseOperator", "on"}})},
        {"14 alone", Plain(14),
         row({{"ToolButton_InsertChatting", "on"}, {"ToolButton_HoldUpChatting", "on"}})},
        {"5 admin", admin5,
         row({{"ToolButtonAcceptTransferChating", "on"}, {"ToolButton_CloseOperator", "on"}})},
        {"5 admin, chat of an admin", admin5OfAdmin,
         row({{"ToolButtonAcceptTransferChating", "on"}})},
        {"12", Plain(12), row({})},
        {"9", Plain(9), row({})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Named(ComputeChatControlStates(c.in), names), c.want) << "state " << c.what;

    // A state outside the table leaves its controls alone.
    const ChatControlStates odd = ComputeChatControlStates(Plain(21));
    EXPECT_FALSE(odd.known);
    EXPECT_FALSE(odd.Of(C::InviteTool).has_value());
    EXPECT_FALSE(odd.Of(C::MsgInput).has_value());
    EXPECT_TRUE(odd.cooperateFollowsTransfer);
    EXPECT_EQ(odd.Of(C::Insert), false);
}

TEST(ChatControlStates, InstantTypingHintCoBrowseAndSubjects) {
    // In state 2 with kind 1, instant typing, co-browsing and a marketing type set, the hint,
    // strip and co-browse tab are all turned on.
    auto in = Plain(2);
    in.instantTyping = true;
    in.coBrowsing = true;
    in.kind = 1;
    in.marketingType = "回访";
    in.displayName = "张";
    in.loginName = "zhang";
    in.userType = "VIP";
    ChatControlStates s = ComputeChatControlStates(in);
    EXPECT_EQ(s.instantStrip, true);
    EXPECT_TRUE(s.clearTyping);
    EXPECT_TRUE(s.coBrowseTab);
    EXPECT_EQ(s.coBrowseCaption, "关闭协同");
    EXPECT_EQ(s.businessHint, true);
    // The hint joins name, login name, user type and marketing type in that order, separated by
    // two spaces.
    EXPECT_EQ(s.businessHintText, "姓名:张  登录名:zhang  用户类型:VIP  主动营销类型:回访");
    // A name with a direction override cannot turn the rest of the hint.
    in.displayName = "\u202E张";
    EXPECT_EQ(ComputeChatControlStates(in).businessHintText,
              "姓名:\uFFFD张  登录名:zhang  用户类型:VIP  主动营销类型:回访");
    // A long name stands whole, as the grid's hint shows it.
    const std::string longName(40, 'z');
    in.displayName = longName;
    EXPECT_EQ(ComputeChatControlStates(in).businessHintText,
              "姓名:" + longName + "  登录名:zhang  用户类型:VIP  主动营销类型:回访");
    in.displayName = "张";
    // Not my chat: the subject panel waits.
    EXPECT_FALSE(s.subjectPanelUsable);
    in.chatOperatorId = "me";
    EXPECT_TRUE(ComputeChatControlStates(in).subjectPanelUsable);
    in.state = 14;
    EXPECT_FALSE(ComputeChatControlStates(in).subjectPanelUsable);

    auto other = Plain(4);
    other.marketingType = "回访";
    other.coBrowsing = true;
    s = ComputeChatControlStates(other);
    // In state 4 the hint is left unset, unlike the explicit false of state 19 with kind 0. The
    // co-browse tab stays off even though co-browsing is set.
    EXPECT_FALSE(s.businessHint.has_value()) << "state 4 leaves the hint as it is";
    EXPECT_FALSE(s.coBrowseTab);
    other.state = 19;
    other.kind = 0;
    EXPECT_EQ(ComputeChatControlStates(other).businessHint, false);
    // In state 19 the subject panel is usable even though the chat's operator is still "other".
    EXPECT_TRUE(ComputeChatControlStates(other).subjectPanelUsable);
}

TEST(PairedToolButtons, OneOfEachPairShowsForThoseWhoHoldItsRight) {
    // The codes are parsed into permission flags, and the map serves as the enabled test, where a
    // missing control counts as disabled. The result maps each arranged control name to whether it
    // shows.
    auto arrange = [](int role, const char* codes, std::map<C, bool> enabled) {
        PermissionFlags flags;
        flags.SetFromCodes(codes);
        std::map<std::string, bool> out;
        for (auto [c, shown] : ArrangePairedToolButtons(
                 role, flags, [&](C c) { return enabled.count(c) && enabled.at(c); }))
            out[std::string(ChatControlName(c))] = shown;
        return out;
    };
    // No right: only the co-operation pair is arranged.
    EXPECT_EQ(arrange(4, "", {{C::ExitCooperate, true}}),
              (std::map<std::string, bool>{{"ToolButtoninviteJoinChat", false},
                                           {"ToolButtonExitinviteJoinChat", true}}));
    // "1_1": pick never shows; end only when enabled and pick is not.
    auto taker = arrange(4, "1_1", {{C::EndTool, true}, {C::TransferTool, true}});
    EXPECT_EQ(taker.at("ToolButtonPickVisitor"), false);
    EXPECT_EQ(taker.at("ToolButtonEndChating"), true);
    EXPECT_EQ(taker.at("ToolButtonTransferChating"), true);
    EXPECT_EQ(taker.at("ToolButtonAcceptTransferChating"), false);
    EXPECT_EQ(taker.count("ToolButton_Monitor"), 0u);
    // In the waiting case, pick and respond are enabled, so end and transfer hide while
    // accept-transfer shows.
    auto waiting = arrange(4, "1_1", {{C::PickTool, true}, {C::RespondTool, true}});
    EXPECT_EQ(waiting.at("ToolButtonEndChating"), false);
    EXPECT_EQ(waiting.at("ToolButtonTransferChating"), false);
    EXPECT_EQ(waiting.at("ToolButtonAcceptTransferChating"), true);
    // An administrator gets every pair; both disabled shows the first.
    auto admin = arrange(5, "", {{C::UnmonitorTool, true}});
    EXPECT_EQ(admin.at("ToolButton_Monitor"), false);
    EXPECT_EQ(admin.at("ToolButton_UnMonitor"), true);
    EXPECT_EQ(admin.at("ToolButton_InsertChatting"), true);
    EXPECT_EQ(admin.at("ToolButton_ExitInsertChatting"), false);
    // Role 4 gets the insert pair through the "1_5" code, and the enabled exit-insert shows.
    EXPECT_EQ(arrange(4, "1_5", {{C::ExitInsert, true}}).at("ToolButton_ExitInsertChatting"), true);
}

class ChatControlInputTest : public Test::VisitorListFixture {};

TEST_F(ChatControlInputTest, ColleaguesCountByStatusAndHiddenOnesOnlyForAdministrators) {
    Visitor* v = AddVisitor("v1", 2);
    Operator* other = AddOperator("op2", "小李", 4);
    OpenChat(v, other, {"me"});
    // Statuses 1 to 3 count as available for everyone and 0 for no one. Status 4 counts only when
    // my role is 5.
    for (auto [status, operatorSees, adminSees] : {std::tuple{0, false, false},
                                                   {1, true, true},
                                                   {2, true, true},
                                                   {3, true, true},
                                                   {4, false, true}}) {
        other->Status = status;
        me_->Role = 4;
        EXPECT_EQ(ChatControlInputFor(*agent_, *v, false).colleagueAvailable, operatorSees)
            << status;
        me_->Role = 5;
        EXPECT_EQ(ChatControlInputFor(*agent_, *v, false).colleagueAvailable, adminSees) << status;
    }
    // OpenChat listed "me" as a participant, so meParticipant is true and noParticipants false.
    // With the third argument true, the input also carries the pick flag.
    const ChatControlInput in = ChatControlInputFor(*agent_, *v, true);
    EXPECT_TRUE(in.meParticipant);
    EXPECT_FALSE(in.noParticipants);
    EXPECT_EQ(in.chatOperatorId, "op2");
    EXPECT_TRUE(in.pickFlag);
}

}  // namespace
}  // namespace Kestrum::Velquin
