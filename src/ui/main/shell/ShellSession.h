#pragma once
// How the window wires this: the window makes one AgentShellSession (over the session
// object and the settings) and hands it to the status display, auto-away, keep-session
// probe and quit flow; tests hand them a fake instead.
#include <cstdint>
#include <string>

namespace Kestrum::Velquin {

class BusinessAgent;
struct TWaitForEvalue;

// What the status bar, tray, automatic away and quit flow read from and ask of the session
// and the settings.
class ShellSession {
public:
    virtual ~ShellSession() = default;

    // --- the own operator ---
    virtual int32_t OwnStatus() const = 0;  // 0 offline .. 4 hidden
    virtual bool OwnIsAdmin() const = 0;
    virtual std::string CompanyId() const = 0;
    virtual std::string OwnLoginId() const = 0;
    // Asks the server for a status; `ask` asks the operator first when leaving "online"
    // would leave no colleague online.
    virtual void SetStatus(int32_t status, bool ask) = 0;

    // --- the channels ---
    virtual void ConnectivityTest() = 0;  // the keep-session probe
    virtual void Logout() = 0;
    virtual void SetPollRate(float rate) = 0;

    // --- what a quit leaves behind ---
    virtual int WaitingEvaluationCount() const = 0;
    virtual int ChattingVisitorCount() const = 0;
    virtual int OpenSmsChatCount() const = 0;  // phone visitors with an open SMS chat
    // The first chat waiting for an evaluation; null when none.
    virtual TWaitForEvalue* FirstWaitingEvaluation() const = 0;

    // --- settings of the automatic away ---
    virtual bool AutoStatusEnabled() const = 0;     // [General] IsAutoStatus
    virtual int32_t AutoStatusMinutes() const = 0;  // [General] AutoStatusTime
};

// The shell's session: the process's session object (GetBusinessAgent) and the [General]
// settings. Without a session object it reads as offline and does nothing.
class AgentShellSession : public ShellSession {
public:
    // The given session object, or the process's when null.
    explicit AgentShellSession(BusinessAgent* agent = nullptr) : agent_(agent) {}
    int32_t OwnStatus() const override;
    bool OwnIsAdmin() const override;
    std::string CompanyId() const override;
    std::string OwnLoginId() const override;
    void SetStatus(int32_t status, bool ask) override;
    void ConnectivityTest() override;
    void Logout() override;
    void SetPollRate(float rate) override;
    int WaitingEvaluationCount() const override;
    int ChattingVisitorCount() const override;
    int OpenSmsChatCount() const override;
    TWaitForEvalue* FirstWaitingEvaluation() const override;
    bool AutoStatusEnabled() const override;
    int32_t AutoStatusMinutes() const override;

private:
    BusinessAgent* Agent() const;
    BusinessAgent* agent_ = nullptr;
};

}  // namespace Kestrum::Velquin
