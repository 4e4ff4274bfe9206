#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ui/main/visitors/VisitorListSeams.h"

class QFont;

namespace Kestrum::Velquin {

class CannedUrl;
class ConfigMsg;
class FAQ;
class FAQLore;
class FUF;
class Favor;
class GroupInfo;
class LMUpMessage;
class Operator;
class PersonFAQ;
class PhoneVisitor;
class TrustfulVisitorInfoUrlMsg;
class Visitor;
struct ChatDesc;
struct ChatDetail;
struct ContactDetail;
struct TSkill;
struct TWaitForEvalue;

// The panes of the chat page that the main window places and feeds: the chat tabs, the
// chat display and input, the chat tools, the visitor's activity and details. The main
// window binds the session events and forwards each to the pane's handler of the same
// name; a pane that is not built yet is the stand-in below, which does nothing.
// GUI thread only.
class ChatWorkspacePane : public VisitorChatWorkspace {
public:
    // --- session events ---
    virtual void OnCurVisitorStateChangedImpl() = 0;
    virtual void OnCurChatChangedImpl() = 0;
    virtual void OnVisitorSendMsgToMeImpl(Visitor* visitor, const std::string& text, int flag) = 0;
    virtual void OnOperatorTransferChatToMeImpl(Operator* op, Visitor* visitor,
                                                const std::string& reason) = 0;
    virtual void OnMyTransferRefusedImpl(Visitor* visitor, const std::string& reason) = 0;
    virtual void OnMyInviteRefusedImpl(Visitor* visitor) = 0;
    virtual void OnChaterIsTypingImpl() = 0;
    virtual void OnInstantTypingImpl(const std::string& preview) = 0;
    virtual void OnInfoImpl(int kind, const std::string& text) = 0;
    virtual void OnVisitorVisitingWebImpl(Visitor* visitor) = 0;
    virtual void OnVisitorChattingWithMeImpl(Visitor* visitor) = 0;
    virtual void OnVisitorChattingWithOthersImpl(Visitor* visitor, Operator* op) = 0;
    virtual void OnVisitorOfflineImpl(Visitor* visitor) = 0;
    virtual void OnVisitorWaitForChattingImpl(Visitor* visitor) = 0;
    virtual void OnVisitorTracingInfoImpl(Visitor* visitor, const std::string& url) = 0;
    virtual void OnMonitoringOperatorImpl(Operator* op) = 0;
    virtual void OnUnMonitoringOperatorImpl(Operator* op) = 0;
    virtual void OnOPMClosedOperatorImpl(Operator* op) = 0;
    virtual void OnViewInstantTypingImpl() = 0;
    virtual void OnPersonInformationImpl() = 0;
    virtual void OnConfigMsgImpl(ConfigMsg* message) = 0;
    virtual void OnFileSendResultImpl(LMUpMessage* command, int result) = 0;
    virtual void OnWaitForEvalueComingImpl(TWaitForEvalue* entry, int flag, bool show) = 0;
    virtual void OnEndCoBrowserImpl(Visitor* visitor, int kind) = 0;
    virtual void OnRemoteForOperatorImpl(const std::string& visitorId, int answer) = 0;
    virtual void OnWhiteUrlListImpl(const std::string& list) = 0;
    // The server's sensitive words ("#"-separated) and whether replies are checked for them.
    virtual void OnForBiddenWordsImpl(bool /*enabled*/, const std::string& /*words*/) {}
    // The record facade's "evaluation submitted".
    virtual void OnEvaluateChatDone(const std::string& chatId, bool ok) = 0;

