#pragma once
// Visitors with open chats of a given length, for the chat display benchmarks.
#include <memory>
#include <string>

#include "session/BusinessAgent.h"
#include "ui/NullWindowServices.h"
#include "ui/chat/ChatWorkspace.h"
#include "ui/frame/ControlRegistry.h"

namespace Kestrum::Velquin::Bench {

inline constexpr char kVisitorLine[] =
    "您好，我想咨询一下这款手机的价格，还有<b>别的颜色</b>吗？什么时候能发货？";

// A visitor with an open chat of `lines` visitor and operator lines, in turn.
inline Visitor* ChatOf(BusinessAgent& agent, const std::string& id, int lines) {
    Visitor* v = agent.AddVisitor(id);
    v->SetCardName("访客" + id);
    auto* chat = agent.AddActivity(std::make_unique<ChattingActivity>(
        1'700'000'000'000, v, agent.GetOwnOperator(), false, true));
    v->CurChat = chat;
    for (int i = 0; i < lines; ++i) {
        if (i % 2)
            chat->AddLine(1'700'000'000'000 + i * 1000LL, ChattingActivity::kMessage,
                          ChattingActivity::kFromOperator,
                          "<span style='font-size:9pt'>好的，请稍等，我帮您查一下。</span>");
        else
            chat->AddPeerLine(1'700'000'000'000 + i * 1000LL, ChattingActivity::kMessage,
                              ChattingActivity::kFromVisitor, kVisitorLine);
    }
    return v;
}

// The chat pane on its own, shown at 800×600, over a session whose operator is "op1".
struct ChatPaneRig {
    ChatPaneRig() {
        agent->GetOwnOperator()->OperatorID = "op1";
        pane.resize(800, 600);
        pane.show();
    }
    std::unique_ptr<BusinessAgent> agent = std::make_unique<BusinessAgent>();
    Test::NullWindowServices services;
    ControlRegistry controls;
    ChatWorkspace pane{*agent, services, controls, nullptr};
};

}  // namespace Kestrum::Velquin::Bench
