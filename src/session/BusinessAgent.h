#pragma once
#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "net/ChannelHost.h"
#include "protocol/up/Push.h"
#include "protocol/up/SendMsg.h"
#include "protocol/up/SendMsgToOperator.h"
#include "protocol/up/SendSmsMsg.h"
#include "protocol/down/TSkillList.h"
#include "session/Activity.h"
#include "session/JpegSize.h"
#include "session/Operator.h"
#include "session/PhoneVisitor.h"
#include "session/SessionClock.h"
#include "session/SessionEvents.h"
#include "session/ServerSettings.h"
#include "session/SessionLists.h"
#include "session/Visitor.h"

namespace Kestrum::Platform {
struct Message;
}

namespace Kestrum::Velquin {

class AgentChannel;
class DownFaqFile;
struct DownloadedLibrary;
class MainWindowLink;
class MainWindowTarget;
class PictureFetcher;
class RecordSessionView;
class SessionRecordView;
class FAQLore;
class LMDownMessage;
// ===== server messages: the classes the dispatcher applies =====
class WaitForAcceptInfo;
class ChaterInfoGroup;
struct ChaterInfo;
class SurferInfo;
class PersonLogoutOrNotExistInfo;
class TracingInfo;
class RemoveVisitor;
class ChaterToOperatorMsg;
class MonitorMsg;
class InstantTyping;
class ChaterIsTyping;
class JOINEDMSG_OPERATORTOCHATER_FOROPERATOR;
class JOINEDMSG_CHATERTOOPERATOR;
class InfoChaterAction;
class RefuseTransferInfo;
class TransferChatInfo;
class SurferRefuseInvite;
class OperatorStatusInfoGroup;
class PersonInformation;
class LoginReceipt;
class OperatorToOperatorMsg;
class OperatorChatNumberGroup;
class ChaterLanguage;
class ClientInfoMsg;
class OrderInfo;
class SmsChatMsg;
class SmsExpireMsg;
class ChaterRefuseFileMsg;
class HaveReceivedAFile;
class EndCoBrowser;
class RemoteOperatingStep;
class RemoteForOperatorMsg;
class Advertisement;
class Info;
class ConfigMsg;
class FlowCapacityInfo;
class AccountTypeInfo;
class UnReplyLeavewordsHintMsg;
class FunctionControl;
class ForBiddenWordsMsg;
class ZarnikNewMessageNum;
class ZarnikWhiteUrlMsg;
class TarvoForceQuite;
class GroupInfo;
class SKILLS;
class DelInfoMsg;
class OpNotifyMsg;
class TrustfulVisitorGroup;
class TrustfulVisitorInfoUrlMsg;
class AutoReply;
class TransferHistoryMsg;
class InviteJoinMsg;
class FaqFileMsg;
class Subject;
class ListContactCategoryResult;
class FAQ;
class CannedUrl;
class Favor;
class FUF;
class PersonFAQ;
// The process-wide address of the operator questionnaire (from the server's settings).
std::string GetOqsUrl();
void SetOqsUrl(std::string url);
// ===== end of the server-message classes =====
struct LMUpResponse;
class SRAgentController;
struct LoginDoneEventArgs;

// The one session object: owns all live state of the logged-in console. Reached through
// GetBusinessAgent(), which is empty before it is made and after it is destroyed.
//
// Its model belongs to the GUI thread. The exception is the channel side: the controller
// map and the main channel are read by worker threads (login runners, file pushers), so
// they are kept under a lock; channels live as long as the session object, so a pointer
// handed out stays valid until it is destroyed.
//
// Listeners of its events may call back into it, also to erase the visitor they are told
// about: a visitor taken out of the model during an operation stays alive until the
// outermost operation returns (ModelOperation), so no caller up the stack holds a freed
// visitor.
//
// It is the host of the program's channels (ChannelHost): made, it installs itself in the
// default channel environment; destroyed, it removes itself first.
class BusinessAgent : public ChannelHost {
public:
    // Brackets one model operation (a message, a command result, an action). Visitors
    // erased inside it are freed when the outermost bracket ends.
    class ModelOperation {
    public:
        explicit ModelOperation(BusinessAgent& agent) : agent_(agent) { ++agent_.depth_; }
        ~ModelOperation();
        ModelOperation(const ModelOperation&) = delete;
        ModelOperation& operator=(const ModelOperation&) = delete;

    private:
        BusinessAgent& agent_;
    };

    // Builds empty state only: the main channel (made, not started), the own operator
    // record (empty ID), the operator chat, the lists; no thread of its own, no file.
    BusinessAgent();
    // Deletes every channel (each stops its threads) before the models.
    ~BusinessAgent() override;
    BusinessAgent(const BusinessAgent&) = delete;
    BusinessAgent& operator=(const BusinessAgent&) = delete;

    SessionEvents& Events() { return events_; }
    // The server's limits, sensitive words and allowed links as last received.
    const ServerSettings& GetServerSettings() const { return serverSettings_; }