    // --- operations the window's menus, keys and clock call ---
    // Opens the next visitor chatting with the operator (the chat key).
    virtual void SwitchToNextVisitor() = 0;
    // Ends the current visitor's chat as the end-chat button does (Ctrl+W).
    virtual void MenuItem_EndChatingClick() = 0;
    // The command of a chat tool button or menu entry the pane handles, by the control's
    // name ("ToolButtonTransferChating", "MenuItem_Prevent", ...).
    virtual void RunToolCommand(const std::string& controlName) = 0;
    // Starts a screen capture (the capture button and the capture hot key).
    virtual void ToolButton_CaptureClick() = 0;
    // Shows one button of each pair of chat tool buttons.
    virtual void ArrangePairedToolButtons() = 0;
    // Refills the combo of chats waiting for the operator's evaluation.
    virtual void UpdateWaitForEvalueCombo() = 0;
    // The chat input's font (the [Font] setting as the window read it).
    virtual void SetInputFont(const QFont& font) = 0;
    // The message length limit for the chat input (ConfigMsg).
    virtual void SetMaxMsgLength(int length) = 0;
};

// The SMS page.
class SmsChatPane {
public:
    virtual ~SmsChatPane() = default;
    virtual void OnCurPhoneChatChangedImpl() = 0;
    virtual void OnSmsChatMsgImpl(PhoneVisitor* visitor, bool newContact) = 0;
    virtual void OnSmsChatClosedImpl(PhoneVisitor* visitor) = 0;
    // The SMS item's flash (the navigation bar starts it when it is left with unread SMS).
    virtual void StartPhoneMsgFlash() = 0;
};

// The canned-knowledge pane (FAQ, canned links, favourites, frequently used files, the
// knowledge base).
class KnowledgePane {
public:
    virtual ~KnowledgePane() = default;
    virtual void OnFAQChangedImpl(FAQ* model) = 0;
    virtual void OnPersonFAQChangedImpl(PersonFAQ* model) = 0;
    virtual void OnCannedUrlChangedImpl(CannedUrl* model) = 0;
    virtual void OnFavorChangedImpl(Favor* model) = 0;
    virtual void FillFFileTree(FUF* files) = 0;
    virtual void OnFAQLoreArrivedImpl(FAQLore* lore, bool ok) = 0;
    virtual void OnGroupInfoChangedImpl(GroupInfo* message) = 0;
    virtual void OnForBiddenWordsImpl(bool enabled, const std::string& words,
                                      const std::string& text) = 0;
    // The operator lacks the right to see the shared libraries: the canned-link and
    // shared-file trees say so, and the company FAQ branch too.
    virtual void ShowNoLibraryRight() = 0;
    // The FAQ lookup while typing ([General] FAQSearchType: 1 tree, 2 input, else off).
    virtual void CheckBox_FaqClick(int searchType) = 0;
};

// The customer-record and visitor-detail panes.
class RecordPane : public VisitorRecordPane {
public:
    virtual void OnClientInfoImpl() = 0;
    virtual void OnCurTracingListChangedImpl() = 0;
    virtual void OnTrustfulVisitorInfoUrlImpl(TrustfulVisitorInfoUrlMsg* message) = 0;
    virtual void ShowNormalVisitorInfoPage(Visitor* visitor) = 0;
    // The record facade's results.
    virtual void OnGetChatSubjectDownImpl() = 0;
    virtual void OnGetContactDetailDone(const ContactDetail& card) = 0;
    virtual void OnListChatDone(int total, int pages, int page, const std::string& visitorId,
                                const std::vector<ChatDesc>& chats) = 0;
    virtual void OnGetChatDetailDone(const ChatDetail& chat) = 0;
    // The card-category button ("管理") is shown only with the right 9_3.
    virtual void SetCategoryManageShown(bool shown) = 0;
};

// The operator tree (beside the operator chat).
class OperatorTreePane {
public:
    virtual ~OperatorTreePane() = default;
    virtual void OnOperatorOnlineImpl(Operator* op) = 0;
    virtual void OnOperatorOfflineImpl(Operator* op) = 0;
    virtual void OnOperatorStatusGroupImpl(Operator* op) = 0;
    virtual void OnOperatorStatusChangedImpl(Operator* op) = 0;
    virtual void OnOperatorSkillChangeImpl(Operator* op, const std::vector<std::string>& lost) = 0;
    virtual void OnGroupDeletedImpl(TSkill* group) = 0;
    virtual void OnRemoveOpImpl(Operator* op) = 0;
    virtual void OnUpdateSkillIDListImpl() = 0;
    virtual void OnGroupInfoChangedImpl(GroupInfo* message) = 0;
    // Number of operators online (the operator-chat page refreshes it once a second).
    virtual void UpdateOnlineOperatorCount() = 0;
    // The operator-chat page was selected: the first time the tree expands fully.
    virtual void OnPageSelected(bool first) = 0;
    // The operator-tree filter that shows only hidden operators (administrators).
    virtual void SetHiddenFilterShown(bool shown) = 0;
};

// The operator-chat page.
class OperatorChatPane {
public:
    virtual ~OperatorChatPane() = default;
    virtual void OnOperatorChatChangedImpl() = 0;
    virtual void OnOperatorSendMsgToMeImpl(Operator* op, bool broadcast,
                                           const std::string& text) = 0;
    // Stops the flash of the navigation item (the page was opened).
    virtual void SetOpMsgFlash(int on) = 0;
    virtual bool CanFocusInput() = 0;
    virtual void FocusInput() = 0;
    virtual void SetInputFont(const QFont& font) = 0;
    virtual void SetInputEnabled(bool enabled) = 0;
    virtual void SetMaxMsgLength(int length) = 0;
};

// ---- stand-ins: the places the window keeps for panes not built yet ----

class NullChatWorkspacePane : public ChatWorkspacePane {
public:
    void ActivateVisitorChatTab(Visitor&) override {}
    void EnsureVisitorChatTab(Visitor&) override {}
    void RememberTransferVisitor(Visitor&) override {}
    void ResponseTransferChating() override {}
    void InviteCurrentVisitor() override {}
    void AcceptCurrentVisitor() override {}
    void OnHelpBrowseChangedImpl(const std::string&, bool, const std::string&) override {}
    bool CanFocusMsgInput() override { return false; }
    void FocusMsgInput() override {}
    void ShowEmptyChat() override {}
    void SetMsgInputText(const std::string&) override {}
    void HideTypingPreview(bool) override {}
    void EnableChatTools(bool) override {}
    void OnCurVisitorStateChangedImpl() override {}
    void OnCurChatChangedImpl() override {}
    void OnVisitorSendMsgToMeImpl(Visitor*, const std::string&, int) override {}
    void OnOperatorTransferChatToMeImpl(Operator*, Visitor*, const std::string&) override {}
    void OnMyTransferRefusedImpl(Visitor*, const std::string&) override {}
    void OnMyInviteRefusedImpl(Visitor*) override {}
    void OnChaterIsTypingImpl() override {}
    void OnInstantTypingImpl(const std::string&) override {}
    void OnInfoImpl(int, const std::string&) override {}
    void OnVisitorVisitingWebImpl(Visitor*) override {}
    void OnVisitorChattingWithMeImpl(Visitor*) override {}
    void OnVisitorChattingWithOthersImpl(Visitor*, Operator*) override {}
    void OnVisitorOfflineImpl(Visitor*) override {}
    void OnVisitorWaitForChattingImpl(Visitor*) override {}
    void OnVisitorTracingInfoImpl(Visitor*, const std::string&) override {}
    void OnMonitoringOperatorImpl(Operator*) override {}
    void OnUnMonitoringOperatorImpl(Operator*) override {}
    void OnOPMClosedOperatorImpl(Operator*) override {}
    void OnViewInstantTypingImpl() override {}
    void OnPersonInformationImpl() override {}
    void OnConfigMsgImpl(ConfigMsg*) override {}
    void OnFileSendResultImpl(LMUpMessage*, int) override {}
    void OnWaitForEvalueComingImpl(TWaitForEvalue*, int, bool) override {}
    void OnEndCoBrowserImpl(Visitor*, int) override {}
    void OnRemoteForOperatorImpl(const std::string&, int) override {}
    void OnWhiteUrlListImpl(const std::string&) override {}
    void OnEvaluateChatDone(const std::string&, bool) override {}
    void SwitchToNextVisitor() override {}
    void RunToolCommand(const std::string&) override {}
    void MenuItem_EndChatingClick() override {}
    void ToolButton_CaptureClick() override {}
    void ArrangePairedToolButtons() override {}
    void UpdateWaitForEvalueCombo() override {}
    void SetInputFont(const QFont&) override {}
    void SetMaxMsgLength(int) override {}
};

class NullSmsChatPane : public SmsChatPane {
public:
    void OnCurPhoneChatChangedImpl() override {}
    void OnSmsChatMsgImpl(PhoneVisitor*, bool) override {}
    void OnSmsChatClosedImpl(PhoneVisitor*) override {}
    void StartPhoneMsgFlash() override {}
};

class NullKnowledgePane : public KnowledgePane {
public:
    void OnFAQChangedImpl(FAQ*) override {}
    void OnPersonFAQChangedImpl(PersonFAQ*) override {}
    void OnCannedUrlChangedImpl(CannedUrl*) override {}
    void OnFavorChangedImpl(Favor*) override {}
    void FillFFileTree(FUF*) override {}
    void OnFAQLoreArrivedImpl(FAQLore*, bool) override {}
    void OnGroupInfoChangedImpl(GroupInfo*) override {}
    void OnForBiddenWordsImpl(bool, const std::string&, const std::string&) override {}
    void ShowNoLibraryRight() override {}
    void CheckBox_FaqClick(int) override {}
};

class NullRecordPaneFull : public RecordPane {
public:
    void RefreshCrmPane() override {}
    void ShowFirstDetailsPage() override {}
    void ShowVisitorDetails(Visitor&) override {}
    void ShowOrders(Visitor&) override {}
    void ShowContactCard(Visitor*) override {}
    void FillRelatedChatList() override {}
    void ShowSelectedChat() override {}
    void ShowStoredChats(Visitor*) override {}
    void SetVisitorInfo(const std::string&, const std::string&, const std::string&) override {}
    void SetComputerInfo(const std::string&) override {}
    void RestoreCardSaveActions() override {}
    void ClearTracing() override {}
    void DisableEvaluation() override {}
    void ShowBusinessHint(const std::string&) override {}
    void OnClientInfoImpl() override {}
    void OnCurTracingListChangedImpl() override {}
    void OnTrustfulVisitorInfoUrlImpl(TrustfulVisitorInfoUrlMsg*) override {}
    void ShowNormalVisitorInfoPage(Visitor*) override {}
    void OnGetChatSubjectDownImpl() override {}
    void OnGetContactDetailDone(const ContactDetail&) override {}
    void OnListChatDone(int, int, int, const std::string&, const std::vector<ChatDesc>&) override {}
    void OnGetChatDetailDone(const ChatDetail&) override {}
    void SetCategoryManageShown(bool) override {}
};

class NullOperatorTreePane : public OperatorTreePane {
public:
    void OnOperatorOnlineImpl(Operator*) override {}
    void OnOperatorOfflineImpl(Operator*) override {}
    void OnOperatorStatusGroupImpl(Operator*) override {}
    void OnOperatorStatusChangedImpl(Operator*) override {}
    void OnOperatorSkillChangeImpl(Operator*, const std::vector<std::string>&) override {}
    void OnGroupDeletedImpl(TSkill*) override {}
    void OnRemoveOpImpl(Operator*) override {}
    void OnUpdateSkillIDListImpl() override {}
    void OnGroupInfoChangedImpl(GroupInfo*) override {}
    void UpdateOnlineOperatorCount() override {}
    void OnPageSelected(bool) override {}
    void SetHiddenFilterShown(bool) override {}
};

class NullOperatorChatPane : public OperatorChatPane {
public:
    void OnOperatorChatChangedImpl() override {}
    void OnOperatorSendMsgToMeImpl(Operator*, bool, const std::string&) override {}
    void SetOpMsgFlash(int) override {}
    bool CanFocusInput() override { return false; }
    void FocusInput() override {}
    void SetInputFont(const QFont&) override {}
    void SetInputEnabled(bool) override {}
    void SetMaxMsgLength(int) override {}
};

}  // namespace Kestrum::Velquin
