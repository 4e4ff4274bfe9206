#include "session/ControlRules.h"

#include <initializer_list>
#include <utility>

#include "protocol/down/FunctionControl.h"
#include "session/Operator.h"

namespace Kestrum::Velquin::ControlRules {

std::string NavigationControl(int item) {
    return "NavItem" + std::to_string(item);
}

Rights ForRights(int32_t role, const PermissionFlags& flags) {
    using F = PermissionFlags;
    Rights out;
    auto show = [&](std::initializer_list<const char*> names, bool shown) {
        for (const char* name : names) out.controls[name].shown = shown;
    };
    auto enable = [&](const char* name, bool enabled) { out.controls[name].enabled = enabled; };
    if (role == Operator::kRoleAdministrator) {
        for (int item : {7, 8, 9, 10}) out.controls[NavigationControl(item)].shown = true;
        show({"MenuItem_Monitor2", "MenuItem_UnMonitor2", "MenuItem_CloseOperator2", "N6",
              "MenuItem_MyStateHide", "MenuItem_MyStateHide2", "MenuItem_MyStateHide3",
              "ToolButton_Monitor", "ToolButton_Filter", "ToolButton_UnMonitor",
              "ToolButton_CloseOperator", "ToolButton13", "ToolButton16"},
             true);
        out.hiddenOperatorFilter = true;
        return out;
    }
    auto has = [&](F::Flag flag) { return flags.Get(flag); };
    const bool chats = has(F::kTakeChats);
    out.noChatRightWarning = !chats;
    show({"ToolButtonInvitedChating", "ToolButtonInitiatedChating", "ToolButtonPickVisitor",
          "ToolButton9", "ToolButton14"},
         false);
    show({"ToolButtonEndChating", "ToolButtonTransferChating", "ToolButtonAcceptTransferChating",
          "ToolButton13", "ToolButton5"},
         chats);
    enable("ToolButton_MyState2", chats);
    show({"ToolButton_Monitor", "ToolButton_UnMonitor", "ToolButton16"}, has(F::kMonitorOperators));
    show({"ToolButton_CloseOperator", "ToolButton8"}, has(F::kCloseOperators));
    show({"MenuItem_MyStateHide", "MenuItem_MyStateHide2", "MenuItem_MyStateHide3"}, false);
    out.seeOthersChats = has(F::kSeeOthersChats);
    enable("N18", chats);
    show({"MenuItem_Prevent", "N19", "N22"}, chats);
    show({"N21"}, has(F::kManageChatSubjects));
    show({"s1", "N44", "Menu_FFreUFileManger"}, has(F::kManageLibraries));
    show({"N23", "N20"}, has(F::kManageCardCategories));
    out.cardCategoryManage = has(F::kManageCardCategories);
    show({"MenuItem_InvitedChating2", "MenuItem_InitiatedChating2", "N2", "MenuItem_PickVisitor2",
          "MenuItem_EndChating2", "N16", "MenuItem_TransferChating2",
          "MenuItem_ResponseTransferChating2", "N6"},
         chats);
    show({"MenuItem_PreventIP"}, has(F::kBlockVisitors));
    show({"MenuItem_Monitor2", "MenuItem_UnMonitor2"}, has(F::kMonitorOperators));
    show({"MenuItem_CloseOperator2", "N17"}, has(F::kCloseOperators));
    enable("MenuItem_MyState3", chats);
    show({"NCloseOp", "ToolButton_NCloseOp"}, has(F::kCloseOperators));
    out.noLibraryRight = !has(F::kSeeLibraries);
    show({"TabSheet_MoniterInfo"}, has(F::kMonitoringTab));
    show({"ToolButton_InsertChatting"}, has(F::kInsertIntoChats));
    // Hidden until the chat pane's pairing shows it; its enabled state follows the visitor.
    show({"ToolButton_ExitInsertChatting"}, false);
    show({"ToolButton_HoldUpChatting"}, has(F::kTakeOverChats));
    show({"ToolButton_Chat_InsHold_Divide"}, has(F::kInsertIntoChats) || has(F::kTakeOverChats));
    const std::pair<int, F::Flag> items[] = {{7, F::kCompanyInfo},  {10, F::kManageOperators},
                                             {8, F::kWebCode},      {9, F::kSystemSettings},
                                             {5, F::kChatRecords},  {12, F::kContactCards},
                                             {13, F::kDataAnalysis}};
    for (const auto& [item, flag] : items) out.controls[NavigationControl(item)].shown = has(flag);
    return out;
}

Switches ForSwitches(const FunctionControl* message) {
    const FunctionControl none;
    const FunctionControl& m = message ? *message : none;
    Switches out;
    auto& s = out.shown;
    s["ToolButton_SendQuestionary"] = m.questionnaire || m.collectInfoTable;
    s["ToolButton_PushChart"] = m.questionnaire || m.collectInfoTable;
    s["MenuItem_SendQuestionary"] = m.questionnaire;
    s["MenuItem_SendCollectInfoTable"] = m.collectInfoTable;
    s["ToolButton_Capture"] = m.screenCapture;
    s["ToolButton_File"] = m.sendFile;
    s["ToolButton_HelpBrowse"] = m.helpBrowse;
    s["ToolButton_AddFace"] = m.emoticons;
    s["ToolButton_OpFace"] = m.emoticons;
    s["MenuItem_InvitedChating2"] = m.invitation;
    s["MenuItem_InitiatedChating2"] = m.invitation;
    s["ToolButtonInvitedChating"] = false;
    s["ToolButtonInitiatedChating"] = false;
    s[NavigationControl(8)] = !m.hideSideBarItems7And8;
    s[NavigationControl(7)] = !m.hideSideBarItems7And8;
    s[NavigationControl(3)] = m.sideBarItems3And4;
    s[NavigationControl(4)] = m.sideBarItems3And4;
    s[NavigationControl(17)] = m.sideBarItem17;
    s["TabSheet_MoniterInfo"] = m.monitoringTab;
    out.invitation = m.invitation;
    return out;
}

}  // namespace Kestrum::Velquin::ControlRules