    // The clock of the session's times (the system clock unless a test sets another).
    const std::shared_ptr<SessionClock>& GetClock() const { return clock_; }
    void SetClock(std::shared_ptr<SessionClock> clock);

    const std::string& GetCompanyId() const { return companyId_; }
    void SetCompanyId(std::string id) { companyId_ = std::move(id); }
    // The company ID with every ":" replaced by "_": the prefix of the cache file names.
    std::string GetCachePrefix() const;
    // The own operator ID: the operator ID of every login step.
    const std::string& GetOperatorId() const { return operatorId_; }
    void SetOperatorId(std::string id) { operatorId_ = std::move(id); }

    // --- visitors ---
    // The visitor under that ID; null for a blank or unknown ID.
    Visitor* FindVisitor(const std::string& visitorId) const;
    // The first visitor in key order whose trusted user ID equals the text; null for a
    // blank text or when none does.
    Visitor* FindVisitorByUserID(const std::string& userId) const;
    // The first visitor in key order whose current record ID, or one of whose stored
    // chats, has that ID; null for an ID that is not a valid chat ID or when none does.
    Visitor* FindVisitorByRecordID(const std::string& recordId) const;
    // A new visitor under the ID in state -1, or the one already there; null for a blank
    // ID. Only the message dispatcher makes visitors.
    Visitor* AddVisitor(const std::string& visitorId);
    // Takes the visitor out of the model: the current visitor is cleared through
    // SetCurVisitor (null) first, the selected one is cleared, the ID leaves the grid
    // cache. Freed at once outside any operation, else when the outermost one returns.
    // False when the ID is unknown.
    bool EraseVisitor(const std::string& visitorId);
    // Whether an offline visitor may leave the model: none of its chats waits for an
    // evaluation or its confirmation. True for null, false outside state 16.
    bool CanRemoveOfflineVisitor(const Visitor* visitor) const;
    // The IDs of the offline visitors that may leave the model, in key order.
    std::vector<std::string> GetRemovableOfflineVisitors() const;

    Visitor* GetCurVisitor() const { return curVisitor_; }
    // Makes `visitor` (or nobody) current and raises CurVisitorChanged; unless a listener
    // changed the current visitor again, then CurVisitorStateChanged, CurChatChanged,
    // CurTracingListChanged, ViewInstantTyping (with an open chat) and PersonInformation.
    void SetCurVisitor(Visitor* visitor);
    Visitor* GetSelectedVisitor() const { return selectedVisitor_; }
    void SetSelectedVisitor(Visitor* visitor) { selectedVisitor_ = visitor; }
    // The only way to change a visitor's state: keeps the old one as previous state,
    // redraws at once through VisitorStateChanged for state 12 when it has a listener
    // (else queues the ID for the grid), and raises the current visitor's events.
    void SetVisitorState(Visitor* visitor, int32_t state);

    // --- operators ---
    // The logged-in operator's record (MyOperator); always present (empty until a login
    // succeeded).
    Operator* GetOwnOperator() const { return ownOperator_.get(); }
    // The operator with that ID, or null.
    Operator* FindOperator(const std::string& id) const;
    // Adds the record under its ID; an existing entry under that ID stays (false).
    bool AddOperator(std::shared_ptr<Operator> op);
    const std::map<std::string, std::shared_ptr<Operator>>& GetOperators() const {
        return Operators;
    }
    // The only way the session changes an operator's status. The own operator without the
    // right to take chats, not an administrator, is held at 3 (away) whatever is asked.
    // Raises OperatorStatusChanged, then MyStatusChanged (own) or OperatorOnline /
    // OperatorOffline (status 1 / 0), then CurVisitorStateChanged when a visitor is current.
    void SetOperatorStatus(Operator* op, int32_t status);

    // --- phone visitors ---
    PhoneVisitor* FindPhoneVisitor(const std::string& phoneNumber) const;
    PhoneVisitor* GetCurPhoneVisitor() const { return curPhoneVisitor_; }
    void SetCurPhoneVisitor(PhoneVisitor* visitor) { curPhoneVisitor_ = visitor; }

    // --- activities and decision links ---
    // Takes ownership of an activity (it outlives visitors and operators); returns it.
    template <class T>
    T* AddActivity(std::unique_ptr<T> activity) {
        T* added = activity.get();
        ActivityList.push_back(std::move(activity));
        return added;
    }
    // A new decision link with a fresh token, kept in the item and known to the session.
    const DecisionLink& AddDecisionLink(ChattingActivity::ChattingItem& item,
                                        DecisionLink::Kind kind, std::string step,
                                        std::string visitorId);
    // The link the console issued under that token; null for any other text.
    const DecisionLink* FindDecisionLink(const std::string& token) const;

