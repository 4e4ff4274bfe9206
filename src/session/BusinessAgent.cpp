#include "session/BusinessAgent.h"

#include <algorithm>
#include <exception>

#include "config/ConfigModule.h"
#include "net/ChannelEnvironment.h"
#include "net/ChannelState.h"
#include "net/LoginDoneEventArgs.h"
#include "net/ReceivingLiveMessageAgent.h"
#include "net/SRAgentController.h"
#include "net/TFastServerDetector.h"
#include "protocol/down/FAQLore.h"
#include "protocol/down/GetFAQLoreXML.h"
#include "protocol/down/LMDownMessage.h"
#include "protocol/up/ConnectivityTest.h"
#include "protocol/up/GetRandomID.h"
#include "protocol/up/LMUpResponse.h"
#include "util/Loger.h"

namespace Kestrum::Velquin {
namespace {
std::unique_ptr<BusinessAgent> g_agent;
}

BusinessAgent::BusinessAgent() : ownOperator_(std::make_shared<Operator>()) {
    auto main = std::make_unique<SRAgentController>();
    mainController_ = main.get();
    ownedControllers_.push_back(std::move(main));
    ChannelEnvironment::Default()->SetHost(this);
}

BusinessAgent::~BusinessAgent() {
    const auto& env = ChannelEnvironment::Default();
    if (env->GetHost() == this) env->SetHost(nullptr);
    // The channels go first: their threads may still read the session object (the own
    // operator's chat count) until they have stopped.
    std::vector<std::unique_ptr<SRAgentController>> owned;
    {
        std::lock_guard lock(controllersMutex_);
        owned.swap(ownedControllers_);
        controllers_.clear();
        mainController_ = nullptr;
    }
    owned.clear();
}

Operator* BusinessAgent::FindOperator(const std::string& id) const {
    auto it = operators_.find(id);
    return it == operators_.end() ? nullptr : it->second.get();
}

bool BusinessAgent::AddOperator(std::shared_ptr<Operator> op) {
    if (!op) return false;
    const std::string id = op->GetId();
    return operators_.emplace(id, std::move(op)).second;
}

SRAgentController* BusinessAgent::GetMainController() const {
    std::lock_guard lock(controllersMutex_);
    return mainController_;
}

void BusinessAgent::SetMainController(SRAgentController* controller) {
    std::lock_guard lock(controllersMutex_);
    mainController_ = controller;
}

std::string BusinessAgent::GetMainSessionId() const {
    std::lock_guard lock(controllersMutex_);
    return mainController_ ? mainController_->GetSessionId() : std::string();
}

SRAgentController* BusinessAgent::FindController(const std::string& serverUrl) const {
    std::lock_guard lock(controllersMutex_);
    auto it = controllers_.find(serverUrl);
    return it == controllers_.end() ? nullptr : it->second;
}

void BusinessAgent::SetController(const std::string& serverUrl, SRAgentController* controller) {
    std::lock_guard lock(controllersMutex_);
    SetControllerLocked(serverUrl, controller);
}

void BusinessAgent::SetControllerLocked(const std::string& serverUrl,
                                        SRAgentController* controller) {
    const bool owned = std::any_of(
        ownedControllers_.begin(), ownedControllers_.end(),
        [&](const std::unique_ptr<SRAgentController>& c) { return c.get() == controller; });
    if (!owned) {
        Log().Error("BusinessAgent::SetController", "not a channel of this session: " + serverUrl);
        return;
    }
    controllers_[serverUrl] = controller;
}

SRAgentController* BusinessAgent::AddController(std::unique_ptr<SRAgentController> controller) {
    std::lock_guard lock(controllersMutex_);
    ownedControllers_.push_back(std::move(controller));
    return ownedControllers_.back().get();
}

size_t BusinessAgent::ControllerCount() const {
    std::lock_guard lock(controllersMutex_);
    return controllers_.size();
}

std::vector<std::pair<std::string, SRAgentController*>> BusinessAgent::GetControllers() const {
    std::lock_guard lock(controllersMutex_);
    return {controllers_.begin(), controllers_.end()};
}

std::shared_ptr<ChannelState> BusinessAgent::FindChannel(const std::string& serverUrl) const {
    std::lock_guard lock(controllersMutex_);
    auto it = controllers_.find(serverUrl);
    return it == controllers_.end() ? nullptr : it->second->GetChannelState();
}

namespace {

// Every channel once, also when it stands under several server URLs.
std::vector<SRAgentController*> DistinctChannels(
    const std::vector<std::pair<std::string, SRAgentController*>>& controllers) {
    std::vector<SRAgentController*> channels;
    for (const auto& [url, controller] : controllers)
        if (controller && std::find(channels.begin(), channels.end(), controller) == channels.end())
            channels.push_back(controller);
    return channels;
}

}  // namespace

void BusinessAgent::SetPollRate(float rate) {
    if (rate > 0) pollRate_ = rate;
    for (SRAgentController* controller : DistinctChannels(GetControllers()))
        if (auto* receiving = controller->GetReceivingAgent()) receiving->SetPollRate(rate);
}

void BusinessAgent::ActivateAgents() {
    ++pausesLifted_;
    for (SRAgentController* controller : DistinctChannels(GetControllers())) controller->Activate();
}

void BusinessAgent::DeactivateAgents() {
    --pausesLifted_;
    for (SRAgentController* controller : DistinctChannels(GetControllers()))
        controller->Deactivate();
}

void BusinessAgent::TerminateAgents() {
    for (SRAgentController* controller : DistinctChannels(GetControllers())) controller->Stop();
}

void BusinessAgent::ActionConnectivityTest() {
    for (SRAgentController* controller : DistinctChannels(GetControllers())) {
        auto command = std::make_unique<ConnectivityTest>();
        command->SetServerUrl(controller->GetBaseUrl());
        controller->PostCommand(std::move(command));
    }
}

void BusinessAgent::LMDownMessageHandler(std::unique_ptr<LMDownMessage> message) {
    // Freed when it goes out of scope, as its own class.
    message.reset();
}

void BusinessAgent::LMUpResponseHander(std::unique_ptr<LMUpResponse> response) {
    if (!response || !response->command) return;
    try {
        if (response->command->GetCode() == GetFAQLoreXML::kCode) {
            if (response->result == 1) {
                auto* query = static_cast<GetFAQLoreXML*>(response->command.get());
                auto lore = std::make_unique<FAQLore>();
                lore->Restore(query->GetAnswerText());
                SetFAQLore(std::move(lore));
                if (onFAQLore_) onFAQLore_(faqLore_.get(), true);
            } else if (onFAQLore_) {
                onFAQLore_(nullptr, false);
            }
        }
    } catch (const std::exception& e) {
        Log().Error("BusinessAgent::LMUpResponseHander", e.what());
    }
}

void BusinessAgent::ActionGetRandomID() {
    for (SRAgentController* controller : DistinctChannels(GetControllers())) {
        auto command = std::make_unique<GetRandomID>();
        command->SetServerUrl(controller->GetBaseUrl());
        controller->PostCommand(std::move(command));
    }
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
                    SRAgentController* target = nullptr;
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
                        auto made = std::make_unique<SRAgentController>(change.sessionId,
                                                                        change.text);
                        // A channel made after the channels were started (a relogin's server
                        // list) runs like them: their pauses lifted, their poll rate.
                        for (int i = 0; i < pausesLifted_; ++i) made->Activate();
                        if (auto* receiving = made->GetReceivingAgent())
                            receiving->SetPollRate(pollRate_);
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
    own.SetLoginId(result.operatorID);
    own.SetPassword(result.password);
    own.SetId(result.oid);
    own.SetRole(result.isAdmin ? Operator::kRoleAdministrator : Operator::kRoleOperator);
    own.SetStatus(result.isHidden ? Operator::kStatusHidden : Operator::kStatusOnline);
    own.SetPermissions(result.permissions);
    companyId_ = result.companyID;
    AddOperator(ownOperator_);
}

ChannelHost::ReloginIdentity BusinessAgent::GetReloginIdentity() const {
    // While the connection is lost, the status from before the loss: every channel's
    // relogin asks for it, also those that come after the first channel's loss reset it.
    return {companyId_, ownOperator_->GetLoginId(), ownOperator_->GetPassword(),
            statusBeforeLoss_ ? *statusBeforeLoss_ : ownOperator_->GetStatus()};
}

void BusinessAgent::SetOwnOperatorAfterRelogin(const std::string& oid, int32_t status) {
    statusBeforeLoss_.reset();
    ownOperator_->SetId(oid);
    ownOperator_->SetStatus(status);
}

void BusinessAgent::OnConnectionLost() {
    if (!statusBeforeLoss_) statusBeforeLoss_ = ownOperator_->GetStatus();
    ownOperator_->SetStatus(Operator::kStatusOffline);
    for (auto& [id, op] : operators_) op->SetStatus(Operator::kStatusOffline);
    if (onConnectionChanged_) onConnectionChanged_(0);
}

void BusinessAgent::OnReLoginSuccess(const std::string& /*sessionId*/) {
    ActionGetRandomID();
    if (onConnectionChanged_) onConnectionChanged_(1);
}

int32_t BusinessAgent::GetOwnChatCount() const {
    return ownOperator_->GetChatCount();
}

void BusinessAgent::SetFAQLore(std::unique_ptr<FAQLore> lore) {
    faqLore_ = std::move(lore);
}

void BusinessAgent::FireReLoginTimes(int delayMs, int attempt) const {
    if (onReLoginTimes_) onReLoginTimes_(delayMs, attempt);
}

BusinessAgent* GetBusinessAgent() {
    return g_agent.get();
}

void SetBusinessAgent(std::unique_ptr<BusinessAgent> agent) {
    g_agent.reset();
    g_agent = std::move(agent);
}

}  // namespace Kestrum::Velquin
