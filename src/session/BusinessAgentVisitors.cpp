// Server messages that make visitors appear, change and disappear: a chat request, the
// chats in progress, browsing, pages opened, leaving and removal.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "config/ConfigModule.h"
#include "protocol/down/ChaterInfoGroup.h"
#include "protocol/down/PersonLogoutOrNotExistInfo.h"
#include "protocol/down/RemoveVisitor.h"
#include "protocol/down/SurferInfo.h"
#include "protocol/down/TracingInfo.h"
#include "protocol/down/WaitForAcceptInfo.h"
#include "session/BusinessAgent.h"
#include "session/ChatFrameLines.h"
#include "util/HtmlSafe.h"
#include "util/Loger.h"
#include "util/ShownName.h"

namespace Kestrum::Velquin {

namespace {

constexpr size_t kSoftVisitorLimit = 150;  // above it, offline visitors are cleared away
constexpr size_t kHardVisitorLimit = 170;  // above it, no new browsing visitor is taken
constexpr size_t kTracingPages = 20;

bool IsBlankText(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return c <= ' '; });
}

const char* kOrange = "<font size='3' color='#ff8833'>";

}  // namespace

void BusinessAgent::Apply(WaitForAcceptInfo& m) {
    Visitor* visitor = FindOrCreateVisitor(m.vid, m.vtp, m);
    if (!visitor) return;
    visitor->EnterTime = m.etm;
    visitor->VisitorType = m.vtp;
    visitor->SetCardName(m.vna);
    visitor->Ckid = m.ckid;
    visitor->Tms = m.tms;
    visitor->IP = m.ip;
    visitor->RequestWaitSeconds = 0;
    SetPlace(*visitor, m.cou, m.pvc, m.ct);
    if (visitor->Language.empty()) visitor->Language = m.lan;
    if (ChattingActivity* chat = visitor->CurChat) {
        if (chat->GetOp() == GetOwnOperator()) {
            EndOwnChat(*visitor, m.GetTm());
            NotifyChatChanged(*visitor);
        }
        visitor->Inserted = false;
        visitor->TakenOver = false;
        ArchiveOpenChat(*visitor, m.GetTm(), false);
    }
    SetVisitorState(visitor, 1);
    events_.VisitorWaitForChatting.Raise(visitor);
}

void BusinessAgent::Apply(ChaterInfoGroup& m) {
    for (const ChaterInfo& entry : m.items) {
        Visitor* visitor = nullptr;
        try {
            if (Visitors.size() > kSoftVisitorLimit) events_.AutoRemoveOfflineVisitor.Raise();
            Operator* op = FindOperator(entry.oid);
            if (!op) {
                // A chat of an operator the console does not know yet: skipped, the other
                // chats of the list still apply.
                Log().Warn("BusinessAgent.LM_D_TYPE_CHATERINFO",
                           "unknown operator " + entry.oid + " for visitor " + entry.vid);
                continue;
            }
            visitor = FindVisitor(entry.vid);
            if (!visitor) {
                visitor = FindOrCreateVisitor(entry.vid, entry.vtp, m);
                if (!visitor) continue;
                visitor->EnterTime = m.GetTm();
            }
            ApplyChaterInfo(entry, *op, m);
        } catch (const std::exception& e) {
            Log().Error("BusinessAgent.LM_D_TYPE_CHATERINFO", e.what());
        }
        if (visitor && visitor == curVisitor_ && FindVisitor(entry.vid) == visitor) {
            events_.CurChatChanged.Raise();
            events_.CurTracingListChanged.Raise();
        }
    }
}

bool BusinessAgent::ResumesChatAfterRelogin(const Visitor& visitor, const ChaterInfo& e,
                                            const Operator& op, const LMDownMessage& m) const {
    auto it = chatsAtLoss_.find(visitor.ID);
    if (it == chatsAtLoss_.end() || !it->second.relogged) return false;
    const ChattingActivity* chat = visitor.CurChat;
    return chat && chat == it->second.chat && chat->GetOp() == &op && chat->RecordID == e.mid &&
           visitor.ServerUrl == m.GetServerUrl();
}