    // --- channels ---
    // The main channel when it is a controller with threads (null for a fake).
    SRAgentController* GetMainController() const;
    AgentChannel* GetMainChannel() const;
    void SetMainController(AgentChannel* controller);
    // The main channel's session ID ("" without one); safe from any thread.
    std::string GetMainSessionId() const override;
    // The channel entered under that server URL; null for a URL without one.
    AgentChannel* GetControllerByServer(const std::string& serverUrl) const;
    // The same when it is a controller with threads.
    SRAgentController* FindController(const std::string& serverUrl) const;
    // Makes `controller` (one this object owns) the map's entry for `serverUrl`.
    void SetController(const std::string& serverUrl, AgentChannel* controller);
    // Takes ownership of a new channel; returns it. It is in the map only once
    // SetController puts it there.
    SRAgentController* AddController(std::unique_ptr<SRAgentController> controller);
    AgentChannel* AddChannel(std::unique_ptr<AgentChannel> channel);
    size_t ControllerCount() const override;
    // A copy of the map (server URL → channel), in key order.
    std::vector<std::pair<std::string, AgentChannel*>> GetChannels() const;
    // The same for the controllers with threads (a fake channel shows as null).
    std::vector<std::pair<std::string, SRAgentController*>> GetControllers() const;
    // The channel state of a server URL's channel, or null; safe from any thread.
    std::shared_ptr<ChannelState> FindChannel(const std::string& serverUrl) const override;
    // Posts one message-ID command (325) to every channel.
    void ActionGetRandomID();

    // --- login ---
    // Applies the changes a login recorded in its result, in order, and empties the list;
    // runs on the GUI thread, first thing when the result arrives (first login and
    // relogin alike). Sets the own operator ID, the server address in use, the persisted
    // server address, the fast URL, the main channel's base URL and session ID and the
    // controller map as the login's steps decided.
    void ApplyLoginChanges(LoginDoneEventArgs& result) override;
    // Records a successful first login: the own operator record takes the login ID,
    // password, ID (`oid`), role (5 admin, else 4), status (4 hidden, else 1) and
    // permissions of the result, the company ID is taken, and the record is added to the
    // operator map under its ID (an entry already under that ID stays).
    void ApplyLoginSuccess(const LoginDoneEventArgs& result);

    // --- relogin (the channels call these on the GUI thread) ---
    // The company ID and the own record's login ID, password and status.
    ReloginIdentity GetReloginIdentity() const override;
    // After a successful relogin: the own record takes the new ID and, through
    // SetOperatorStatus, the new status (so the status display follows).
    void SetOwnOperatorAfterRelogin(const std::string& oid, int32_t status) override;
    // The connection is lost: every visitor goes offline (state 16), the current visitor's
    // events come again, every operator goes offline, then ConnectionChanged (0).
    void OnConnectionLost() override;
    // A relogin succeeded: the GetRandomID failure count returns to 0, a fresh message ID
    // is asked for on every channel, then ConnectionChanged (1).
    void OnReLoginSuccess(const std::string& sessionId) override;
    // The server at `serverUrl` has shown its state after the relogin: by an empty reply
    // once its chat lists have reported again every chat of its visitors that the loss
    // left open, or, `final`, by the time passed since the relogin (a server that restores
    // its state lazily answers empty before its list comes, and one may answer empty
    // between the parts of a list). Then each chat of its visitors that the connection's
    // loss left open ends as the visitor's leave ends it, unless the server has reported
    // it again or brought a line of its visitor since. An empty reply while such a chat
    // is not listed again settles nothing.
    void OnCaughtUpAfterRelogin(const std::string& serverUrl, bool final) override;
    // The own operator's chat count; read by the receiving threads.
    int32_t GetOwnChatCount() const override;
    // The relogin-countdown event with (delay in ms, attempt number).
    void FireReLoginTimes(int delayMs, int attempt) const override;

    // --- channels ---
    // The poll rate of every channel's receiving thread (0.5 while the main window is in
    // the tray, 1 when it is shown).
    void SetPollRate(float rate);
    // One pause of every channel's sending and then receiving thread is lifted; the main
    // window's creation starts the threads this way.
    void ActivateAgents();
    // One pause is added to every channel's sending and then receiving thread.
    void DeactivateAgents();
    // Stops every channel's threads (the server forced the console to close).
    void TerminateAgents();
    // The end of a process that exits under the session (its X display is gone): a logout
    // goes to every channel with a session, every channel stops (no further poll), and the
    // call waits up to `limit` for the sending threads to have sent what they held. No
    // event is raised and no window is told, as the GUI may be unusable. True when every
    // sending thread ended in time.
    bool LogoutForExit(std::chrono::milliseconds limit);
    // Posts the reachability command (327) to every channel; each answers with 1129.
    void ActionConnectivityTest();

    // --- window messages, on the GUI thread ---
    // A server message (1124); owns and frees it. DownMessageArrived comes first.
    void LMDownMessageHandler(std::unique_ptr<LMDownMessage> message);
    // A command's result (1126): acts on it by the command's code, raises
    // UpResponseHandled, then frees both.
    void LMUpResponseHander(std::unique_ptr<LMUpResponse> response);
    // The window messages the session's own workers send: a downloaded library file
    // (1128, reloads its cache) and a finished customer-record command (2135, its result
    // step runs). False, and the message untouched, for any other number.
    bool HandleSessionMessage(Platform::Message& message);
    // Where the session's workers report: the main window this link holds (the process's
    // main window unless set).
    void SetMainWindowLink(std::shared_ptr<MainWindowLink> link);
    // The customer-record code's view of this session object.
    RecordSessionView& GetRecordView();

