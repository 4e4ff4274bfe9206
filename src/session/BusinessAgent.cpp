#include "session/BusinessAgent.h"

#include <algorithm>
#include <exception>

#include "config/ConfigModule.h"
#include "crm/RecordMessages.h"
#include "crm/Subject.h"
#include "crm/TCRMManager.h"
#include "knowledge/CannedUrl.h"
#include "knowledge/DownFaqFile.h"
#include "knowledge/FAQ.h"
#include "knowledge/FUF.h"
#include "knowledge/Favor.h"
#include "knowledge/KnowledgeMessages.h"
#include "knowledge/PersonFAQ.h"
#include "net/AgentChannel.h"
#include "net/ChannelCall.h"
#include "net/ChannelEnvironment.h"
#include "net/ChannelState.h"
#include "net/LMUpMessage2Base.h"
#include "net/LoginDoneEventArgs.h"
#include "net/ReceivingLiveMessageAgent.h"
#include "net/SRAgentController.h"
#include "net/TFastServerDetector.h"
#include "platform/DebugOutput.h"
#include "protocol/down/FAQLore.h"
#include "protocol/down/FaqFileMsg.h"
#include "protocol/down/LMDownMessage.h"
#include "protocol/up/LMUpResponse.h"
#include "session/MainWindowTarget.h"
#include "session/PictureFetcher.h"
#include "session/SessionRecordView.h"
#include "util/Loger.h"
#include "util/VelquinHelper.h"

namespace Kestrum::Velquin {
namespace {

// The holder of the process's session object. It is made after the process-wide objects
// the session object reaches (the log, the record manager, the default channel
// environment, the record commands' session source), so at the process's end, exit()
// included, it is destroyed before them and its destructor never reaches one already gone.
struct AgentHolder {
    AgentHolder() {
        Log();
        TCRMManager::GetInstance();
        ChannelEnvironment::Default();
        LMUpMessage2Base::GetSessionId();
    }
    std::unique_ptr<BusinessAgent> agent;
};

std::unique_ptr<BusinessAgent>& AgentSlot() {
    static AgentHolder holder;
    return holder.agent;
}

}  // namespace

// The main session ID as the record commands read it from their thread: answers "" once
// the session object is gone.
struct BusinessAgent::SessionIdSource {
    std::mutex mutex;
    const BusinessAgent* agent = nullptr;