bool BusinessAgent::AllListedAgainSinceRelogin(const std::string& serverUrl) const {
    for (const auto& [id, atLoss] : chatsAtLoss_) {
        if (!atLoss.relogged) continue;
        const Visitor* visitor = FindVisitor(id);
        // A chat that ended or changed meanwhile is settled by its message already.
        if (!visitor || visitor->ServerUrl != serverUrl || visitor->CurChat != atLoss.chat)
            continue;
        if (!atLoss.listed) return false;
    }
    return true;
}

void BusinessAgent::OnCaughtUpAfterRelogin(const std::string& serverUrl, bool final) {
    if (chatsAtLoss_.empty()) return;
    // An empty reply may come before the chat list (a server that restores its state
    // lazily) or between two parts of it: while a chat open at the loss is not listed
    // again, its entry may still come, and a chat ended now would start again with it.
    if (!final && !AllListedAgainSinceRelogin(serverUrl)) return;
    ModelOperation operation(*this);
    // This server's state is complete: it settles the chats of its visitors; those of other
    // servers wait for their own server, and those from before the relogin for the next one.
    std::vector<std::pair<std::string, ChatAtLoss>> gone;
    for (auto it = chatsAtLoss_.begin(); it != chatsAtLoss_.end();) {
        const Visitor* visitor = FindVisitor(it->first);
        if (visitor && (!it->second.relogged || visitor->ServerUrl != serverUrl)) {
            ++it;
            continue;
        }
        // A chat that ended or changed meanwhile (a leave, a new request, a new chat in the
        // list) was settled by its message; a reported one, or one the visitor wrote in,
        // goes on.
        if (visitor && visitor->CurChat == it->second.chat && !it->second.alive)
            gone.emplace_back(it->first, it->second);
        it = chatsAtLoss_.erase(it);
    }
    // The server's time of this moment is not known; the console's is the closest.
    const int64_t tm = clock_->NowMs();
    for (const auto& [id, atLoss] : gone) {
        // Looked up again each time: a listener may have erased visitors meanwhile.
        Visitor* visitor = FindVisitor(id);
        if (!visitor || visitor->CurChat != atLoss.chat) continue;
        // Ended as the server ends a chat whose visitor left: the end line and the
        // evaluation entry for a chat of mine, the chat archived; then the visitor leaves,
        // unless a browsing message since the relogin shows it still on the site.
        const bool browsing = visitor->CurVisit && visitor->CurVisit != atLoss.visit;
        if (!browsing) EndCurVisit(*visitor, tm);
        if (atLoss.chat->GetOp() == GetOwnOperator()) {
            EndOwnChatOnLeave(*visitor, tm, atLoss.state);
        }
        if (FindVisitor(id) != visitor || visitor->CurChat != atLoss.chat) continue;
        visitor->Inserted = false;
        visitor->TakenOver = false;
        visitor->QuestionnaireSent = false;
        visitor->InfoFormSent = false;
        ArchiveOpenChat(*visitor, tm, true);
        NotifyChatChanged(*visitor);
        if (FindVisitor(id) != visitor) continue;
        if (browsing)
            SetVisitorState(visitor, 0);
        else
            LeaveVisitor(*visitor, tm);
    }
}

void BusinessAgent::KeepChatWrittenInAfterRelogin(Visitor& visitor) {
    auto it = chatsAtLoss_.find(visitor.ID);
    if (it == chatsAtLoss_.end() || !it->second.relogged || it->second.alive ||
        visitor.CurChat != it->second.chat)
        return;
    // The server still carries the chat, listed or not: it goes on, and its visitor is
    // back in the state the loss took it out of.
    it->second.alive = true;
    if (visitor.GetState() == 16 && it->second.state >= 0)
        SetVisitorState(&visitor, it->second.state);
}

