// What rights and function switches decide of the window's controls, without a window:
// one row per role and permission set, one per switch.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "protocol/down/FunctionControl.h"
#include "session/ControlRules.h"
#include "session/Operator.h"

using namespace Kestrum::Velquin;
namespace Rules = Kestrum::Velquin::ControlRules;

namespace {

// "shown", "hidden" or "-" (the rights say nothing) for each control asked, and the
// enabled state of the own-status button.
std::map<std::string, std::string> Shown(const Rules::Rights& rights,
                                         const std::vector<std::string>& names) {
    std::map<std::string, std::string> out;
    for (const std::string& name : names) {
        auto it = rights.controls.find(name);
        out[name] = it == rights.controls.end() || !it->second.shown ? "-"
                    : *it->second.shown                              ? "shown"
                                                                     : "hidden";
    }
    return out;
}

// Flags come from a comma-separated code list such as "1_2,1_3". An empty list sets none, as the
// row for an operator without permissions relies on.
PermissionFlags Flags(const std::string& codes) {
    PermissionFlags flags;
    flags.SetFromCodes(codes);
    return flags;
}

// Every row below is compared on all ten of these controls, so each row must name every one of
// them.
const std::vector<std::string> kAsked = {Rules::NavigationControl(7),
                                         Rules::NavigationControl(10),
                                         "ToolButtonEndChating",
                                         "ToolButton_Monitor",
                                         "ToolButton_CloseOperator",
                                         "MenuItem_PickVisitor2",
                                         "MenuItem_PreventIP",
                                         "ToolButton_InsertChatting",
                                         "ToolButton_Chat_InsHold_Divide",
                                         "N23"};

TEST(ControlRules, RightsByRoleAndPermission) {
    struct Row {
        const char* name;
        int role;
        const char* codes;
        std::map<std::string, std::string> shown;
        // The expected values of the three booleans the rights carry beside the controls.
        bool warning, noLibrary, hiddenFilter;
    };
    const std::string nav7 = Rules::NavigationControl(7), nav10 = Rules::NavigationControl(10);
    const Row rows[] = {
        {"administrator",
         Operator::kRoleAdministrator,
         "",
         {{nav7, "shown"},
          {nav10, "shown"},
          {"ToolButtonEndChating", "-"},
          {"ToolButton_Monitor", "shown"},
          {"ToolButton_CloseOperator", "shown"},
          {"MenuItem_PickVisitor2", "-"},
          {"MenuItem_PreventIP", "-"},
          {"ToolButton_InsertChatting", "-"},
          {"ToolButton_Chat_InsHold_Divide", "-"},
          {"N23", "-"}},
         false,
         false,
         true},
        {"operator without permissions",
         Operator::kRoleOperator,
         "",
         {{nav7, "hidden"},
          {nav10, "hidden"},
          {"ToolButtonEndChating", "hidden"},
          {"ToolButton_Monitor", "hidden"},
          {"ToolButton_CloseOperator", "hidden"},
          {"MenuItem_PickVisitor2", "hidden"},
          {"MenuItem_PreventIP", "hidden"},
          {"ToolButton_InsertChatting", "hidden"},
          {"ToolButton_Chat_InsHold_Divide", "hidden"},
          {"N23", "hidden"}},
         true,
         true,
         false},
        {"taking chats",
         Operator::kRoleOperator,
         "1_1",
         {{nav7, "hidden"},
          {nav10, "hidden"},
          {"ToolButtonEndChating", "shown"},
          {"ToolButton_Monitor", "hidden"},
          {"ToolButton_CloseOperator", "hidden"},
          {"MenuItem_PickVisitor2", "shown"},
          {"MenuItem_PreventIP", "hidden"},
          {"ToolButton_InsertChatting", "hidden"},
          {"ToolButton_Chat_InsHold_Divide", "hidden"},
          {"N23", "hidden"}},
         false,
         true,
         false},
        {"monitoring, closing, company page",
         Operator::kRoleOperator,
         "1_2,1_3,3_1,2_1",
         {{nav7, "shown"},
          {nav10, "hidden"},
          {"ToolButtonEndChating", "hidden"},
          {"ToolButton_Monitor", "shown"},
          {"ToolButton_CloseOperator", "shown"},
          {"MenuItem_PickVisitor2", "hidden"},
          {"MenuItem_PreventIP", "hidden"},
          {"ToolButton_InsertChatting", "hidden"},
          {"ToolButton_Chat_InsHold_Divide", "hidden"},
          {"N23", "hidden"}},
         true,
         false,
         false},
        {"taking over chats alone shows the divider",
         Operator::kRoleOperator,
         "1_6,11_1,9_3,4_1",
         {{nav7, "hidden"},
          {nav10, "shown"},
          {"ToolButtonEndChating", "hidden"},
          {"ToolButton_Monitor", "hidden"},
          {"ToolButton_CloseOperator", "hidden"},
          {"MenuItem_PickVisitor2", "hidden"},
          {"MenuItem_PreventIP", "shown"},
          {"ToolButton_InsertChatting", "hidden"},
          {"ToolButton_Chat_InsHold_Divide", "shown"},
          {"N23", "shown"}},
         true,
         true,
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row builds rights from its role and parsed codes, then checks the asked controls
        // and the three booleans.
        const Rules::Rights rights = Rules::ForRights(row.role, Flags(row.codes));
        EXPECT_EQ(Shown(rights, kAsked), row.shown);
        EXPECT_EQ(rights.noChatRightWarning, row.warning);
        EXPECT_EQ(rights.noLibraryRight, row.noLibrary);
        EXPECT_EQ(rights.hiddenOperatorFilter, row.hiddenFilter);
    }
}

TEST(ControlRules, APermissionChangeChangesOnlyWhatItAllows) {
    const Rules::Rights before = Rules::ForRights(Operator::kRoleOperator, Flags("1_1"));
    // Adding 1_7 and 9_3 turns on seeing others' chats and managing card categories.
    const Rules::Rights after = Rules::ForRights(Operator::kRoleOperator, Flags("1_1,1_7,9_3"));
    EXPECT_EQ(before.seeOthersChats, false);
    EXPECT_EQ(after.seeOthersChats, true);
    EXPECT_EQ(before.cardCategoryManage, false);
    EXPECT_EQ(after.cardCategoryManage, true);
    std::vector<std::string> changed;
    // The loop walks the controls in `after` and looks each name up in `before` with at(), which
    // throws if `before` lacks a name. So both rights must list the same controls.
    for (const auto& [name, state] : after.controls)
        if (before.controls.at(name) != state) changed.push_back(name);
    // Only the N20 and N23 entries differ between the two permission sets.
    EXPECT_EQ(changed, (std::vector<std::string>{"N20", "N23"}));
    // The own-status button follows the right to take chats.
    EXPECT_EQ(before.controls.at("ToolButton_MyState2").enabled, true);
    // With no codes, and so without 1_1, the own-status button is disabled.
    EXPECT_EQ(Rules::ForRights(Operator::kRoleOperator, Flags(""))
                  .controls.at("ToolButton_MyState2")
                  .enabled,
              false);
    // An administrator is told nothing of what only a permission shows.
    EXPECT_EQ(Rules::ForRights(Operator::kRoleAdministrator, Flags("")).seeOthersChats,
              std::nullopt);
}

TEST(ControlRules, Switches) {
    struct Row {
        const char* name;
        void (*set)(FunctionControl&);
        std::map<std::string, bool> shown;  // the controls asked
        bool invitation;
    };
    const std::string nav3 = Rules::NavigationControl(3), nav7 = Rules::NavigationControl(7),
                      nav8 = Rules::NavigationControl(8);
    // `asked` reads the six controls with at(), so ForSwitches must report every one of them, or
    // the lookup throws.
    auto asked = [&](const Rules::Switches& s) {
        std::map<std::string, bool> out;
        for (const std::string& name :
             {nav3, nav7, nav8, std::string("MenuItem_InvitedChating2"),
              std::string("ToolButtonInvitedChating"), std::string("ToolButton_Capture")})
            out[name] = s.shown.at(name);
        return out;
    };
    const Row rows[] = {
        {"none",
         [](FunctionControl&) {},
         {{nav3, false},
          {nav7, true},
          {nav8, true},
          {"MenuItem_InvitedChating2", false},
          {"ToolButtonInvitedChating", false},
          {"ToolButton_Capture", false}},
         false},
        {"13_2 hides items 7 and 8",
         [](FunctionControl& m) { m.hideSideBarItems7And8 = true; },
         {{nav3, false},
          {nav7, false},
          {nav8, false},
          {"MenuItem_InvitedChating2", false},
          {"ToolButtonInvitedChating", false},
          {"ToolButton_Capture", false}},
         false},
        {"11_1 offers invitations in the menu only",
         [](FunctionControl& m) { m.invitation = true; },
         {{nav3, false},
          {nav7, true},
          {nav8, true},
          {"MenuItem_InvitedChating2", true},
          {"ToolButtonInvitedChating", false},
          {"ToolButton_Capture", false}},
         true},
        {"5_2 and 11_8",
         [](FunctionControl& m) {
             m.screenCapture = true;
             m.sideBarItems3And4 = true;
         },
         {{nav3, true},
          {nav7, true},
          {nav8, true},
          {"MenuItem_InvitedChating2", false},
          {"ToolButtonInvitedChating", false},
          {"ToolButton_Capture", true}},
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FunctionControl m;
        row.set(m);
        // ForSwitches takes a pointer to the switch message; the last check covers a null one.
        const Rules::Switches switches = Rules::ForSwitches(&m);
        EXPECT_EQ(asked(switches), row.shown);
        EXPECT_EQ(switches.invitation, row.invitation);
    }
    const FunctionControl none;
    // A null message gives the same switches as a default-built one.
    EXPECT_EQ(Rules::ForSwitches(nullptr), Rules::ForSwitches(&none));
}

}  // namespace
