#pragma once
#include <string>

namespace Kestrum::Sim {

class SimChatServer;

// The chat-operation dialogs against the simulated server.
//
// TransferScenarioText: a small company (skill groups 1 "售前咨询" and 2 "售后服务"; the
// console's operator in group 1) whose colleagues answer transfers: op2 "王芳" accepts (the
// visitor then chats with op2), op3 "李娜" refuses with a reason, a transfer to group 2 is
// taken by op4 "张伟". The visitor v1 chats with the console's operator; op2 offers the
// visitor v2 to the console's operator with a reason in markup; accepting it makes the
// chat the console's. Play it with ScenarioOptions::me set to the console's operator.
const char* TransferScenarioText();

// The chat client's invitation page ("/chatClient/invite/selector.jsp"): its script
// function setInviteContent keeps every text it is given, in order, in the page's array
// window.inviteTexts (typeof checks and JSON.stringify read it back).
inline constexpr char kInvitePagePath[] = "/chatClient/invite/selector.jsp";
void ServeInvitePage(SimChatServer& server);
// The same address answered by a page without the function.
void ServeInvitePageWithoutScript(SimChatServer& server);

}  // namespace Kestrum::Sim