void BusinessAgent::ApplyChaterInfo(const ChaterInfo& e, Operator& op, const LMDownMessage& m) {
    Visitor* visitor = FindVisitor(e.vid);
    if (!visitor) return;
    Operator* me = GetOwnOperator();
    const int64_t tm = m.GetTm();
    // The chat that the connection's loss left open, reported again after the relogin,
    // goes on: no end line, no second start, and the operator's choices for it stay.
    const bool resumed = ResumesChatAfterRelogin(*visitor, e, op, m);
    visitor->VisitorType = e.vtp;
    visitor->SetCardName(IsBlankText(e.vna) ? e.vid : e.vna);
    visitor->TrustedName = visitor->CardName();
    if (resumed) {
        ChatAtLoss& atLoss = chatsAtLoss_[visitor->ID];
        atLoss.alive = true;
        atLoss.listed = true;
    }
    visitor->Ckid = e.ckid;
    visitor->Tms = e.tms;
    visitor->SetRecordID(e.mid);
    visitor->IP = e.ip;
    SetPlace(*visitor, e.cou, e.pvc, e.ct);
    visitor->QuestionType = e.q;
    if (!resumed) {
        visitor->ClearChatEvaluation();
        visitor->ChatGrade = 0;
        visitor->Evaluated = false;
    }
    visitor->EnterUrl = e.enterUrl;
    visitor->Ser = e.ser;
    visitor->Key = e.key;
    visitor->Ref = e.ref;
    visitor->Alias = e.alias;
    visitor->Page = e.page;
    visitor->ShopID = e.shopid;
    visitor->ChannelType = e.channelType;
    visitor->VersionCode = e.versionCode;
    visitor->Cn = e.cn;
    visitor->ServerUrl = m.GetServerUrl();
    visitor->LoginName = e.lna;
    const int32_t prev = visitor->GetPrevState();
    if (visitor->GetState() == 2 && prev != 3 && prev != 4 && prev != 18 && prev != 19 &&
        prev != 20) {
        visitor->UnansweredSince = -1;
        visitor->UnansweredSince2 = -1;
    }
    if (visitor->Language.empty()) visitor->Language = e.lan;

    const int32_t state = visitor->GetState();
    const bool single = e.poid.empty() && state != 18 && state != 19 && state != 20;
    if (single && visitor->CurChat && !resumed) {
        ChattingActivity* chat = visitor->CurChat;
        if (chat->GetOp() == me && visitor->GetPrevState() != 19) {
            events_.DelBalloonMsg.Raise(visitor->ID, 11);
            chat->AddLine(
                0, ChattingActivity::kPlain, 0,
                ChatFrameLines::EndLine(visitor->GetShowName(), " " + ServerTimeText(tm)));
        }
        visitor->Inserted = false;
        visitor->TakenOver = false;
        ArchiveOpenChat(*visitor, tm, true);
    }
    if ((single && !resumed) || !visitor->CurChat) {
        auto chat = std::make_unique<ChattingActivity>(e.stm, visitor, &op, false, true, clock_);
        chat->MsgTime = tm;
        chat->RecordID = e.mid;
        ChattingActivity* added = AddActivity(std::move(chat));
        op.Chats.push_back(added);
        visitor->CurChat = added;
    }
    visitor->CurChat->SetParticipants(e.poid);
    GridUpdateCache.Add(visitor->ID);

    const std::string myId = me ? me->OperatorID : std::string();
    if (!e.poid.empty()) {
        const bool withMe = std::find(e.poid.begin(), e.poid.end(), myId) != e.poid.end();
        if (&op != me && withMe) {
            if (!visitor->Inserted && visitor->GetState() != 18) {
                visitor->UnansweredSince = 0;
                visitor->UnansweredSince2 = 0;
                visitor->NewChat = true;
                visitor->AutoMessageCount = 0;
                SetVisitorState(visitor, 18);
            }
        } else if (&op != me) {
            SetVisitorState(visitor, op.Monitored ? 14 : 20);
        } else {
            SetVisitorState(visitor, 19);
        }
        return;
    }
    if (&op == me) {
        if (visitor->GetState() == 19) {
            SetVisitorState(visitor, 2);
            return;
        }
        if (resumed) {
            // Back to chatting with me; the chat's tab and row follow the state. The
            // server's new session is told again that the operator watches the typing.
            SetVisitorState(visitor, 2);
            if (AppConfig::EvalueConfig::Instance().GetIsViewInstantTyping() && FindVisitor(e.vid))
                ActionSetViewInstantTyping(true, visitor);
            return;
        }
        if (visitor->GetPrevState() != 19) {
            const std::string& name = visitor->GetDisplayName();
            visitor->CurChat->AddLine(e.stm, ChattingActivity::kPlain, 0,
                                      ChatFrameLines::StartLine(name, ServerTimeText(e.stm)));
            visitor->UnansweredSince = 0;
            if (!visitor->QuestionType.empty())
                visitor->CurChat->AddLine(
                    0, ChattingActivity::kPlain, 0,
                    ChatFrameLines::QuestionTypeLine(name, visitor->QuestionType));
        }
        if (visitor->GetState() != 2) SetVisitorState(visitor, 2);
        visitor->NewChat = true;
        visitor->AutoMessageCount = 0;
        events_.VisitorChattingWithMe.Raise(visitor);
        if (!curVisitor_ && FindVisitor(e.vid) == visitor) SetCurVisitor(visitor);
        if (AppConfig::EvalueConfig::Instance().GetIsViewInstantTyping() && FindVisitor(e.vid))
            ActionSetViewInstantTyping(true, visitor);
        return;
    }
    if (op.Monitored) {
        visitor->CurChat->AddLine(tm, ChattingActivity::kPlain, 0,
                                  kOrange + ("对客服 " + LineNameHtml(op.Name)) + " 的监控开始于" +
                                      ServerTimeText(tm) + "</font>");
        SetVisitorState(visitor, 14);
    } else {
        SetVisitorState(visitor, visitor->GetState() == 18 ? 20 : 3);
    }
    events_.VisitorChattingWithOthers.Raise(visitor, &op);
}

