// The session object's handling of command results: every posted command comes back once
// with its result; 1 and 0 are acted on by the command's code, then UpResponseHandled is
// raised and command and record are freed (also when a step throws).
#include "config/ConfigModule.h"
#include "platform/Dialogs.h"
#include "protocol/down/FAQLore.h"
#include "protocol/down/GetFAQLoreXML.h"
#include "protocol/up/AcceptTransfer.h"
#include "protocol/up/ChangePassword.h"
#include "protocol/up/CloseOperator.h"
#include "protocol/up/ClosePhoneVisitorChat.h"
#include "protocol/up/CloseVisitorChat.h"
#include "protocol/up/EndCB.h"
#include "protocol/up/ExitParticipate.h"
#include "protocol/up/GetVisitorInfo.h"
#include "protocol/up/HalvexRemoteHelpForOperator.h"
#include "protocol/up/HoldUpChatting.h"
#include "protocol/up/InitiatedChat.h"
#include "protocol/up/InsertChatting.h"
#include "protocol/up/InvitedChat.h"
#include "protocol/up/LMUpResponse.h"
#include "protocol/up/MonitorOperator.h"
#include "protocol/up/PickVisitor.h"
#include "protocol/up/PushFile.h"
#include "protocol/up/RemoteStep.h"
#include "protocol/up/SendCollectInfoTable.h"
#include "protocol/up/SendQuestionary.h"
#include "protocol/up/SetStatus.h"
#include "protocol/up/SetViewInstantTyping.h"
#include "protocol/up/StartupCB.h"
#include "protocol/up/TransferChat.h"
#include "session/BusinessAgent.h"
#include "session/OutboundText.h"
#include "util/Loger.h"