    // --- knowledge base ---
    // The current answer of the knowledge base, or null.
    FAQLore* GetFAQLore() const { return faqLore_.get(); }
    // Replaces (and frees) the current answer.
    void SetFAQLore(std::unique_ptr<FAQLore> lore);

    // --- send queues ---
    // Posts at most one queued command: the oldest of the first list that holds one, in
    // the order SendMsgList, PushList, SendMsgToOperatorList, SendSmsMsgList. A chat line
    // goes to the channel of its server URL, the others to the main channel.
    void InternalSendAllMsg();
    std::deque<std::unique_ptr<SendMsg>> SendMsgList;
    std::deque<std::unique_ptr<Push>> PushList;
    std::deque<std::unique_ptr<SendMsgToOperator>> SendMsgToOperatorList;
    std::deque<std::unique_ptr<SendSmsMsg>> SendSmsMsgList;

    // --- visitor chat actions ---
    // Each posts its command to the visitor's server and raises UpCommandQueued where the
    // operation does; operations that mark an operation in progress set the state after.
    // "Current chat" below: a current visitor with an open chat; when an operation's
    // condition fails it does nothing. Texts shown in the chat (`displayText`) are console
    // HTML made by the chat input.
    void ActionSendMsg(Visitor* visitor, const std::string& text, bool knowledgeBase,
                       bool automatic, const std::string& displayText);
    void ActionSendJoinedMsg(Visitor* visitor, const std::string& text, bool knowledgeBase,
                             bool automatic, const std::string& displayText);
    // Refused ("您不能频繁推送页面") within 5 seconds of the last push once the chat holds
    // more than one line.
    void ActionPush(const std::string& url);
    void ActionTyping();
    void ActionSetViewInstantTyping(bool view, Visitor* visitor);
    void ActionPickVisitor(Visitor* visitor);
    void ActionCloseVisitorChat(bool questionnaire);
    void ActionInvitedChat(const std::string& settings, const std::string& text);
    void ActionInitiatedChat();
    void ActionTransferChat(const std::string& operatorId, const std::string& reason);
    void ActionTransferChatToSkill(const std::string& skillId, const std::string& reason);
    void ActionAcceptTransfer(bool viewHistory);
    void ActionRefuseTransfer(const std::string& reason);
    void ActionInviteJoinChat(const std::string& visitorId,
                              const std::vector<std::string>& operatorIds,
                              const std::string& reason, const std::string& serverUrl);
    void ActionAcceptParticipate(Visitor* visitor, const std::string& invitingOperatorId,
                                 int answer);
    void ActionExitParticipate(Visitor* visitor, int exitKind);
    void ActionInsertChatting();
    void ActionHoldUpChatting();
    void ActionSendQuestionary();
    void ActionSendCollectInfoTable();
    // Asks the server of `serverUrl` for a visitor's details; sends nothing while no visitor
    // is current.
    void ActionGetVisitorInfo(const std::string& visitorId, const std::string& serverUrl);

    // --- files and screen captures ---
    // flag 0: a file into the current chat, refused above limitMiB × 1048576 bytes;
    // flag 1: an upload of a frequently used file (no line, no size check); any other flag
    // does nothing. A file that cannot be opened throws PushFileError; nothing is sent.
    void ActionPushFile(const std::string& path, int32_t limitMiB, int flag);
    void ActionPushFileToOperator(const std::string& operatorId, const std::string& path,
                                  int flag, int32_t limitMiB);
    // A JPEG capture into the current chat, shown at most 380 × 380.
    void ActionPushScreenCapture(const std::string& path);
    void ActionSendFreUFile(const std::string& targetId, const std::string& targetKind,
                            const std::string& fileId, const std::string& fileName,
                            int32_t fileSize, const std::string& serverUrl);

    // --- remote assistance and co-browsing ---
    // Sends a remote-operating step with fresh one-time credentials to the current chat's
    // visitor.
    void ActionRemoteStep(int32_t step, int32_t type);
    void ActionHalvexRemoteHelpForOperator(const std::string& operatorId,
                                           const std::string& visitorId, const std::string& type);
    // A visitor's answer (0 refused, 1 accepted: a line) or offer (any other answer: the
    // invitation line with its accept and refuse links; nothing is started).
    void ProcessRemoteForOperator(const std::string& visitorId, int answer);
    // How starting the remote-help program went.
    enum class RemoteHelpStart { Started, NotInstalled, Failed };
    // The operator accepted a visitor's remote-help offer: makes the start token and starts
    // the remote-help program; writes the download line when it is not installed, and
    // reports a start that failed in a box.
    RemoteHelpStart AcceptRemoteHelpOffer(const std::string& visitorId);
    // The operator's remote-help button: starts the remote-help program for the current
    // visitor and, only once it runs, asks the server to connect the visitor to it (3012,
    // type "2"). Not installed: the download line; a failed start: a box; nothing is sent.
    RemoteHelpStart ActionStartRemoteHelp();
    void ActionStartupCB(const std::string& url);
    void ActionEndCB(const std::string& coBrowseId, const std::string& visitorId);