void BusinessAgent::Apply(SurferInfo& m) {
    if (Visitors.size() > kSoftVisitorLimit) events_.AutoRemoveOfflineVisitor.Raise();
    const bool known = FindVisitor(m.vid) != nullptr;
    // Above the hard limit a visitor already shown is still kept up to date; only a new
    // one is turned away.
    if (Visitors.size() > kHardVisitorLimit && !known) {
        LogDropped(m, m.vid);
        return;
    }
    Visitor* visitor = FindOrCreateVisitor(m.vid, m.vtp, m);
    if (!visitor) return;
    if (!known) visitor->EnterTime = m.etm;
    visitor->VisitorType = m.vtp;
    const std::string shownBefore = visitor->GetDisplayName();
    visitor->SetCardName(m.vna);
    visitor->Ckid = m.ckid;
    visitor->Tms = m.tms;
    visitor->IP = m.ip;
    SetPlace(*visitor, m.cou, m.pvc, m.ct);
    if (visitor->Language.empty()) visitor->Language = m.lan;
    EndCurVisit(*visitor, m.GetTm());
    visitor->CurVisit = AddActivity(std::make_unique<VisitingActivity>(m.GetTm(), visitor));
    // A listed visitor's row is drawn again when the message renamed it.
    if (!known || visitor->GetDisplayName() != shownBefore) GridUpdateCache.Add(visitor->ID);
    if (!visitor->CurChat && visitor->GetState() != 1) SetVisitorState(visitor, 0);
    events_.VisitorVisitingWeb.Raise(visitor);
    // With nobody current, the browsing visitor becomes the one shown (unless a listener
    // of the event took it out of the model).
    if (!curVisitor_ && FindVisitor(m.vid) == visitor) SetCurVisitor(visitor);
}