namespace Kestrum::Velquin {
namespace {

// A failed GetVisitorInfo is sent again at most this many times in a row for one visitor.
constexpr int kVisitorInfoRetries = 3;
// GetRandomID failures in a row after which the fetching pauses.
constexpr int kRandomIdFailures = 20;

// A plain static_cast: the caller must have checked the command's code first, because a wrong type
// is not detected here.
template <class Command>
const Command& As(const LMUpMessage& command) {
    return static_cast<const Command&>(command);
}

// The visitor a remote-assistance command is about.
std::string RemoteCommandVisitorId(const LMUpMessage& command) {
    // Any code but RemoteStep's is read as HalvexRemoteHelpForOperator, so only these two commands
    // may be passed in.
    if (command.GetCode() == RemoteStep::kCode) return As<RemoteStep>(command).GetVisitorID();
    return As<HalvexRemoteHelpForOperator>(command).GetVisitorID();
}

}  // namespace

// A null response is ignored. A response without a command skips HandleResult but still raises
// UpResponseHandled.
void BusinessAgent::LMUpResponseHander(std::unique_ptr<LMUpResponse> response) {
    if (!response) return;
    // The record (and the command in it) is freed when this returns, also by a throw.
    OutboundScope scope(*this);
    // The result is applied before the event, so UpResponseHandled listeners see the model already
    // updated.
    if (response->command) HandleResult(*response);
    events_.UpResponseHandled.Raise(response.get());
}

// Dispatches on the command's code, with ok for 1 and failed for 0. Other results, such as garbage
// or time-outs, are neither, and most cases then do nothing.
void BusinessAgent::HandleResult(LMUpResponse& response) {
    LMUpMessage& command = *response.command;
    const int32_t result = response.result;
    const bool ok = result == 1;
    const bool failed = result == 0;
    // Restores a visitor's state from before the operation, when `onlyFrom` is negative or
    // the visitor is still in that state.
    auto restore = [this](const std::string& visitorId, int32_t onlyFrom = -1) {
        Visitor* visitor = FindVisitor(visitorId);
        if (visitor && (onlyFrom < 0 || visitor->State == onlyFrom))
            SetVisitorState(visitor, visitor->PrevState);
    };
    // Redraws only for the visitor shown now; a null visitor raises nothing.
    auto redraw = [this](Visitor* visitor) {
        if (visitor && visitor == curVisitor_) events_.CurChatChanged.Raise();
    };
    switch (command.GetCode()) {
        // Both outcomes raise ForceClose, with 1 or 0 as the first argument; only success first
        // marks the own operator offline.
        case 302:  // Logout
            if (ok) {
                ownOperator_->Status = Operator::kStatusOffline;
                events_.MyStatusChanged.Raise();
                events_.ForceClose.Raise(1, "退出指令成功发送，并成功执行");
            } else if (failed) {
                events_.ForceClose.Raise(0, "退出指令成功发送，但是执行失败");
            }
            break;
        case SendMsg::kCode:
            // Success calls InternalSendAllMsg, as it does for SendMsgToOperator, Push,
            // GetRandomID and SendSmsMsg.
            if (ok) InternalSendAllMsg();
            if (failed) OnChatLineFailed(As<SendMsg>(command));
            break;
        case SendMsgToOperator::kCode:
            if (ok) InternalSendAllMsg();
            if (failed) {
                // The failed line to another operator is appended to the operator chat as an item
                // of Kind 1 holding the failed text.
                OperatorChattingActivity::OperatorChattingItem item;
                item.Kind = 1;
                item.Text =
                    OutboundText::OperatorLineFailedLine(As<SendMsgToOperator>(command).GetText());
                OperatorChat->Items.push_back(std::move(item));
                events_.OperatorChatChanged.Raise();
            }
            break;
        case Push::kCode:
            if (ok) InternalSendAllMsg();
            if (failed) {
                const Push& push = As<Push>(command);
                Visitor* visitor = FindVisitor(push.GetVisitorID());
                AddOwnLine(visitor, OutboundText::PushFailedLine(push.GetText()), false);
                // FindVisitor's result may be null, in which case redraw raises nothing.
                redraw(visitor);
            }
            break;
        case PickVisitor::kCode:
            if (failed) restore(As<PickVisitor>(command).GetVisitorID());
            break;
        case CloseVisitorChat::kCode:
            // Rolled back only while the visitor is still in state 9, so a state set since then by
            // another message is kept.
            if (failed) restore(As<CloseVisitorChat>(command).GetVisitorID(), 9);
            break;
        case SetViewInstantTyping::kCode: {
            // Results other than 0 and 1 leave the flag as it is.
            if (!ok && !failed) break;
            const auto& view = As<SetViewInstantTyping>(command);
            Visitor* visitor = FindVisitor(view.GetVisitorID());
            if (!visitor) break;
            // Success stores the requested value and failure stores its opposite; asking to view
            // (true) and failing sets Flag to false.
            if (visitor->CurChat) visitor->CurChat->Flag = ok ? view.IsView() : !view.IsView();
            if (visitor == curVisitor_) {
                events_.ViewInstantTyping.Raise();
                events_.CurChatChanged.Raise();
            }
            break;
        }
        case TransferChat::kCode: {
            const auto& transfer = As<TransferChat>(command);
            Visitor* visitor = FindVisitor(transfer.GetVisitorID());
            if (!visitor) break;
            // A failed transfer rolls back only while the visitor is still in state 4, and its
            // transfer data is cleared first.
            if (failed && visitor->State == 4) {
                if (visitor->CurChat) {
                    visitor->CurChat->ClearTransfer();
                }
                SetVisitorState(visitor, visitor->PrevState);
            } else if (ok && visitor->CurChat) {
                // Kind 2 names no operator, so TransferTo stays empty; an unknown target ID leaves
                // it empty too.
                Operator* to =
                    transfer.GetKind() == 2 ? nullptr : FindOperator(transfer.GetTargetID());
                ChattingActivity::HandOverPart& handOver = visitor->CurChat->EditHandOver();
                handOver.TransferFrom = ownOperator_;
                // Reset first, so an earlier target does not remain when the new one is not found.
                handOver.TransferTo.reset();
                if (to) handOver.TransferTo = to->weak_from_this();
            }
            break;
        }
        case AcceptTransfer::kCode: {
            const auto& accept = As<AcceptTransfer>(command);
            // A transfer the server carried out but that was a decline also rolls the visitor
            // back, just like a failure.
            if (failed || (ok && !accept.IsAccept())) restore(accept.GetVisitorID());
            break;
        }
        case InvitedChat::kCode: {
            const auto& invite = As<InvitedChat>(command);
            if (failed) restore(invite.GetVisitorID(), 6);
            // SetVisitorState receives FindVisitor's result directly, which may be null.
            if (ok) SetVisitorState(FindVisitor(invite.GetVisitorID()), 17);
            break;
        }
        case InitiatedChat::kCode:
            if (failed) restore(As<InitiatedChat>(command).GetVisitorID(), 7);
            break;
        case SetStatus::kCode:
            // The own status changes only on success, and then to the status the command asked
            // for.
            if (ok) SetOperatorStatus(ownOperator_.get(), As<SetStatus>(command).GetStatus());
            break;
        case ChangePassword::kCode:
            // Anything but 1 keeps the dialog on its failure path.
            if (ok) ownOperator_->LoginPassword = As<ChangePassword>(command).GetNewPassword();
            // Raised for every result, with true only for 1.
            events_.ChangePasswordDone.Raise(ok);
            break;
        case GetVisitorInfo::kCode: {
            const std::string& visitorId = As<GetVisitorInfo>(command).GetVisitorID();
            // Success drops the count, so later failures start again from zero.
            if (ok) visitorInfoRetries_.erase(visitorId);
            if (!failed) break;
            // With nobody current the request is not sent again, so no count is kept.
            if (!curVisitor_) {
                visitorInfoRetries_.erase(visitorId);
                break;
            }
            // operator[] creates a zero count on the first failure. Failures one to three resend,
            // leaving counts 1, 2 and 3. The fourth failure finds 3, logs "failed 4 times", drops
            // the count and stops.
            int& retries = visitorInfoRetries_[visitorId];
            if (retries >= kVisitorInfoRetries) {
                Log().Warn("BusinessAgent::LMUpResponseHander",
                           "GetVisitorInfo failed " + std::to_string(retries + 1) +
                               " times in a row, not sent again for visitor " + visitorId);
                visitorInfoRetries_.erase(visitorId);
                break;
            }
            ++retries;
            // The resend goes to the same server the failed command named.
            ActionGetVisitorInfo(visitorId, command.GetServerUrl());
            break;
        }
        case 325:  // GetRandomID
            if (ok) {
                // Success resets the count that OnRandomIdFailed builds up.
                GetRandomIDFailCount = 0;
                InternalSendAllMsg();
            }
            if (failed) OnRandomIdFailed();
            break;
        case PushFile::kCode:
            OnFilePushResult(command, result);
            break;
        case 346:  // DelFreUFile
            // Every answer, garbage and time-outs included: the manager waits for one.
            events_.DelFreUFileDone.Raise(result, &response);
            break;
        case 347:  // SendFreUFile
            // Only results 0 and 1 are forwarded.
            if (ok || failed) events_.FileSendResult.Raise(&command, result);
            break;
        case 348:  // UploadPersonFAQ
            // Raised for every result; anything but 1 reaches listeners as false. The upload cases
            // below work the same way.
            events_.UploadPersonFAQDone.Raise(&command, ok);
            break;
        case ExitParticipate::kCode:
            if (ok)
                if (Visitor* v = FindVisitor(As<ExitParticipate>(command).GetVisitorID()))
                    v->Inserted = false;
            break;
        case InsertChatting::kCode: {
            const std::string& id = As<InsertChatting>(command).GetVisitorID();
            // Failure rolls back. Success flags the visitor as inserted and sets state 18. Other
            // results change nothing.
            if (failed) restore(id);
            if (Visitor* v = ok ? FindVisitor(id) : nullptr) {
                v->Inserted = true;
                SetVisitorState(v, 18);
            }
            break;
        }
        case HoldUpChatting::kCode: {
            const std::string& id = As<HoldUpChatting>(command).GetVisitorID();
            if (failed) restore(id);
            // The same pattern as for InsertChatting, but setting TakenOver and state 2.
            if (Visitor* v = ok ? FindVisitor(id) : nullptr) {
                v->TakenOver = true;
                SetVisitorState(v, 2);
            }
            break;
        }
        case SendQuestionary::kCode:
            if (ok)
                if (Visitor* v = FindVisitor(As<SendQuestionary>(command).GetVisitorID()))
                    v->QuestionnaireSent = true;
            break;
        case SendCollectInfoTable::kCode:
            if (ok)
                if (Visitor* v = FindVisitor(As<SendCollectInfoTable>(command).GetVisitorID()))
                    v->InfoFormSent = true;
            break;
        case 361:     // RemoteStep
        case 3012: {  // HalvexRemoteHelpForOperator
            // Only success writes a line; failures and other results leave the chat as it is.
            if (!ok) break;
            // The line goes to the chat of the visitor the command was about.
            const std::string id = RemoteCommandVisitorId(command);
            Visitor* visitor = FindVisitor(id);
            AddOwnLine(visitor,
                       std::string(command.GetCode() == 361 ? OutboundText::kRemoteStepSent
                                                            : OutboundText::kRemoteHelpSent),
                       false);
            redraw(visitor);
            break;
        }
        case GetFAQLoreXML::kCode:
            // On success the lore is rebuilt from the command's answer text and stored with
            // SetFAQLore. The event then reads it back through GetFAQLore.
            if (ok) {
                auto lore = std::make_unique<FAQLore>();
                lore->Restore(As<GetFAQLoreXML>(command).GetAnswerText());
                SetFAQLore(std::move(lore));
                events_.FAQLoreArrived.Raise(GetFAQLore(), true);
            } else {
                events_.FAQLoreArrived.Raise(nullptr, false);
            }
            break;
        case MonitorOperator::kCode:
            OnMonitorResult(command, result);
            break;
        case CloseOperator::kCode: {
            Operator* op = FindOperator(As<CloseOperator>(command).GetOperatorID());
            if (!op) break;
            // Holds the operator alive while restore and the event run.
            std::shared_ptr<Operator> keep = op->shared_from_this();
            if (failed) {
                // The IDs are gathered first, so the loop over op->Chats finishes before any
                // visitor state changes.
                std::vector<std::string> ids;
                for (const ChattingActivity* chat : op->Chats)
                    if (chat) ids.push_back(chat->GetChaterID());
                // Each chatter of the closed operator still in state 15 returns to its previous
                // state.
                for (const std::string& id : ids) restore(id, 15);
            }
            if (ok) events_.OPMClosedOperator.Raise(op);
            break;
        }
        case 406:  // UploadFAQ
            events_.UploadFAQDone.Raise(&command, ok);
            break;
        case 407:  // UploadCannedUrl
            events_.UploadCannedUrlDone.Raise(&command, ok);
            break;
        case 410:  // UploadFavor
            events_.UploadFavorDone.Raise(&command, ok);
            break;
        case StartupCB::kCode:
            OnCoBrowseStarted(command, result);
            break;
        case EndCB::kCode: {
            if (!ok) break;
            // The ID is copied, and HelpBrowseChanged is raised with it even when the visitor is
            // no longer known.
            const std::string id = As<EndCB>(command).GetVisitorID();
            if (Visitor* visitor = FindVisitor(id)) {
                AddOwnLine(visitor, std::string(OutboundText::kCoBrowseEnded), false);
                // Raised whether or not the visitor is current, unlike redraw.
                events_.CurChatChanged.Raise();
                visitor->CoBrowsing = false;
                visitor->EditDetails().CoBrowseId.clear();
            }
            events_.HelpBrowseChanged.Raise("", false, id);
            break;
        }
        case SendSmsMsg::kCode:
            if (ok) InternalSendAllMsg();
            if (failed) {
                const auto& sms = As<SendSmsMsg>(command);
                PhoneVisitor* visitor = FindPhoneVisitor(sms.GetPhone());
                // An unknown phone or a missing activity writes no line, but CurPhoneChatChanged
                // is still raised.
                if (visitor && visitor->CurActivity)
                    visitor->CurActivity->Items.emplace_back(
                        0, OutboundText::SmsFailedLine(sms.GetText()), 3);
                events_.CurPhoneChatChanged.Raise();
            }
            break;
        case ClosePhoneVisitorChat::kCode:
            if (ok) OnSmsClosed(As<ClosePhoneVisitorChat>(command).GetPhone());
            break;
        default:
            break;
    }
}

// A failed chat line resets the random-ID failure count and asks for a new random ID before the
// failed line is shown.
void BusinessAgent::OnChatLineFailed(const SendMsg& command) {
    GetRandomIDFailCount = 0;
    ActionGetRandomID();
    Visitor* visitor = FindVisitor(command.GetVisitorID());
    if (visitor && visitor->CurChat) {
        Log().Debug("LM_U_TYPE_SENDMSG 消息发送失败: ", command.GetText());
        // The line carries the console's shown time and the failed text; a redraw follows only for
        // the current visitor.
        AddOwnLine(visitor,
                   OutboundText::ChatLineFailedLine(clock_->ShownTimeText(), command.GetText()),
                   false);
        if (visitor == curVisitor_) events_.CurChatChanged.Raise();
    } else {
        Log().Error("BusinessAgent::LMUpResponseHander",
                    "send msg:" + command.GetText() +
                        " failed and can't find visitor:" + command.GetVisitorID());
    }
}

// Counts failures in a row and asks again after each one. The 20th failure only logs and stops
// asking, until a success or a failed chat line resets the count.
void BusinessAgent::OnRandomIdFailed() {
    ++GetRandomIDFailCount;
    if (GetRandomIDFailCount >= kRandomIdFailures) {
        Log().Warn("BusinessAgent.LMUpResponseHander", "pause to getrandomid");
        return;
    }
    ActionGetRandomID();
}

void BusinessAgent::OnFilePushResult(const LMUpMessage& command, int32_t result) {
    const auto& push = As<PushFile>(command);
    // Frequent-file pushes raise UploadFreUFileDone for every result; the chat line below is
    // written only for 0 or 1.
    if (push.GetIsFreUFile() == 1)
        events_.UploadFreUFileDone.Raise(result, const_cast<LMUpMessage*>(&command));
    if (result != 0 && result != 1) return;
    const std::string line =
        OutboundText::FilePushResultLine(result, push.GetAct(), push.GetFileName());
    const int32_t kind = push.GetReceiverType();
    // Receiver type 2 writes into a visitor's chat, and the operator and administrator roles write
    // into the operator chat. Any other type writes nothing.
    if (kind == 2) {
        Visitor* visitor = FindVisitor(push.GetReceiverID());
        // An upload names the own operator as its target: no visitor, no line.
        if (!visitor) return;
        AddOwnLine(visitor, line, false);
        if (visitor == curVisitor_) events_.CurChatChanged.Raise();
    } else if (kind == Operator::kRoleOperator || kind == Operator::kRoleAdministrator) {
        Operator* to = FindOperator(push.GetReceiverID());
        if (!to) return;
        OperatorChattingActivity::OperatorChattingItem item;
        item.Kind = 1;
        item.From = ownOperator_;
        item.To = to->weak_from_this();
        item.Text = line;
        OperatorChat->Items.push_back(std::move(item));
        events_.OperatorChatChanged.Raise();
    }
}

// An unknown operator, or a result other than 0 or 1, does nothing.
void BusinessAgent::OnMonitorResult(const LMUpMessage& command, int32_t result) {
    const auto& monitor = As<MonitorOperator>(command);
    Operator* op = FindOperator(monitor.GetOperatorID());
    if (!op || (result != 0 && result != 1)) return;
    std::shared_ptr<Operator> keep = op->shared_from_this();
    std::vector<std::string> ids;
    // The chatter IDs are gathered once and used by both branches.
    for (const ChattingActivity* chat : op->Chats)
        if (chat) ids.push_back(chat->GetChaterID());
    if (result == 0) {
        // On failure the flag takes the opposite of what was asked, and chatters still in state 12
        // or 13 roll back.
        op->Monitored = !monitor.IsMonitor();
        for (const std::string& id : ids) {
            Visitor* visitor = FindVisitor(id);
            if (visitor && (visitor->State == 12 || visitor->State == 13))
                SetVisitorState(visitor, visitor->PrevState);
        }
        return;
    }
    op->Monitored = monitor.IsMonitor();
    // Only the first 16 characters of the shown time text are kept.
    const std::string minute = clock_->ShownTimeText().substr(0, 16);
    for (const std::string& id : ids) {
        Visitor* visitor = FindVisitor(id);
        if (!visitor) continue;
        AddOwnLine(visitor, OutboundText::MonitorLine(monitor.IsMonitor(), op->Name, minute),
                   false);
        // Starting to monitor puts each chatter in state 14. Stopping puts it in 20 when the chat
        // has participants, otherwise in 3.
        if (monitor.IsMonitor())
            SetVisitorState(visitor, 14);
        else
            SetVisitorState(visitor,
                            visitor->CurChat && !visitor->CurChat->Participants().empty() ? 20 : 3);
    }
    if (monitor.IsMonitor())
        events_.MonitoringOperator.Raise(op);
    else
        events_.UnMonitoringOperator.Raise(op);
}

void BusinessAgent::OnCoBrowseStarted(LMUpMessage& command, int32_t result) {
    const auto& start = As<StartupCB>(command);
    const std::string id = start.GetVisitorID();
    // Only 0 counts as failure; every other result, odd ones included, is treated as a start.
    if (result == 0) {
        // Asked without waiting: the box closes whenever the operator likes.
        Platform::GetDialogs().Ask(OutboundText::kCoBrowseFailed, OutboundText::kNoticeCaption,
                                   Platform::Box::kOk | Platform::Box::kIconInformation, nullptr);
        events_.HelpBrowseChanged.Raise("", false, id);
        return;
    }
    // The co-browse ID is stored on the visitor, and HelpBrowseChanged is raised with it even when
    // the visitor is unknown.
    const std::string cbId = start.GetCBId();
    if (Visitor* visitor = FindVisitor(id)) {
        AddOwnLine(visitor, std::string(OutboundText::kCoBrowseStarted), false);
        events_.CurChatChanged.Raise();
        visitor->CoBrowsing = true;
        visitor->EditDetails().CoBrowseId = cbId;
    }
    events_.HelpBrowseChanged.Raise(cbId, true, id);
}

// The open activity gets an end line and moves into History, and the SMS count resets; an unknown
// phone does nothing.
void BusinessAgent::OnSmsClosed(const std::string& phone) {
    PhoneVisitor* visitor = FindPhoneVisitor(phone);
    if (!visitor) return;
    if (visitor->CurActivity) {
        visitor->CurActivity->Items.emplace_back(
            0, OutboundText::SmsEndLine(phone, clock_->ShownTimeText().substr(0, 16)), 2);
        visitor->History.push_back(std::move(visitor->CurActivity));
    }
    visitor->SmsCount = 0;
    // Reset explicitly, so the visitor has no open activity in either branch.
    visitor->CurActivity.reset();
    // Cleared before SmsChatClosed is raised, so listeners see no current phone chat.
    if (visitor == curPhoneVisitor_) {
        curPhoneVisitor_ = nullptr;
        events_.CurPhoneChatChanged.Raise();
    }
    events_.SmsChatClosed.Raise(visitor);
    const auto& evalue = AppConfig::EvalueConfig::Instance();
    // When the configuration closes the evaluation window, no evaluation entry is queued.
    if (evalue.GetIsCloseEvalueWnd()) return;
    // Looked up again: the listener may have dropped the phone visitor.
    visitor = FindPhoneVisitor(phone);
    // A record that is already waiting is not added twice.
    if (!visitor || WaitingEvaluations.IndexOf(visitor->SmsRecordID) >= 0) return;
    TWaitForEvalue* entry =
        WaitingEvaluations.Add(phone, visitor->SmsRecordID, phone, phone, "", 0, "", "", true);
    // Add may return null; only an entry that was created raises the event.
    if (entry) events_.WaitForEvalueComing.Raise(entry, 1, evalue.GetChatEndBeginEvalue());
}

}  // namespace Kestrum::Velquin