    // --- session-wide, operator and SMS actions ---
    // Leaving "online" while no other operator is online (and `ask`) asks first; the
    // commands go out after OK only.
    void ActionSetStatus(int32_t status, bool ask);
    // Logs out of every channel; the session ends with it, so the library downloads and
    // picture checks still running are stopped at once and nothing they fetch arrives.
    void ActionLogout();
    void ActionChangePassword(const std::string& oldPassword, const std::string& newPassword);
    void ActionFreshChaterCount();
    void ActionVisitorInfoUrl();
    void ActionMonitorOperator();
    void ActionUnMonitorOperator();
    void ActionCloseOperator();
    void ActionCloseOperatorByID(const std::string& operatorId);
    // `displayText` is console HTML; an empty operator ID writes to all operators.
    void ActionSendMsgToOperator(const std::string& operatorId, const std::string& text,
                                 const std::string& displayText);
    void ActionUploadFAQ(const std::string& text);
    void ActionUploadPersonFAQ(const std::string& text);
    void ActionUploadCannedUrl(const std::string& text);
    void ActionUploadFavor(const std::string& text);
    void ActionDelFreUFile(const std::string& text);
    void ActionGetFaqFile(const std::string& timeStamp, int32_t libraryType);
    void ActionGetFAQLoreXML(const std::string& question);
    // `html` is the SMS input's HTML; its text goes out, the HTML is shown.
    void ActionSendSmsMsg(const std::string& html, int32_t type);
    void ActionSendSmsMsgToPhone(const std::string& phone, const std::string& html,
                                 int32_t type);
    void ActionClosePhoneVisitorChat();

    // --- blocking and chatting-visitor queries ---
    // Blocks a visitor ID (once) and sets that visitor offline.
    void PreventVisitor(const std::string& visitorId);
    // Unblocks a visitor ID; the visitor gets its previous state back.
    void UnPreventVisitor(const std::string& visitorId);
    // Unblocks an IP address; every visitor with it gets its previous state back.
    void UnPreventIP(const std::string& ip);
    // The visitors I am chatting with: states 2, 4, 8, 18 and 19.
    int GetChattingVisitorCount() const;
    // The n-th of them counted from the most unanswered seconds (n = 1); null out of range.
    Visitor* GetChattingVisitorAt(int n) const;

    // --- the model, in the order the session builds it ---
    int32_t GetRandomIDFailCount = 0;  // failed message-ID answers in a row
    bool Active = true;                // messages are applied only while set
    // Every visit and chat log; visitors and operators only refer to them.
    std::vector<std::unique_ptr<Activity>> ActivityList;
    std::unique_ptr<OperatorChattingActivity> OperatorChat;
    // Every known visitor, by ID. Visitors enter it only through AddVisitor and leave it
    // only through EraseVisitor (the lookups index what these two maintain).
    std::map<std::string, std::shared_ptr<Visitor>> Visitors;
    // Every known operator, the own one included, by ID.
    std::map<std::string, std::shared_ptr<Operator>> Operators;
    TWaitForEvalueList WaitingEvaluations;
    TWaitForEvalueList SubmittedEvaluations;
    int32_t TrustLevelThreshold = 5;
    std::string PcHelpUrl;
    std::map<std::string, std::unique_ptr<PhoneVisitor>> PhoneVisitors;
    std::vector<std::string> OpNotifyIdList;  // unread operator notices
    std::string FileUrl;
    std::string DownloadFileUrl;
    int32_t Ability = 0;
    TSkillList SkillList;
    std::string FAQVersion = "-1";
    std::string CannedUrlVersion = "-1";
    std::string PersonFAQVersion = "-1";
    TGridUpdateCacheList GridUpdateCache;

    // ===== canned knowledge: the libraries the server sent, one model each =====
    std::unique_ptr<FAQ> FAQLibrary;
    std::unique_ptr<CannedUrl> CannedUrlLibrary;
    std::unique_ptr<Favor> FavorLibrary;
    std::unique_ptr<FUF> FUFLibrary;
    std::unique_ptr<PersonFAQ> PersonFAQLibrary;
    // Loads the cache file of type 0 (company FAQ), 1 (canned links) or 5 (personal FAQ)
    // into a new model, swapped in whole with its event and version; a missing file sets
    // the version to "-1" (false, no event); a damaged one leaves the model as it was
    // (false, an error line).
    bool Read_Cache_FaqUrlFavorOperatorDepartment(int type);
    // Writes the model of the type to its cache file (the old file stays when it fails).
    bool Save_Cache_FaqUrlFavorOperatorDepartment(int type);
    // The cache file of a library type ("" for a type without one).
    std::string GetCachePath(int type) const { return CachePath(type); }
    // A library file was downloaded (1128): reloads the company FAQ (`ft` 0) or the
    // personal FAQ (`ft` 1). The library the download read from the file it put in place
    // is swapped in as it is, as a read of the cache would (model, version, event); the
    // cache is read here only when the download brought none or its file is no longer
    // this session's cache (another operator or company logged in since).
    void ReloadDownloadedLibrary(DownloadedLibrary& downloaded);
    // Reads the company and personal FAQ caches, and the canned links' too when asked (at
    // the main window's start and when the operator refreshes the libraries).
    void ReadLibraryCaches(bool withCannedLinks);
    // ===== end of canned knowledge =====

