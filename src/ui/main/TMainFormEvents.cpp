// The main window's binding table: every event of the session object and the record
// facade that the window listens to, each forwarded to the pane that handles it.
#include "crm/TCRMManager.h"
#include "session/BusinessAgent.h"
#include "ui/main/TMainForm.h"
#include "ui/main/shell/MainStatusBar.h"
#include "ui/main/visitors/VisitorListPanel.h"

namespace Kestrum::Velquin {

void TMainForm::BindEvents() {
    if (!agent_) return;
    SessionEvents& e = agent_->Events();
    auto& b = events_;
    VisitorListPanel* list = visitorList_;
    ChatWorkspacePane* chat = chat_;
    RecordPane* record = record_;
    KnowledgePane* knowledge = knowledge_;
    OperatorTreePane* tree = operatorTree_;
    OperatorChatPane* opChat = operatorChat_;
    SmsChatPane* sms = sms_;

    // Visitors and the grid.
    if (list) {
        b.Bind(e.VisitorDestroyed, [list](Visitor* v) { list->OnVisitorDestroyedImpl(v); });
        b.Bind(e.AutoRemoveOfflineVisitor, [list] { list->OnAutoRemoveOfflineVisitorImpl(); });
    }
    b.Bind(e.UpdateSkillIDList, [tree] { tree->OnUpdateSkillIDListImpl(); });
    b.Bind(e.ClientInfo, [record] { record->OnClientInfoImpl(); });
    b.Bind(e.UnReplyLeavewords, [this](const std::string& n) { OnUnReplyLeavewordsImpl(n); });
    b.Bind(e.OpNotify, [this](int n) { OnOpNotifyImpl(n); });
    b.Bind(e.ConnectionChanged, [this](int connected) { OnConnectionChangedImpl(connected); });
    b.Bind(e.ReLoginTimes, [this](int delay, int n) { OnReLoginTimesImpl(delay, n); });
    b.Bind(e.QueryFlag, &VisitorListPanel::OnQueryFlagImpl);
    if (list) b.Bind(e.CurVisitorChanged, [list] { list->OnCurVisitorChangedImpl(); });
    b.Bind(e.CurVisitorStateChanged, [chat] { chat->OnCurVisitorStateChangedImpl(); });
    b.Bind(e.CurChatChanged, [chat] { chat->OnCurChatChangedImpl(); });
    b.Bind(e.CurTracingListChanged, [record] { record->OnCurTracingListChangedImpl(); });
    b.Bind(e.VisitorSendMsgToMe, [chat](Visitor* v, const std::string& text, int flag) {
        chat->OnVisitorSendMsgToMeImpl(v, text, flag);
    });
    if (list)
        b.Bind(e.VisitorStateChanged, [list](Visitor* v) { list->OnVisitorStateChangedImpl(v); });
    b.Bind(e.OperatorOnline, [tree](Operator* op) { tree->OnOperatorOnlineImpl(op); });
    b.Bind(e.OperatorOffline, [tree](Operator* op) { tree->OnOperatorOfflineImpl(op); });
    b.Bind(e.OperatorStatusGroup, [tree](Operator* op) { tree->OnOperatorStatusGroupImpl(op); });
    b.Bind(e.OperatorStatusChanged,
           [tree](Operator* op) { tree->OnOperatorStatusChangedImpl(op); });
    b.Bind(e.MyStatusChanged, [this] { OnMyStatusChangedImpl(); });
    b.Bind(e.OperatorTransferChatToMe, [chat](Operator* op, Visitor* v, const std::string& reason) {
        chat->OnOperatorTransferChatToMeImpl(op, v, reason);
    });
    b.Bind(e.MyTransferRefused, [chat](Visitor* v, const std::string& reason) {
        chat->OnMyTransferRefusedImpl(v, reason);
    });
    b.Bind(e.MyInviteRefused, [chat](Visitor* v) { chat->OnMyInviteRefusedImpl(v); });
    b.Bind(e.ChaterIsTyping, [chat] { chat->OnChaterIsTypingImpl(); });
    b.Bind(e.InstantTyping, [chat](const std::string& text) { chat->OnInstantTypingImpl(text); });
    b.Bind(e.Info, [chat](int kind, const std::string& text) { chat->OnInfoImpl(kind, text); });
    b.Bind(e.Advertisement, [this](const std::string& url) { OnAdvertisementImpl(url); });
    if (list) {
        b.Bind(e.VisitorPropertyChanged,
               [list](Visitor* v) { list->OnVisitorPropertyChangedImpl(v); });
    }
    b.Bind(e.VisitorVisitingWeb, [chat](Visitor* v) { chat->OnVisitorVisitingWebImpl(v); });
    b.Bind(e.VisitorChattingWithMe, [chat](Visitor* v) { chat->OnVisitorChattingWithMeImpl(v); });
    b.Bind(e.VisitorChattingWithOthers,
           [chat](Visitor* v, Operator* op) { chat->OnVisitorChattingWithOthersImpl(v, op); });
    b.Bind(e.VisitorOffline, [chat](Visitor* v) { chat->OnVisitorOfflineImpl(v); });
    b.Bind(e.VisitorWaitForChatting, [chat](Visitor* v) { chat->OnVisitorWaitForChattingImpl(v); });
    b.Bind(e.OperatorChatChanged, [opChat] { opChat->OnOperatorChatChangedImpl(); });
    b.Bind(e.OperatorSendMsgToMe, [opChat](Operator* op, bool broadcast, const std::string& text) {
        opChat->OnOperatorSendMsgToMeImpl(op, broadcast, text);
    });
    b.Bind(e.VisitorTracingInfo,
           [chat](Visitor* v, const std::string& url) { chat->OnVisitorTracingInfoImpl(v, url); });
    b.Bind(e.MonitoringOperator, [chat](Operator* op) { chat->OnMonitoringOperatorImpl(op); });
    b.Bind(e.UnMonitoringOperator, [chat](Operator* op) { chat->OnUnMonitoringOperatorImpl(op); });
    b.Bind(e.OPMClosedOperator, [chat](Operator* op) { chat->OnOPMClosedOperatorImpl(op); });
    b.Bind(e.ViewInstantTyping, [chat] { chat->OnViewInstantTypingImpl(); });
    b.Bind(e.PersonInformation, [chat] { chat->OnPersonInformationImpl(); });
    b.Bind(e.ForceClose,
           [this](int reason, const std::string& text) { OnForceCloseImpl(reason, text); });
    // Queued commands, handled results and arrived messages need nothing of the window.
    b.Bind(e.UpCommandQueued, [](LMUpMessage*) {});
    b.Bind(e.UpResponseHandled, [](LMUpResponse*) {});
    b.Bind(e.ConfigMsg, [this, chat, opChat](ConfigMsg* m) {
        OnConfigMsgImpl(m);
        chat->OnConfigMsgImpl(m);
        chat->SetMaxMsgLength(maxMsgLength_);
        opChat->SetMaxMsgLength(maxMsgLength_);
    });
    b.Bind(e.FlowCapacityInfo, [this](int64_t total, int64_t today, int64_t current) {
        status_->ShowFlowCapacity(total, today, current);
    });
    b.Bind(e.AccountTypeInfo, [this](int, const std::string&, const std::string& sg,
                                     const std::string& text) { OnAccountTypeInfoImpl(sg, text); });
    b.Bind(e.DownMessageArrived, [](LMDownMessage*) {});
    b.Bind(e.FAQChanged, [knowledge](FAQ* m) { knowledge->OnFAQChangedImpl(m); });
    b.Bind(e.FUFChanged, [knowledge](FUF* m) { knowledge->FillFFileTree(m); });
    b.Bind(e.FAQLoreArrived,
           [knowledge](FAQLore* lore, bool ok) { knowledge->OnFAQLoreArrivedImpl(lore, ok); });
    b.Bind(e.FileSendResult, [chat](LMUpMessage* command, int result) {
        chat->OnFileSendResultImpl(command, result);
    });
    b.Bind(e.PersonFAQChanged, [knowledge](PersonFAQ* m) { knowledge->OnPersonFAQChangedImpl(m); });
    // The groups rebuild the operator tree and the knowledge pane's group lists.
    b.Bind(e.GroupInfoChanged, [knowledge, tree](GroupInfo* m) {
        tree->OnGroupInfoChangedImpl(m);
        knowledge->OnGroupInfoChangedImpl(m);
    });
    b.Bind(e.CannedUrlChanged, [knowledge](CannedUrl* m) { knowledge->OnCannedUrlChangedImpl(m); });
    b.Bind(e.FavorChanged, [knowledge](Favor* m) { knowledge->OnFavorChangedImpl(m); });
    b.Bind(e.FunctionControl, [this](FunctionControl* m) { OnFunctionControlImpl(m); });
    b.Bind(e.OperatorSkillChange, [tree](Operator* op, const std::vector<std::string>& lost) {
        tree->OnOperatorSkillChangeImpl(op, lost);
    });
    if (list) {
        b.Bind(e.TrustfulVisitorChanged,
               [list](TrustfulVisitor* t) { list->OnTrustfulVisitorChangedImpl(t); });
    }
    b.Bind(e.TrustfulVisitorInfoUrl,
           [record](TrustfulVisitorInfoUrlMsg* m) { record->OnTrustfulVisitorInfoUrlImpl(m); });
    b.Bind(e.ShowNormalVisitorInfoPage,
           [record](Visitor* v) { record->ShowNormalVisitorInfoPage(v); });
    b.Bind(e.WaitForEvalueComing, [chat](TWaitForEvalue* entry, int flag, bool show) {
        chat->OnWaitForEvalueComingImpl(entry, flag, show);
    });
    b.Bind(e.EndCoBrowser, [chat](Visitor* v, int kind) { chat->OnEndCoBrowserImpl(v, kind); });
    b.Bind(e.HelpBrowseChanged,
           [chat](const std::string& url, bool started, const std::string& id) {
               chat->OnHelpBrowseChangedImpl(url, started, id);
           });
    b.Bind(e.GroupDeleted, [tree](TSkill* group) { tree->OnGroupDeletedImpl(group); });
    b.Bind(e.RemoveOp, [tree](Operator* op) { tree->OnRemoveOpImpl(op); });
    b.Bind(e.ForceQuit, [this](const std::string& text) { quitFlow_->OnForceQuit(text); });
    b.Bind(e.ForBiddenWords,
           [knowledge, chat](bool on, const std::string& words, const std::string& text) {
               knowledge->OnForBiddenWordsImpl(on, words, text);
               chat->OnForBiddenWordsImpl(on, words);
           });
    b.Bind(e.CurPhoneChatChanged, [sms] { sms->OnCurPhoneChatChangedImpl(); });
    b.Bind(e.SmsChatMsg, [sms](PhoneVisitor* v, bool isNew) { sms->OnSmsChatMsgImpl(v, isNew); });
    b.Bind(e.SmsChatClosed, [sms](PhoneVisitor* v) { sms->OnSmsChatClosedImpl(v); });
    b.Bind(e.DelBalloonMsg, [this](const std::string& id, int kind) { DelBalloonMsg(id, kind); });
    b.Bind(e.RemoteForOperator, [chat](const std::string& id, int answer) {
        chat->OnRemoteForOperatorImpl(id, answer);
    });
    b.Bind(e.MessageCenterCount, [this](const std::string& n) { OnMessageCenterCountImpl(n); });
    b.Bind(e.WhiteUrlList, [this, chat](const std::string& list) {
        allowedUrlList_ = list;
        chat->OnWhiteUrlListImpl(list);
    });

    // The record facade's results.
    TCRMManager& crm = TCRMManager::GetInstance();
    recordEvents_.Bind(crm.OnGetChatSubjectDown, [record] { record->OnGetChatSubjectDownImpl(); });
    recordEvents_.Bind(crm.OnGetContactDetailDone, [record](const ContactDetail& card) {
        record->OnGetContactDetailDone(card);
    });
    recordEvents_.Bind(crm.OnListChatDone,
                       [record](int total, int pages, int page, const std::string& id,
                                const std::vector<ChatDesc>& chats) {
                           record->OnListChatDone(total, pages, page, id, chats);
                       });
    recordEvents_.Bind(crm.OnGetChatDetailDone,
                       [record](const ChatDetail& chat) { record->OnGetChatDetailDone(chat); });
    recordEvents_.Bind(crm.OnEvaluateChatDone, [chat](const std::string& id, bool ok) {
        chat->OnEvaluateChatDone(id, ok);
    });
}

}  // namespace Kestrum::Velquin