    std::string Get() {
        std::lock_guard lock(mutex);
        return agent ? agent->GetMainSessionId() : std::string();
    }
};

BusinessAgent::BusinessAgent()
    : OperatorChat(std::make_unique<OperatorChattingActivity>()),
      windowTarget_(std::make_shared<MainWindowTarget>(ChannelEnvironment::Default()->mainWindow)),
      recordView_(std::make_unique<SessionRecordView>(*this)),
      sessionIdSource_(std::make_shared<SessionIdSource>()),
      ownOperator_(std::make_shared<Operator>()) {
    auto main = std::make_unique<SRAgentController>();
    mainController_ = main.get();
    ownedControllers_.push_back(std::move(main));
    ChannelEnvironment::Default()->SetHost(this);
    // The library messages and the record results are made by their own classes from the
    // first batch on.
    RegisterKnowledgeMessages();
    RegisterRecordMessages();
    // The record commands work on this session's visitors and report to the main window.
    sessionIdSource_->agent = this;
    LMUpMessage2Base::SetSessionIdSource([source = sessionIdSource_] { return source->Get(); });
    TCRMManager& records = TCRMManager::GetInstance();
    records.Start();
    records.SetSession(recordView_.get());
    records.SetResultWindow(windowTarget_.get());
    // A measured picture comes back to the GUI thread through the main window.
    pictures_ =
        std::make_unique<PictureFetcher>([target = windowTarget_, life = std::weak_ptr<char>(life_),
                                          this](PictureFetcher::Result result) {
            target->Post(Platform::Message(Platform::Msg::kChannelCall,
                                           std::make_unique<ChannelCall>([life, this, result] {
                                               if (life.lock())
                                                   OnPictureMeasured(result.id, result.size);
                                           })));
        });
}

BusinessAgent::~BusinessAgent() {
    const auto& env = ChannelEnvironment::Default();
    if (env->GetHost() == this) env->SetHost(nullptr);
    life_.reset();
    {
        std::lock_guard lock(sessionIdSource_->mutex);
        sessionIdSource_->agent = nullptr;
    }
    // The record thread ends before the visitors it reports on; results still on their
    // way to the window find an empty session.
    TCRMManager& records = TCRMManager::GetInstance();
    if (&records.Session() == recordView_.get()) {
        records.Stop();
        records.SetSession(nullptr);
        LMUpMessage2Base::SetSessionIdSource({});
    }
    StopFileDownloads();
    try {
        GridUpdateCache.Clear();
        // The channels go first: their threads may still read the session object (the own
        // operator's chat count) until they have stopped.
        std::vector<std::unique_ptr<AgentChannel>> owned;
        {
            std::lock_guard lock(controllersMutex_);
            owned.swap(ownedControllers_);
            controllers_.clear();
            mainController_ = nullptr;
        }
        owned.clear();
        curVisitor_ = nullptr;
        selectedVisitor_ = nullptr;
        curPhoneVisitor_ = nullptr;
        erased_.clear();
        Visitors.clear();
        PhoneVisitors.clear();
        Operators.clear();
        ActivityList.clear();
        OperatorChat.reset();
        WaitingEvaluations.Clear();
        SubmittedEvaluations.Clear();
        faqLore_.reset();
        OpNotifyIdList.clear();
        SkillList.Clear();
    } catch (const std::exception& e) {
        Log().Error("BusinessAgent::~BusinessAgent", e.what());
    }
}

BusinessAgent::ModelOperation::~ModelOperation() {
    if (--agent_.depth_ == 0) agent_.EndOperation();
}

void BusinessAgent::EndOperation() {
    // A visitor's destructor runs no event, but take the list first all the same.
    std::vector<std::shared_ptr<Visitor>> erased;
    erased.swap(erased_);
}

void BusinessAgent::SetClock(std::shared_ptr<SessionClock> clock) {
    clock_ = clock ? std::move(clock) : SessionClock::System();
}

void BusinessAgent::SetMainWindowLink(std::shared_ptr<MainWindowLink> link) {
    windowTarget_->SetLink(std::move(link));
}

RecordSessionView& BusinessAgent::GetRecordView() {
    return *recordView_;
}

void BusinessAgent::SetPictureFetcher(std::unique_ptr<PictureFetcher> fetcher) {
    pictures_ = std::move(fetcher);
}

bool BusinessAgent::HandleSessionMessage(Platform::Message& message) {
    switch (message.id) {
        case Platform::Msg::kFaqFile:
            if (auto downloaded = message.payload.Take<DownloadedLibrary>();
                downloaded && downloaded->message) {
                Platform::DebugOutput("开始更新常用语OnUpdateFaqTree" +
                                      std::to_string(downloaded->message->ft));
                ReloadDownloadedLibrary(*downloaded);
            }
            return true;
        case Platform::Msg::kRecordDone: {
            // Its result step changes visitors and raises events whose listeners may
            // erase them.
            ModelOperation operation(*this);
            TCRMManager::GetInstance().HandleRecordDone(message);
            return true;
        }
        default:
            return false;
    }
}

std::string BusinessAgent::GetCachePrefix() const {
    std::string prefix = companyId_;
    std::replace(prefix.begin(), prefix.end(), ':', '_');
    return prefix;
}

// --- visitors ---

Visitor* BusinessAgent::FindVisitor(const std::string& visitorId) const {
    if (!VelquinHelper::IsNotBlank(visitorId)) return nullptr;
    return index_.ByID(visitorId);
}

Visitor* BusinessAgent::FindVisitorByUserID(const std::string& userId) const {
    // A blank user ID names no trusted customer (every untrusted visitor carries one).
    if (!VelquinHelper::IsNotBlank(userId)) return nullptr;
    return index_.FirstByUserID(userId);
}

Visitor* BusinessAgent::FindVisitorByRecordID(const std::string& recordId) const {
    if (!VelquinHelper::IsValidChatID(recordId)) return nullptr;
    return index_.FirstByRecordID(recordId);
}

Visitor* BusinessAgent::AddVisitor(const std::string& visitorId) {
    if (!VelquinHelper::IsNotBlank(visitorId)) return nullptr;
    auto& slot = Visitors[visitorId];
    if (!slot) {
        // Not make_shared: the activities keep weak references to the visitor for the
        // rest of the session, and with one allocation for object and control block the
        // object's storage would stay taken until the last of them goes.
        slot = std::shared_ptr<Visitor>(new Visitor(visitorId));
        index_.Attach(*slot);
    }
    return slot.get();
}

bool BusinessAgent::EraseVisitor(const std::string& visitorId) {
    Visitor* visitor = FindVisitor(visitorId);
    if (!visitor) return false;
    ModelOperation operation(*this);
    std::shared_ptr<Visitor> keep = visitor->shared_from_this();
    if (curVisitor_ == visitor) SetCurVisitor(nullptr);
    if (selectedVisitor_ == visitor) selectedVisitor_ = nullptr;
    GridUpdateCache.Remove(visitor->ID);
    offline_.erase(visitor->ID);
    auto it = Visitors.find(visitor->ID);
    if (it != Visitors.end() && it->second.get() == visitor) {
        index_.Detach(*visitor);
        erased_.push_back(std::move(it->second));
        Visitors.erase(it);
    }
    // A CurVisitorChanged listener that made it current again must not leave it there.
    if (curVisitor_ == visitor) {
        Log().Warn("BusinessAgent::EraseVisitor",
                   "the current visitor left the model: " + visitorId);
        curVisitor_ = nullptr;
    }
    return true;
}

bool BusinessAgent::CanRemoveOfflineVisitor(const Visitor* visitor) const {
    if (!visitor) return true;
    if (visitor->GetState() != 16) return false;
    try {
        auto waits = [&](const std::string& recordId) {
            return WaitingEvaluations.IndexOf(recordId) >= 0 ||
                   SubmittedEvaluations.IndexOf(recordId) >= 0;
        };
        for (const ChattingActivity* chat : visitor->PastChats)
            if (chat && waits(chat->RecordID)) return false;
        if (visitor->CurChat && waits(visitor->CurChat->RecordID)) return false;
        if (waits(visitor->GetRawRecordID())) return false;
    } catch (const std::exception& e) {
        // Nothing matched before the failure.
        Log().Error("TMainForm::OnAutoRemoveOfflineVisitorImpl", e.what());
        return true;
    }
    return true;
}

std::vector<std::string> BusinessAgent::GetRemovableOfflineVisitors() const {
    std::vector<std::string> ids;
    for (const auto& [id, weak] : offline_) {
        const std::shared_ptr<Visitor> visitor = weak.lock();
        if (visitor && FindVisitor(id) == visitor.get() && visitor->GetState() == 16 &&
            CanRemoveOfflineVisitor(visitor.get()))
            ids.push_back(id);
    }
    return ids;
}

void BusinessAgent::SetCurVisitor(Visitor* visitor) {
    ModelOperation operation(*this);
    // Alive to the end of the sequence, whatever a listener erases.
    std::shared_ptr<Visitor> keep = visitor ? visitor->weak_from_this().lock() : nullptr;
    curVisitor_ = visitor;
    events_.CurVisitorChanged.Raise();
    if (!visitor || curVisitor_ != visitor) return;
    events_.CurVisitorStateChanged.Raise();
    events_.CurChatChanged.Raise();
    events_.CurTracingListChanged.Raise();
    if (visitor->CurChat) events_.ViewInstantTyping.Raise();
    events_.PersonInformation.Raise();
}

void BusinessAgent::SetVisitorState(Visitor* visitor, int32_t state) {
    if (!visitor) return;
    ModelOperation operation(*this);
    std::shared_ptr<Visitor> keep = visitor->weak_from_this().lock();
    visitor->PrevState = visitor->State;
    visitor->State = state;
    TrackChatting(*visitor);
    if (state == 12 && events_.VisitorStateChanged.IsSet())
        events_.VisitorStateChanged.Raise(visitor);
    else
        GridUpdateCache.Add(visitor->ID);
    if (visitor != curVisitor_) return;
    events_.CurVisitorStateChanged.Raise();
    if (visitor->CurChat) {
        events_.ViewInstantTyping.Raise();
        events_.CurChatChanged.Raise();
        events_.CurTracingListChanged.Raise();
    }
}

// --- operators ---

void BusinessAgent::SetOperatorStatus(Operator* op, int32_t status) {
    if (!op) return;
    ModelOperation operation(*this);
    std::shared_ptr<Operator> keep = op->weak_from_this().lock();
    Operator& me = *ownOperator_;
    const bool asked = op->LoginID.empty() || op->LoginID != me.LoginID || me.MayTakeChats();
    if (asked) {
        op->Status = status;
    } else {
        me.Status = Operator::kStatusAway;
        op->Status = Operator::kStatusAway;
    }
    const int32_t stored = op->Status;
    events_.OperatorStatusChanged.Raise(op);
    if (op == &me)
        events_.MyStatusChanged.Raise();
    else if (stored == Operator::kStatusOnline)
        events_.OperatorOnline.Raise(op);
    else if (stored == Operator::kStatusOffline)
        events_.OperatorOffline.Raise(op);
    if (curVisitor_) events_.CurVisitorStateChanged.Raise();
}

PhoneVisitor* BusinessAgent::FindPhoneVisitor(const std::string& phoneNumber) const {
    auto it = PhoneVisitors.find(phoneNumber);
    return it == PhoneVisitors.end() ? nullptr : it->second.get();
}

const DecisionLink& BusinessAgent::AddDecisionLink(ChattingActivity::ChattingItem& item,
                                                   DecisionLink::Kind kind, std::string step,
                                                   std::string visitorId) {
    DecisionLink link;
    do link.Token = MakeLinkToken();
    while (decisionLinks_.count(link.Token));
    link.LinkKind = kind;
    link.Step = std::move(step);
    link.VisitorID = std::move(visitorId);
    decisionLinks_.emplace(link.Token, link);
    return item.Links.emplace_back(std::move(link));
}

const DecisionLink* BusinessAgent::FindDecisionLink(const std::string& token) const {
    auto it = decisionLinks_.find(token);
    return it == decisionLinks_.end() ? nullptr : &it->second;
}

Operator* BusinessAgent::FindOperator(const std::string& id) const {
    auto it = Operators.find(id);
    return it == Operators.end() ? nullptr : it->second.get();
}

bool BusinessAgent::AddOperator(std::shared_ptr<Operator> op) {
    if (!op) return false;
    const std::string id = op->OperatorID;
    return Operators.emplace(id, std::move(op)).second;
}

// --- channels ---

SRAgentController* BusinessAgent::GetMainController() const {
    return dynamic_cast<SRAgentController*>(GetMainChannel());
}

AgentChannel* BusinessAgent::GetMainChannel() const {
    std::lock_guard lock(controllersMutex_);
    return mainController_;
}

void BusinessAgent::SetMainController(AgentChannel* controller) {
    std::lock_guard lock(controllersMutex_);
    mainController_ = controller;
}

std::string BusinessAgent::GetMainSessionId() const {
    std::lock_guard lock(controllersMutex_);
    return mainController_ ? mainController_->GetSessionId() : std::string();
}

AgentChannel* BusinessAgent::GetControllerByServer(const std::string& serverUrl) const {
    std::lock_guard lock(controllersMutex_);
    auto it = controllers_.find(serverUrl);
    return it == controllers_.end() ? nullptr : it->second;
}

SRAgentController* BusinessAgent::FindController(const std::string& serverUrl) const {
    return dynamic_cast<SRAgentController*>(GetControllerByServer(serverUrl));
}

void BusinessAgent::SetController(const std::string& serverUrl, AgentChannel* controller) {
    std::lock_guard lock(controllersMutex_);
    SetControllerLocked(serverUrl, controller);
}

void BusinessAgent::SetControllerLocked(const std::string& serverUrl, AgentChannel* controller) {
    const bool owned =
        std::any_of(ownedControllers_.begin(), ownedControllers_.end(),
                    [&](const std::unique_ptr<AgentChannel>& c) { return c.get() == controller; });
    if (!owned) {
        Log().Error("BusinessAgent::SetController", "not a channel of this session: " + serverUrl);
        return;
    }
    controllers_[serverUrl] = controller;
}

SRAgentController* BusinessAgent::AddController(std::unique_ptr<SRAgentController> controller) {
    SRAgentController* added = controller.get();
    AddChannel(std::move(controller));
    return added;
}

AgentChannel* BusinessAgent::AddChannel(std::unique_ptr<AgentChannel> channel) {
    std::lock_guard lock(controllersMutex_);
    ownedControllers_.push_back(std::move(channel));
    return ownedControllers_.back().get();
}

size_t BusinessAgent::ControllerCount() const {
    std::lock_guard lock(controllersMutex_);
    return controllers_.size();
}

std::vector<std::pair<std::string, AgentChannel*>> BusinessAgent::GetChannels() const {
    std::lock_guard lock(controllersMutex_);
    return {controllers_.begin(), controllers_.end()};
}

std::vector<std::pair<std::string, SRAgentController*>> BusinessAgent::GetControllers() const {
    std::vector<std::pair<std::string, SRAgentController*>> controllers;
    for (const auto& [url, channel] : GetChannels())
        controllers.emplace_back(url, dynamic_cast<SRAgentController*>(channel));
    return controllers;
}

std::shared_ptr<ChannelState> BusinessAgent::FindChannel(const std::string& serverUrl) const {
    std::lock_guard lock(controllersMutex_);
    auto it = controllers_.find(serverUrl);
    return it == controllers_.end() ? nullptr : it->second->GetChannelState();
}

// Every channel once, in key order, also when it stands under several server URLs.
std::vector<AgentChannel*> BusinessAgent::DistinctChannels() const {
    std::vector<AgentChannel*> channels;
    for (const auto& [url, channel] : GetChannels())
        if (channel && std::find(channels.begin(), channels.end(), channel) == channels.end())
            channels.push_back(channel);
    return channels;
}

void BusinessAgent::SetPollRate(float rate) {
    if (rate > 0) pollRate_ = rate;
    for (AgentChannel* channel : DistinctChannels()) channel->SetPollRate(rate);
}

void BusinessAgent::ActivateAgents() {
    ++pausesLifted_;
    for (AgentChannel* channel : DistinctChannels()) channel->Activate();
}

void BusinessAgent::DeactivateAgents() {
    --pausesLifted_;
    for (AgentChannel* channel : DistinctChannels()) channel->Deactivate();
}

void BusinessAgent::TerminateAgents() {
    for (AgentChannel* channel : DistinctChannels()) channel->Stop();
}

void BusinessAgent::ApplyLoginChanges(LoginDoneEventArgs& result) {
    using Kind = LoginDoneEventArgs::Change::Kind;
    std::vector<LoginDoneEventArgs::Change> changes;
    changes.swap(result.changes);
    for (const auto& change : changes) {
        try {
            switch (change.kind) {
                case Kind::OwnOperatorId:
                    SetOperatorId(change.text);
                    break;
                case Kind::ServerRedirected:
                    AppConfig::ServerConfig::Instance().SetVelquinUrl(change.text);
                    break;
                case Kind::ServerAccepted:
                case Kind::ListServerAccepted: {
                    AppConfig::ServerConfig::Instance().SetCurrentUrl(change.text);
                    TFastServerDetector::GetInstance().SetFastUrl(change.text);
                    AgentChannel* target = nullptr;
                    bool makeNew = false;
                    {
                        std::lock_guard lock(controllersMutex_);
                        if (change.kind == Kind::ServerAccepted || controllers_.empty()) {
                            // The main channel serves the accepting server.
                            target = mainController_;
                            if (target) SetControllerLocked(change.text, target);
                        } else if (auto it = controllers_.find(change.text);
                                   it != controllers_.end()) {
                            // A further server that already has a channel keeps it (with
                            // the new session), rather than a second one beside it.
                            target = it->second;
                            mainController_ = target;
                        } else {
                            makeNew = true;
                        }
                    }
                    if (target) {
                        target->SetBaseUrl(change.text);
                        target->SetSessionId(change.sessionId);
                    } else if (makeNew) {
                        auto made =
                            std::make_unique<SRAgentController>(change.sessionId, change.text);
                        // A channel made after the channels were started (a relogin's server
                        // list) runs like them: their pauses lifted, their poll rate.
                        for (int i = 0; i < pausesLifted_; ++i) made->Activate();
                        made->SetPollRate(pollRate_);
                        std::lock_guard lock(controllersMutex_);
                        ownedControllers_.push_back(std::move(made));
                        mainController_ = ownedControllers_.back().get();
                        controllers_[change.text] = mainController_;
                    }
                    break;
                }
            }
        } catch (const std::exception& e) {
            Log().Error("BusinessAgent::ApplyLoginChanges", e.what());
        }
    }
}

void BusinessAgent::ApplyLoginSuccess(const LoginDoneEventArgs& result) {
    statusBeforeLoss_.reset();
    Operator& own = *ownOperator_;
    own.LoginID = result.operatorID;
    own.LoginPassword = result.password;
    own.OperatorID = result.oid;
    own.Role = result.isAdmin ? Operator::kRoleAdministrator : Operator::kRoleOperator;
    own.Status = result.isHidden ? Operator::kStatusHidden : Operator::kStatusOnline;
    own.Permissions = result.permissions;
    companyId_ = result.companyID;
    AddOperator(ownOperator_);
}

ChannelHost::ReloginIdentity BusinessAgent::GetReloginIdentity() const {
    // While the connection is lost, the status from before the loss: every channel's
    // relogin asks for it, also those that come after the first channel's loss reset it.
    return {companyId_, ownOperator_->LoginID, ownOperator_->LoginPassword,
            statusBeforeLoss_ ? *statusBeforeLoss_ : ownOperator_->Status};
}

void BusinessAgent::SetOwnOperatorAfterRelogin(const std::string& oid, int32_t status) {
    statusBeforeLoss_.reset();
    Operator& own = *ownOperator_;
    if (own.OperatorID != oid) {
        // The operator map follows the record's new ID.
        auto it = Operators.find(own.OperatorID);
        const bool listed = it != Operators.end() && it->second == ownOperator_;
        if (listed) Operators.erase(it);
        own.OperatorID = oid;
        if (listed) Operators.emplace(oid, ownOperator_);
    }
    // Through the status setter: the status display shows the relogin's status at once.
    SetOperatorStatus(&own, status);
}

void BusinessAgent::OnConnectionLost() {
    ModelOperation operation(*this);
    if (!statusBeforeLoss_) statusBeforeLoss_ = ownOperator_->Status;
    std::vector<std::string> visitorIds;
    visitorIds.reserve(Visitors.size());
    for (const auto& [id, visitor] : Visitors) {
        visitorIds.push_back(id);
        // The open chats wait for what the server sends after the relogin. A chat already
        // waiting from an earlier loss keeps the state it had before that one.
        if (!visitor->CurChat) continue;
        auto [it, added] = chatsAtLoss_.try_emplace(id);
        if (added || it->second.chat != visitor->CurChat)
            it->second = {visitor->CurChat, visitor->CurVisit, visitor->GetState()};
        it->second.relogged = false;
        it->second.alive = false;
        it->second.listed = false;
    }
    // Looked up again each time: a listener may have erased visitors meanwhile.
    for (const std::string& id : visitorIds) SetVisitorState(FindVisitor(id), 16);
    SetCurVisitor(curVisitor_);
    std::vector<std::shared_ptr<Operator>> operators;
    operators.reserve(Operators.size());
    for (const auto& [id, op] : Operators) operators.push_back(op);
    for (const auto& op : operators) SetOperatorStatus(op.get(), Operator::kStatusOffline);
    events_.ConnectionChanged.Raise(0);
}

void BusinessAgent::OnReLoginSuccess(const std::string& /*sessionId*/) {
    ModelOperation operation(*this);
    GetRandomIDFailCount = 0;
    // From now on what the servers send is for the new sessions.
    for (auto& [id, atLoss] : chatsAtLoss_) atLoss.relogged = true;
    ActionGetRandomID();
    events_.ConnectionChanged.Raise(1);
}

int32_t BusinessAgent::GetOwnChatCount() const {
    return ownOperator_->GetChatCount();
}

void BusinessAgent::SetFAQLore(std::unique_ptr<FAQLore> lore) {
    faqLore_ = std::move(lore);
}

void BusinessAgent::FireReLoginTimes(int delayMs, int attempt) const {
    events_.ReLoginTimes.Raise(delayMs, attempt);
}

BusinessAgent* GetBusinessAgent() {
    return AgentSlot().get();
}

void SetBusinessAgent(std::unique_ptr<BusinessAgent> agent) {
    AgentSlot().reset();
    AgentSlot() = std::move(agent);
}

}  // namespace Kestrum::Velquin