    // The chat-subject model; the main window replaces it when the subject list arrives.
    std::unique_ptr<Subject> SubjectModel;

    // Measures the JPEG pictures visitors send; null leaves every picture at its fallback
    // size (tools and tests that must not reach the network).
    void SetPictureFetcher(std::unique_ptr<PictureFetcher> fetcher);

private:
    // ===== server messages (inbound): one Apply per message class =====
    // The branch of a type code; false for a code the console does not handle.
    bool DispatchDownMessage(LMDownMessage& message);
    void Apply(WaitForAcceptInfo& message);
    void Apply(ChaterInfoGroup& message);
    void ApplyChaterInfo(const ChaterInfo& entry, Operator& op, const LMDownMessage& message);
    // Whether a chat-list entry reports the visitor's chat that the connection's loss left
    // open (the same chat, operator and record) in a list of its server since the relogin:
    // that chat goes on as it was.
    bool ResumesChatAfterRelogin(const Visitor& visitor, const ChaterInfo& entry,
                                 const Operator& op, const LMDownMessage& message) const;
    // A line of the visitor since the relogin, in the chat the connection's loss left
    // open: the server still carries that chat, so it goes on.
    void KeepChatWrittenInAfterRelogin(Visitor& visitor);
    void Apply(SurferInfo& message);
    void Apply(PersonLogoutOrNotExistInfo& message);
    void Apply(TracingInfo& message);
    void Apply(RemoveVisitor& message);
    void Apply(ChaterToOperatorMsg& message);
    void Apply(MonitorMsg& message);
    void Apply(InstantTyping& message);
    void Apply(ChaterIsTyping& message);
    void Apply(JOINEDMSG_OPERATORTOCHATER_FOROPERATOR& message);
    void Apply(JOINEDMSG_CHATERTOOPERATOR& message);
    void Apply(InfoChaterAction& message);
    void Apply(RefuseTransferInfo& message);
    void Apply(TransferChatInfo& message);
    void Apply(SurferRefuseInvite& message);
    void Apply(OperatorStatusInfoGroup& message);
    void Apply(PersonInformation& message);
    void Apply(LoginReceipt& message);
    void Apply(OperatorToOperatorMsg& message);
    void Apply(OperatorChatNumberGroup& message);
    void Apply(ChaterLanguage& message);
    void Apply(ClientInfoMsg& message);
    void Apply(OrderInfo& message);
    void Apply(SmsChatMsg& message);
    void Apply(SmsExpireMsg& message);
    void Apply(ChaterRefuseFileMsg& message);
    void Apply(HaveReceivedAFile& message);
    void Apply(EndCoBrowser& message);
    void Apply(RemoteOperatingStep& message);
    void Apply(RemoteForOperatorMsg& message);
    void Apply(Advertisement& message);
    void Apply(Info& message);
    void Apply(ConfigMsg& message);
    void Apply(FlowCapacityInfo& message);
    void Apply(AccountTypeInfo& message);
    void Apply(UnReplyLeavewordsHintMsg& message);
    void Apply(FunctionControl& message);
    void Apply(ForBiddenWordsMsg& message);
    void Apply(ZarnikNewMessageNum& message);
    void Apply(ZarnikWhiteUrlMsg& message);
    void Apply(TarvoForceQuite& message);
    void Apply(GroupInfo& message);
    void Apply(SKILLS& message);
    void Apply(DelInfoMsg& message);
    void Apply(OpNotifyMsg& message);
    void Apply(TrustfulVisitorGroup& message);
    void Apply(TrustfulVisitorInfoUrlMsg& message);
    void Apply(FAQ& message);
    void Apply(CannedUrl& message);
    void Apply(Favor& message);
    void Apply(FUF& message);
    void Apply(PersonFAQ& message);
    void Apply(AutoReply& message);
    void Apply(TransferHistoryMsg& message);
    void Apply(InviteJoinMsg& message);
    void Apply(FaqFileMsg& message);
    void Apply(Subject& message);
    void Apply(ListContactCategoryResult& message);
    // The answer to an invitation into another operator's chat, once given.
    void AnswerJoinInvitation(const std::string& visitorId, const std::string& operatorId,
                              int button);
    // A visitor's picture was measured (none: it could not be): its line shows that size.
    void OnPictureMeasured(uint64_t id, std::optional<JpegSize> size);
    // The cache file of a library type ("" for a type without one).
    std::string CachePath(int type) const;
    // Replaces the model of cache type 0, 1 or 5 by `library` (of that type's class), sets
    // the type's cache version to its `ver` and raises its change event.
    void SwapInLibrary(int type, std::unique_ptr<LMDownMessage> library);
    // The link of a received file (a web address only; else its name as text), and the
    // picture shown for it ("" for an address that is not a web address).
    static std::string ReceivedFileLink(const std::string& url, const std::string& name);
    static std::string ReceivedPicture(const std::string& url, int width, int height);
    // Steps several messages share.
    // A server time as the server's local date-time ("yyyy-mm-dd hh:mm", or
    // "yy-mm-dd hh:mm" with `shortYear`).
    static std::string ServerTimeText(int64_t ms, bool shortYear = false);
    // The known visitor, or a new one of the message's server (asking for its details
    // when it is a site visitor and someone is current); null for a blank ID.
    Visitor* FindOrCreateVisitor(const std::string& visitorId, int32_t visitorType,
                                 const LMDownMessage& message);
    // Country, province and city of a visitor, with the location text made from them.
    static void SetPlace(Visitor& visitor, const std::string& country,
                         const std::string& province, const std::string& city);
    // Ends the open chat at `time`; `withOperator` also moves it to its operator's ended
    // chats.
    void ArchiveOpenChat(Visitor& visitor, int64_t time, bool withOperator);
    // The open chat of mine ends: the balloon goes and the end line is written.
    void EndOwnChat(Visitor& visitor, int64_t time);
    // The visitor of my open chat left (in `stateBefore`): the chat ends and, when the visitor
    // wrote in it and it was not being handed over, waits for its evaluation.
    void EndOwnChatOnLeave(Visitor& visitor, int64_t time, int stateBefore);
    // CurChatChanged when the visitor is the current one.
    void NotifyChatChanged(const Visitor& visitor);
    // Ends the visitor's current page-visit log.
    void EndCurVisit(Visitor& visitor, int64_t time);
    // The visitor left: offline, its event, the current visitor dropped unless shown.
    void LeaveVisitor(Visitor& visitor, int64_t time);
    // Adds an evaluation entry unless evaluations are switched off; raises its event.
    void QueueEvaluation(const std::string& visitorId, const std::string& recordId,
                         const std::string& ckid, const std::string& name,
                         const std::string& questionType, int32_t grade,
                         const std::string& memo, const std::string& subject, bool sms);
    // One log line for a message that changes nothing (type code and ID).
    static void LogDropped(const LMDownMessage& message, const std::string& id,
                           bool warn = false);
    // ===== end of server messages =====

