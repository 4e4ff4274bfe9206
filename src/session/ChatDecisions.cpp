#include "session/ChatDecisions.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "platform/RemoteHelpLauncher.h"
#include "session/BusinessAgent.h"
#include "util/HtmlSafe.h"
#include "util/ShownName.h"

namespace Kestrum::Velquin {
namespace {

std::string Black(const std::string& html) {
    return "<font size='3' color='#000000'>" + html + "</font>";
}

std::string InvitationSentence(const std::string& name) {
    return Black("访客 " + name + " 邀请您连接至其计算机进行远程协助，请选择接受或拒绝该邀请。");
}

}  // namespace

DecisionOutcome ClickDecisionLink(BusinessAgent& agent, const std::string& token,
                                  Platform::RemoteHelpLauncher& launcher,
                                  const std::string& programFolder) {
    Visitor* visitor = agent.GetCurVisitor();
    if (!visitor || !visitor->CurChat || !agent.FindDecisionLink(token))
        return DecisionOutcome::Ignored;
    ChattingActivity& chat = *visitor->CurChat;
    ChattingActivity::ChattingItem* line = nullptr;
    DecisionLink link;
    for (auto& item : chat.Items) {
        auto it = std::find_if(item.Links.begin(), item.Links.end(),
                               [&](const DecisionLink& l) { return l.Token == token; });
        if (it != item.Links.end()) {
            line = &item;
            link = *it;
            break;
        }
    }
    if (!line || link.VisitorID != visitor->ID) return DecisionOutcome::Ignored;

    std::shared_ptr<Visitor> keep = visitor->shared_from_this();
    const bool accept = link.LinkKind == DecisionLink::Kind::RemoteAccept;
    if (link.Step == "33" && accept) {
        // The remote-help program starts on this accept only, never on the server's offer,
        // and the visitor hears of the accept only once it runs. Until then the offer keeps
        // its links (after installing the program the operator can accept again).
        switch (agent.AcceptRemoteHelpOffer(link.VisitorID)) {
            case BusinessAgent::RemoteHelpStart::Started:
                break;
            case BusinessAgent::RemoteHelpStart::NotInstalled:
                return DecisionOutcome::Done;  // the download line was added
            case BusinessAgent::RemoteHelpStart::Failed:
                return DecisionOutcome::Ignored;  // reported in a box
        }
        // The chat may have grown meanwhile: the line is found again by its token.
        line = nullptr;
        for (auto& item : chat.Items)
            for (const DecisionLink& l : item.Links)
                if (l.Token == token) line = &item;
        if (!line) return DecisionOutcome::Ignored;
    }
    const std::string name = LineNameHtml(visitor->GetDisplayName());
    std::string text;
    std::string note;
    if (link.LinkKind == DecisionLink::Kind::FileCancel) {
        text = "<font size='3' color='#999999'>访客 " + name + " 给您传送的文件\"" +
               HtmlEscape(link.FileName) + "\"已取消</font>";
    } else if (link.Step == "33" || link.Step == "11") {
        text = InvitationSentence(name);
        note = accept ? Black("您已经接受远程协助邀请，等待对方回应...")
                      : Black("您已拒绝了访客的远程协助邀请.");
    } else if (link.Step == "12" || link.Step == "22") {
        if (accept) {
            const std::string program =
                (std::filesystem::path(programFolder) / kRemoteViewProgram).string();
            std::error_code ec;
            if (!std::filesystem::is_regular_file(program, ec) || !launcher.Start(program, {}))
                return DecisionOutcome::ProgramMissing;
        }
        text = Black("访客 " + name +
                     " 接受了您的远程协助邀请，远程协助已就绪，请选择接受或拒绝建立远程协助。");
        note = accept ? Black("已发出远程协助邀请，请等待对方回应...")
                      : Black("您已拒绝了访客的远程协助请求.");
    } else {
        return DecisionOutcome::Ignored;
    }

    // The line loses its links: a second click finds nothing.
    line->Text = std::move(text);
    line->Links.clear();
    ++chat.Revision;
    if (!note.empty()) chat.AddLine(0, ChattingActivity::kPlain, 0, note);

    if (link.LinkKind == DecisionLink::Kind::FileCancel) return DecisionOutcome::Done;
    const int type = accept ? 1 : 0;
    if (link.Step == "33") {
        const Operator* self = agent.GetOwnOperator();
        agent.ActionHalvexRemoteHelpForOperator(self ? self->OperatorID : std::string(),
                                                link.VisitorID, std::to_string(type));
    } else {
        agent.ActionRemoteStep(std::stoi(link.Step), type);
    }
    return DecisionOutcome::Done;
}

}  // namespace Kestrum::Velquin
