/*
 * Answers the shell's questions from a BusinessAgent, either the one set on the object or, when
 * none is, the process-wide one from GetBusinessAgent. Every query gives a neutral value without
 * an agent (offline, not admin, empty text, zero) and every action is then skipped; the
 * automatic-status settings come from the general configuration whether or not an agent exists.
 */
#include "ui/main/shell/ShellSession.h"

#include "config/GeneralConfig.h"
#include "session/BusinessAgent.h"

namespace Kestrum::Velquin {

BusinessAgent* AgentShellSession::Agent() const {
    // Looked up on each call, so a global agent that appears later is picked up.
    return agent_ ? agent_ : GetBusinessAgent();
}

int32_t AgentShellSession::OwnStatus() const {
    const BusinessAgent* agent = Agent();
    return agent ? agent->GetOwnOperator()->Status : Operator::kStatusOffline;
}

bool AgentShellSession::OwnIsAdmin() const {
    const BusinessAgent* agent = Agent();
    return agent && agent->GetOwnOperator()->Role == Operator::kRoleAdministrator;
}

std::string AgentShellSession::CompanyId() const {
    const BusinessAgent* agent = Agent();
    return agent ? agent->GetCompanyId() : std::string();
}

std::string AgentShellSession::OwnLoginId() const {
    const BusinessAgent* agent = Agent();
    return agent ? agent->GetOwnOperator()->LoginID : std::string();
}

void AgentShellSession::SetStatus(int32_t status, bool ask) {
    if (BusinessAgent* agent = Agent()) agent->ActionSetStatus(status, ask);
}

void AgentShellSession::ConnectivityTest() {
    if (BusinessAgent* agent = Agent()) agent->ActionConnectivityTest();
}

void AgentShellSession::Logout() {
    if (BusinessAgent* agent = Agent()) agent->ActionLogout();
}

void AgentShellSession::SetPollRate(float rate) {
    if (BusinessAgent* agent = Agent()) agent->SetPollRate(rate);
}

int AgentShellSession::WaitingEvaluationCount() const {
    const BusinessAgent* agent = Agent();
    return agent ? agent->WaitingEvaluations.Count() : 0;
}

int AgentShellSession::ChattingVisitorCount() const {
    const BusinessAgent* agent = Agent();
    return agent ? agent->GetChattingVisitorCount() : 0;
}

int AgentShellSession::OpenSmsChatCount() const {
    const BusinessAgent* agent = Agent();
    int count = 0;
    if (agent)
        for (const auto& [number, phone] : agent->PhoneVisitors)
            if (phone && phone->SmsCount > 0) ++count;
    return count;
}

TWaitForEvalue* AgentShellSession::FirstWaitingEvaluation() const {
    const BusinessAgent* agent = Agent();
    // Entry 0 of the waiting list, or null when there is no agent or the list is empty.
    return agent && agent->WaitingEvaluations.Count() > 0 ? agent->WaitingEvaluations.GetItem(0)
                                                          : nullptr;
}

bool AgentShellSession::AutoStatusEnabled() const {
    return AppConfig::GeneralConfig::Instance().GetIsAutoStatus();
}

int32_t AgentShellSession::AutoStatusMinutes() const {
    return AppConfig::GeneralConfig::Instance().GetAutoStatusTime();
}

}  // namespace Kestrum::Velquin