    // --- command posting ---
    // Target 1: the channel of `serverUrl`. A server without a channel adds no map entry:
    // the command is answered as failed once the outermost action is done.
    void PostToServer(const std::string& serverUrl, std::unique_ptr<LMUpMessage> command);
    // Target 2: the main channel.
    void PostToMain(std::unique_ptr<LMUpMessage> command);
    // A library upload: to the main channel, then UpCommandQueued.
    void PostUpload(std::unique_ptr<LMUpMessage> command);
    // Target 3: a new command from `make` for every channel, each once, in key order;
    // UpCommandQueued for each when `raiseEach`. The last one posted (null for none).
    LMUpMessage* PostToEvery(const std::function<std::unique_ptr<LMUpMessage>()>& make,
                             bool raiseEach);
    void AnswerFailedPosts();
    // Brackets an action: posts that found no channel are answered when the outermost ends.
    class OutboundScope {
    public:
        explicit OutboundScope(BusinessAgent& agent);
        ~OutboundScope();
        OutboundScope(const OutboundScope&) = delete;
        OutboundScope& operator=(const OutboundScope&) = delete;

    private:
        BusinessAgent& agent_;
        ModelOperation operation_;
    };
    // The current visitor when it has an open chat.
    // Starts the remote-help program with its login line; the download line goes to
    // `lineVisitor`'s chat when it is not installed (`offered`: the visitor's offer).
    RemoteHelpStart StartRemoteHelpProgram(Visitor& lineVisitor, bool offered);
    Visitor* CurrentChatVisitor() const;
    // The operator ID of the current visitor's chat ("" without an operator); nothing
    // without a current chat.
    std::optional<std::string> CurrentChatOperatorId() const;
    void AddOwnLine(Visitor* visitor, std::string_view html, bool redraw);
    void SendChatLine(Visitor* visitor, const std::string& text, bool knowledgeBase,
                      bool automatic, const std::string& displayText, bool joined);
    void MarkOperatorChats(const std::string& operatorId, int32_t state);
    void SendSms(const std::string& phone, const std::string& html, int32_t type,
                 bool fromCurrent);
    void SendPushFile(const std::string& receiverId, int32_t receiverType,
                      const std::string& path, int32_t act, int flag, int32_t limitMiB,
                      bool toOperator);
    // Result steps, one per kind of command.
    void HandleResult(LMUpResponse& response);
    void OnChatLineFailed(const SendMsg& command);
    void OnRandomIdFailed();
    void OnFilePushResult(const LMUpMessage& command, int32_t result);
    void OnMonitorResult(const LMUpMessage& command, int32_t result);
    void OnCoBrowseStarted(LMUpMessage& command, int32_t result);
    void OnSmsClosed(const std::string& phone);
    // Keeps the chatting-visitor and offline-visitor sets in step with a visitor's state.
    void TrackChatting(Visitor& visitor);

