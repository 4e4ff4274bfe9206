// Server messages about running chats: visitor lines, monitored and joined chats, typing
// signals, visitor actions, transfers and refusals.
#include <climits>
#include <cstdint>
#include <string>

#include "platform/Dialogs.h"
#include "protocol/down/ChaterIsTyping.h"
#include "protocol/down/ChaterToOperatorMsg.h"
#include "protocol/down/InfoChaterAction.h"
#include "protocol/down/InstantTyping.h"
#include "protocol/down/InviteJoinMsg.h"
#include "protocol/down/JOINEDMSG_CHATERTOOPERATOR.h"
#include "protocol/down/JOINEDMSG_OPERATORTOCHATER_FOROPERATOR.h"
#include "protocol/down/MonitorMsg.h"
#include "protocol/down/RefuseTransferInfo.h"
#include "protocol/down/SurferRefuseInvite.h"
#include "protocol/down/TransferChatInfo.h"
#include "protocol/down/TransferHistoryMsg.h"
#include "session/BusinessAgent.h"
#include "session/ChatFrameLines.h"
#include "session/TypingPreview.h"
#include "util/HtmlSafe.h"
#include "util/Loger.h"
#include "util/ShownName.h"

namespace Kestrum::Velquin {

namespace {

// Only type 2 counts as a visitor; for example, a MonitorMsg with ftp 2 and ttp 4 is read as a
// line from a visitor to an operator.
bool IsVisitorType(int32_t type) {
    return type == 2;
}
// Types 3, 4 and 5 count as operators here, though the visitor branch of Apply(MonitorMsg&)
// accepts only 4 and 5 as the operator side.
bool IsOperatorType(int32_t type) {
    return type >= 3 && type <= 5;
}

// Adds one to a counter without running over.
void CountUp(int32_t& counter) {
    // At INT32_MAX the counter stays put, so a flood of lines leaves NewMessageCount at the
    // maximum instead of wrapping to a negative count.
    if (counter < INT32_MAX) ++counter;
}

}  // namespace

// The visitor is marked as having an unanswered line even without an open chat; everything after
// the CurChat check only happens when a chat is open.
void BusinessAgent::Apply(ChaterToOperatorMsg& m) {
    Visitor* visitor = FindVisitor(m.fid);
    if (!visitor) return LogDropped(m, m.fid);
    visitor->UnansweredLine = true;
    if (!visitor->CurChat) return;
    KeepChatWrittenInAfterRelogin(*visitor);
    visitor->CurChat->AddPeerLine(m.GetTm(), ChattingActivity::kMessage,
                                  ChattingActivity::kFromVisitor, m.text);
    visitor->LastLineTime = m.GetTm();
    // UnansweredSince2 is cleared only in this handler, not in the joined-chat variant below.
    CountUp(visitor->NewMessageCount);
    visitor->UnansweredSince2 = 0;
    visitor->WrittenFlag = true;
    // Only -1 is turned into 0; any other running value is left untouched, so a wait already being
    // counted keeps going.
    if (visitor->UnansweredSince == -1) visitor->UnansweredSince = 0;
    NotifyChatChanged(*visitor);
    // Listeners get the raw text, while the chat line keeps the text exactly as the server sent
    // it.
    events_.VisitorSendMsgToMe.Raise(visitor, m.text, 0);
}

void BusinessAgent::Apply(MonitorMsg& m) {
    const int64_t tm = m.GetTm();
    // A monitored line runs between a visitor (type 2) and an operator of type 4 or 5, in either
    // direction. For ftp 5 and ttp 2, toVisitor is true, so the visitor id is tid and the operator
    // id is fid.
    const bool fromVisitor = IsVisitorType(m.ftp) && (m.ttp == 4 || m.ttp == 5);
    const bool toVisitor = (m.ftp == 4 || m.ftp == 5) && IsVisitorType(m.ttp);
    if (fromVisitor || toVisitor) {
        Visitor* visitor = FindVisitor(fromVisitor ? m.fid : m.tid);
        Operator* op = FindOperator(fromVisitor ? m.tid : m.fid);
        if (!visitor || !op || !visitor->CurChat) return LogDropped(m, fromVisitor ? m.fid : m.tid);
        // The start-of-monitoring notice is written only on the first monitored line seen for this
        // operator, because Monitored stays true afterwards.
        if (!op->Monitored) {
            op->Monitored = true;
            // Every chat of the operator shows from now on that it is monitored.
            const auto chats = op->Chats;
            // The loop runs over a copy of the operator's chat list, so it keeps going even if
            // SetVisitorState or AddLine changes op->Chats.
            for (ChattingActivity* chat : chats) {
                Visitor* chater = chat ? chat->GetChater() : nullptr;
                if (!chater || !chater->CurChat) continue;
                chater->CurChat->AddLine(tm, ChattingActivity::kPlain, 0,
                                         "<font size='3' color='#ff8833'>对客服 " +
                                             LineNameHtml(op->Name) + " 的监控开始于" +
                                             ServerTimeText(tm) + "</font>");
                SetVisitorState(chater, 14);
            }
            // Handlers of MonitoringOperator may change the visitor list, so the visitor is looked
            // up again by id before the line is added.
            events_.MonitoringOperator.Raise(op);
        }
        visitor = FindVisitor(fromVisitor ? m.fid : m.tid);
        if (!visitor || !visitor->CurChat) return;
        if (fromVisitor) {
            KeepChatWrittenInAfterRelogin(*visitor);
            visitor->CurChat->AddPeerLine(tm, ChattingActivity::kMessage,
                                          ChattingActivity::kFromVisitor, m.text);
        } else {
            // Operator lines are stored as joined lines named after the monitored operator;
            // visitor lines are plain messages.
            auto& item = visitor->CurChat->AddPeerLine(tm, ChattingActivity::kJoined,
                                                       ChattingActivity::kFromOperator, m.text);
            item.SenderName = op->Name;
        }
        visitor->LastLineTime = tm;
        NotifyChatChanged(*visitor);
        return;
    }
    if (IsOperatorType(m.ftp) && IsOperatorType(m.ttp)) {
        Operator* from = FindOperator(m.fid);
        Operator* to = FindOperator(m.tid);
        Operator* me = GetOwnOperator();
        // Lines involving our own operator, or an operator talking to itself, are not added to the
        // shared operator chat and are logged as dropped.
        if (!from || !to || from == me || to == me || from == to) return LogDropped(m, m.fid);
        OperatorChattingActivity::OperatorChattingItem item;
        item.Time = tm;
        item.Kind = 0;
        item.From = Operators.at(m.fid);
        item.To = Operators.at(m.tid);
        // Text between other operators passes through SanitizeChatHtml before it is stored, unlike
        // the visitor lines above.
        item.Text = SanitizeChatHtml(m.text);
        OperatorChat->Items.push_back(std::move(item));
        events_.OperatorChatChanged.Raise();
        return;
    }
    LogDropped(m, m.fid);
}

void BusinessAgent::Apply(InstantTyping& m) {
    Visitor* visitor = FindVisitor(m.vid);
    // Typing previews only matter for the visitor currently shown; previews for any other visitor
    // are ignored silently.
    if (!visitor || visitor != curVisitor_) return;
    // The chat's Flag makes ViewInstantTyping fire once per chat, on the first preview.
    if (visitor->CurChat && !visitor->CurChat->Flag) {
        visitor->CurChat->Flag = true;
        events_.ViewInstantTyping.Raise();
    }
    pugi::xml_node element = m.GetElement();
    // A message without an element sends an empty preview to listeners.
    events_.InstantTyping.Raise(element ? TypingPreviewText(element) : std::string());
}

void BusinessAgent::Apply(ChaterIsTyping& m) {
    Visitor* visitor = FindVisitor(m.vid);
    if (visitor && visitor == curVisitor_) events_.ChaterIsTyping.Raise();
}

void BusinessAgent::Apply(JOINEDMSG_OPERATORTOCHATER_FOROPERATOR& m) {
    Visitor* visitor = FindVisitor(m.vid);
    if (!visitor) return LogDropped(m, m.vid);
    visitor->UnansweredLine = true;
    if (!visitor->CurChat) return;
    // The operator's name is set only when that operator is known; otherwise the joined line has
    // no sender name.
    auto& item = visitor->CurChat->AddPeerLine(m.GetTm(), ChattingActivity::kJoined,
                                               ChattingActivity::kFromVisitor, m.text);
    if (Operator* op = FindOperator(m.oid)) item.SenderName = op->Name;
    visitor->LastLineTime = m.GetTm();
    CountUp(visitor->NewMessageCount);
    NotifyChatChanged(*visitor);
}

void BusinessAgent::Apply(JOINEDMSG_CHATERTOOPERATOR& m) {
    Visitor* visitor = FindVisitor(m.vid);
    if (!visitor) return LogDropped(m, m.vid);
    visitor->UnansweredLine = true;
    if (!visitor->CurChat) return;
    KeepChatWrittenInAfterRelogin(*visitor);
    visitor->CurChat->AddPeerLine(m.GetTm(), ChattingActivity::kMessage,
                                  ChattingActivity::kFromVisitor, HtmlEscape(m.text));
    visitor->LastLineTime = m.GetTm();
    CountUp(visitor->NewMessageCount);
    if (visitor->UnansweredSince == -1) visitor->UnansweredSince = 0;
    NotifyChatChanged(*visitor);
    events_.VisitorSendMsgToMe.Raise(visitor, m.text, 0);
}

void BusinessAgent::Apply(InfoChaterAction& m) {
    Visitor* visitor = FindVisitor(m.vid);
    if (!visitor || !visitor->CurChat) return LogDropped(m, m.vid);
    // The grey action notice is added with time 0, while LastLineTime takes the message time.
    visitor->CurChat->AddLine(
        0, ChattingActivity::kPlain, 0,
        "<font size='3' color='#999999'>" + SanitizeChatHtml(m.text) + "</font>");
    visitor->UnansweredLine = true;
    visitor->LastLineTime = m.GetTm();
    CountUp(visitor->NewMessageCount);
    // This raises CurChatChanged directly instead of going through NotifyChatChanged.
    events_.CurChatChanged.Raise();
    events_.VisitorSendMsgToMe.Raise(visitor, m.text, 0);
}

void BusinessAgent::Apply(RefuseTransferInfo& m) {
    Visitor* visitor = FindVisitor(m.vid);
    if (!visitor) return LogDropped(m, m.vid);
    // A refused transfer puts the visitor back in the state it held before the transfer.
    SetVisitorState(visitor, visitor->GetPrevState());
    events_.MyTransferRefused.Raise(visitor, m.text);
}

void BusinessAgent::Apply(TransferChatInfo& m) {
    Operator* op = FindOperator(m.oid);
    Visitor* visitor = FindVisitor(m.vid);
    if (!op || !visitor || !visitor->CurChat) return LogDropped(m, m.vid);
    visitor->CurChat->EditHandOver().Reason = m.text;
    // The hand-over reason is stored on the open chat before the visitor moves to state 5 and
    // listeners are told.
    SetVisitorState(visitor, 5);
    events_.OperatorTransferChatToMe.Raise(op, visitor, m.text);
}

void BusinessAgent::Apply(SurferRefuseInvite& m) {
    Visitor* visitor = FindVisitor(m.vid);
    if (!visitor) return LogDropped(m, m.vid);
    // The visitor returns to state 0 only if it is still in state 17; in any other state, only the
    // event is raised.
    if (visitor->GetState() == 17) SetVisitorState(visitor, 0);
    events_.MyInviteRefused.Raise(visitor);
}

void BusinessAgent::Apply(TransferHistoryMsg& m) {
    Visitor* visitor = FindVisitor(m.vid);
    if (!visitor) return LogDropped(m, m.vid);
    // The lines name the chat's operator: without it the history is not shown.
    Operator* op = FindOperator(m.oid);
    if (!op) return LogDropped(m, m.oid, true);
    const auto& lines = m.items;
    // Each frame line names the operator and the visitor, with a server time text produced by
    // passing true.
    auto frame = [&](const char* what, int64_t time) {
        return ChatFrameLines::HistoryLine(op->Name, visitor->GetDisplayName(), what,
                                           ServerTimeText(time, true));
    };
    auto addLines = [&](ChattingActivity& chat) {
        using Line = TransferHistoryMsg::HistoryMsgContent;
        for (const Line& line : lines) {
            // Lines from any other speaker kind are skipped.
            if (line.speaker == Line::kOperator) {
                chat.AddPeerLine(line.tm, ChattingActivity::kMessage,
                                 ChattingActivity::kFromOperator, line.content);
            } else if (line.speaker == Line::kVisitor) {
                chat.AddPeerLine(line.tm, ChattingActivity::kMessage,
                                 ChattingActivity::kFromVisitor, line.content);
            } else if (line.speaker == Line::kJoined) {
                chat.AddPeerLine(line.tm, ChattingActivity::kJoined, ChattingActivity::kFromVisitor,
                                 line.content)
                    .SenderName = line.na;
            }
        }
    };
    const int32_t state = visitor->GetState();
    // In state 14 the history replaces what the visitor already shows. Revision is raised after
    // Items is cleared so that views holding the old lines notice the change.
    if (state == 14) {
        // A monitored chat is shown from its start again: the earlier chats leave the
        // visitor's list (they stay in the session's), the open chat's lines go.
        visitor->PastChats.clear();
        if (visitor->CurChat) {
            visitor->CurChat->Items.clear();
            ++visitor->CurChat->Revision;
        }
    }
    // In states 14 and 18 the history goes into the open chat under a start frame dated by the
    // first line; no end frame is added, since that chat is still running.
    if (state == 14 || state == 18) {
        ChattingActivity* chat = visitor->CurChat;
        if (!chat) return LogDropped(m, m.vid);
        if (!lines.empty()) {
            chat->AddLine(lines.front().tm, ChattingActivity::kPlain, 0,
                          frame(" 的对话开始于", lines.front().tm));
            addLines(*chat);
        }
    } else {
        ChattingActivity* chat = nullptr;
        // The search runs from the newest past chat back, so the latest earlier chat with this
        // operator gets the lines.
        for (auto it = visitor->PastChats.rbegin(); it != visitor->PastChats.rend(); ++it)
            if (*it && (*it)->GetOp() == op) {
                chat = *it;
                break;
            }
        // A new past chat is created only when there are lines. It starts at the first line's
        // time, is marked ended, and takes the last line's time as its end time.
        if (!chat && !lines.empty()) {
            // The chat keeps its start time in ms, as every other chat does.
            auto made = std::make_unique<ChattingActivity>(lines.front().tm, visitor, op, false,
                                                           true, clock_);
            made->Ended = true;
            made->EndTime = lines.back().tm;
            chat = AddActivity(std::move(made));
            visitor->PastChats.push_back(chat);
        }
        if (chat && !lines.empty()) {
            // The past chat is closed off with both a start frame and an end frame, each added
            // with time 0.
            chat->AddLine(0, ChattingActivity::kPlain, 0, frame(" 的对话开始于", lines.front().tm));
            addLines(*chat);
            chat->AddLine(0, ChattingActivity::kPlain, 0, frame(" 的对话结束于", lines.back().tm));
        }
    }
    NotifyChatChanged(*visitor);
}

void BusinessAgent::Apply(InviteJoinMsg& m) {
    Visitor* visitor = FindVisitor(m.vid);
    Operator* op = FindOperator(m.oid);
    // The id logged is whichever of the two could not be found, checking the visitor first.
    if (!visitor || !op) return LogDropped(m, visitor ? m.oid : m.vid);
    // Asked without waiting: messages go on arriving while the box is open, and may take
    // the visitor or the operator away before the answer comes.
    Platform::GetDialogs().Ask(
        "是否接受 " + FullShownName(op->Name) + "的邀请，加入协同对话？", "Tarvo在线客服平台通知",
        Platform::Box::kYesNo | Platform::Box::kIconQuestion,
        [life = std::weak_ptr<char>(life_), this, vid = m.vid, oid = m.oid](int button) {
            // The weak pointer tells whether this agent is still alive when the answer comes; if
            // it is gone, the answer is ignored.
            if (life.lock()) AnswerJoinInvitation(vid, oid, button);
        });
}

void BusinessAgent::AnswerJoinInvitation(const std::string& visitorId,
                                         const std::string& operatorId, int button) {
    // The lookups and the reply run inside a ModelOperation scope on this agent.
    ModelOperation operation(*this);
    Visitor* visitor = FindVisitor(visitorId);
    // The visitor and operator are looked up again by id, since either may have left while the
    // question was open.
    if (!visitor || !FindOperator(operatorId)) {
        Log().Warn("BusinessAgent::AnswerJoinInvitation",
                   "type 855 id " + (visitor ? operatorId : visitorId) + " gone");
        return;
    }
    // Only a Yes answer sends 1; No or any other button sends 0.
    ActionAcceptParticipate(visitor, operatorId, button == Platform::Box::kIdYes ? 1 : 0);
}

}  // namespace Kestrum::Velquin