void BusinessAgent::Apply(PersonLogoutOrNotExistInfo& m) {
    const int64_t tm = m.GetTm();
    switch (m.ptp) {
        case 0: {
            Visitor* visitor = FindVisitor(m.id);
            if (!visitor) return LogDropped(m, m.id);
            EndCurVisit(*visitor, tm);
            if (ChattingActivity* chat = visitor->CurChat) {
                if (chat->GetOp() == GetOwnOperator()) {
                    EndOwnChat(*visitor, tm);
                    NotifyChatChanged(*visitor);
                }
                visitor->Inserted = false;
                visitor->TakenOver = false;
                ArchiveOpenChat(*visitor, tm, true);
            }
            LeaveVisitor(*visitor, tm);
            return;
        }
        case 1: {
            Visitor* visitor = FindVisitor(m.id);
            if (!visitor) return LogDropped(m, m.id);
            EndCurVisit(*visitor, tm);
            if (!visitor->CurChat) LeaveVisitor(*visitor, tm);
            return;
        }
        case 2: {
            Visitor* visitor = FindVisitor(m.id);
            if (!visitor) return LogDropped(m, m.id);
            if (ChattingActivity* chat = visitor->CurChat) {
                if (chat->GetOp() == GetOwnOperator()) {
                    EndOwnChatOnLeave(*visitor, tm, visitor->GetState());
                }
                visitor->Inserted = false;
                visitor->TakenOver = false;
                visitor->QuestionnaireSent = false;
                visitor->InfoFormSent = false;
                ArchiveOpenChat(*visitor, tm, true);
                NotifyChatChanged(*visitor);
            }
            if (!FindVisitor(m.id)) return;  // a listener took it away
            if (visitor->GetState() == 1) events_.DelBalloonMsg.Raise("", 7);
            if (visitor->CurVisit) {
                SetVisitorState(visitor, 0);
                return;
            }
            LeaveVisitor(*visitor, tm);
            return;
        }
        case 3:
        case 4:
        case 5:
            if (Operator* op = FindOperator(m.id))
                SetOperatorStatus(op, 0);
            else
                LogDropped(m, m.id);
            return;
        default:
            LogDropped(m, m.id);
    }
}

void BusinessAgent::Apply(TracingInfo& m) {
    try {
        Visitor* visitor = FindVisitor(m.vid);
        if (!visitor) return LogDropped(m, m.vid);
        const int64_t tm = m.GetTm();
        if (!visitor->CurVisit)
            visitor->CurVisit = AddActivity(std::make_unique<VisitingActivity>(tm, visitor));
        if (m.act == 0) {
            visitor->CurVisit->Items.push_back({tm, m.act, m.url, m.na, m.key, m.ref, m.cn});
            auto& list = visitor->TracingList;
            if (list.size() >= kTracingPages) list.resize(kTracingPages - 1);
            Visitor::TracingInfo page;
            page.Url = m.url;
            page.Title = m.na;
            page.Cn = m.cn;
            page.Time = tm;
            list.insert(list.begin(), std::move(page));
            if (visitor == curVisitor_) events_.CurTracingListChanged.Raise();
            if (visitor->CurVisit && visitor->CurVisit->Items.size() == 1) {
                visitor->Key = m.key;
                visitor->Ser = m.ser;
                visitor->Ref = m.ref;
                visitor->Cn = m.cn;
                GridUpdateCache.Add(visitor->ID);
            }
        }
        if (visitor->CurPageTitle != m.na) {
            visitor->CurPageTitle = m.na.empty() ? m.url : m.na;
            if (!GridUpdateCache.Contains(visitor->ID))
                events_.VisitorTracingInfo.Raise(visitor, m.url);
            GridUpdateCache.Add(visitor->ID);
        }
    } catch (const std::exception& e) {
        Log().Error("BusinessAgent::LM_D_TYPE_TRACINGINFO消息处理出错", e.what());
    }
}

void BusinessAgent::Apply(RemoveVisitor& m) {
    Visitor* visitor = FindVisitor(m.vid);
    if (!visitor) return LogDropped(m, m.vid);
    if (CanRemoveOfflineVisitor(visitor)) events_.VisitorDestroyed.Raise(visitor);
}

}  // namespace Kestrum::Velquin