    // A picture line waiting for its size: the line is found again by its chat, place and
    // text (a line that changed meanwhile is left alone).
    struct PendingPicture {
        ChattingActivity* chat = nullptr;
        size_t index = 0;
        std::string text;  // the line as added
        std::string head;  // the line without the picture
        std::string url;
    };
    std::map<uint64_t, PendingPicture> pendingPictures_;
    uint64_t nextPictureId_ = 0;
    // Where the session's workers report, and what they hand their results to.
    struct SessionIdSource;
    std::shared_ptr<MainWindowTarget> windowTarget_;
    std::unique_ptr<SessionRecordView> recordView_;
    std::shared_ptr<SessionIdSource> sessionIdSource_;
    // Expires when the session object goes: a late answer or result does nothing then.
    std::shared_ptr<char> life_ = std::make_shared<char>(0);
    std::unique_ptr<PictureFetcher> pictures_;
    // The download of each library file (company FAQ, personal FAQ): at most one each,
    // so neither notices without end nor two writers of one cache file pile up.
    std::array<std::unique_ptr<DownFaqFile>, 2> faqDownloads_;
    // Stops every library download and picture check under way. With `wait` false the
    // library downloads are only asked to stop (the reading of a large file ends at its next
    // check) and a later call, a newer notice of the library or the destructor joins them,
    // so a logout or the quit never waits for one.
    void StopFileDownloads(bool wait = true);

    std::vector<std::unique_ptr<LMUpMessage>> failedPosts_;  // answered as failed
    int outboundDepth_ = 0;
    // GetVisitorInfo failures in a row, by visitor ID (sent again at most 3 times).
    std::map<std::string, int> visitorInfoRetries_;
    // The visitors whose state was last set to one of chatting with me, by ID.
    std::map<std::string, std::weak_ptr<Visitor>> chatting_;
    // The visitors in the model whose state was last set to offline (16), by ID: the
    // removal pass looks at these only, not at every visitor.
    std::map<std::string, std::weak_ptr<Visitor>> offline_;

    void SetControllerLocked(const std::string& serverUrl, AgentChannel* controller);
    std::vector<AgentChannel*> DistinctChannels() const;
    void EndOperation();

    std::shared_ptr<SessionClock> clock_ = SessionClock::System();
    SessionEvents events_;
    ServerSettings serverSettings_;
    VisitorIndex index_;
    std::string companyId_;
    // The own status when the connection was lost, until a relogin sets the new one.
    std::optional<int32_t> statusBeforeLoss_;
    // An open chat when the connection was lost, kept by visitor ID until the visitor's
    // server, after a relogin, has shown its state: the chat goes on when the server
    // reported it or the visitor wrote in it by then, and ends otherwise.
    struct ChatAtLoss {
        ChattingActivity* chat = nullptr;
        VisitingActivity* visit = nullptr;  // the page-visit log at the loss
        int32_t state = -1;                 // the visitor's state before the loss
        bool relogged = false;              // a relogin has succeeded since
        bool alive = false;                 // reported or written in since the relogin
        bool listed = false;                // reported in a chat list since the relogin
    };
    // Whether the chat lists of `serverUrl` since the relogin reported again every chat
    // of its visitors that the connection's loss left open and that is still open.
    bool AllListedAgainSinceRelogin(const std::string& serverUrl) const;
    std::map<std::string, ChatAtLoss> chatsAtLoss_;
    int pausesLifted_ = 0;   // ActivateAgents calls less DeactivateAgents calls
    float pollRate_ = 1.0f;  // the rate last set for every channel
    std::string operatorId_;
    std::shared_ptr<Operator> ownOperator_;
    Visitor* curVisitor_ = nullptr;
    Visitor* selectedVisitor_ = nullptr;
    PhoneVisitor* curPhoneVisitor_ = nullptr;
    std::unique_ptr<FAQLore> faqLore_;
    std::map<std::string, DecisionLink> decisionLinks_;
    int depth_ = 0;                                 // model operations under way
    std::vector<std::shared_ptr<Visitor>> erased_;  // freed when the outermost one ends

    mutable std::mutex controllersMutex_;  // the three members below
    // Every channel ever made, owned here until the session object is destroyed.
    std::vector<std::unique_ptr<AgentChannel>> ownedControllers_;
    std::map<std::string, AgentChannel*> controllers_;
    AgentChannel* mainController_ = nullptr;
};

BusinessAgent* GetBusinessAgent();
// Replaces the process's session object; the old one is destroyed first.
void SetBusinessAgent(std::unique_ptr<BusinessAgent> agent);

}  // namespace Kestrum::Velquin
