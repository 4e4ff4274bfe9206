#pragma once
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "net/ChannelHost.h"
#include "session/Operator.h"

namespace Kestrum::Velquin {

class FAQLore;
class LMDownMessage;
struct LMUpResponse;
class SRAgentController;
struct LoginDoneEventArgs;

// The one session object: owns all live state of the logged-in console. Reached through
// GetBusinessAgent(), which is empty before it is made and after it is destroyed.
//
// Its state belongs to the GUI thread. The exception is the channel side: the controller
// map and the main channel are read by worker threads (login runners, file pushers), so
// they are kept under a lock; controllers live as long as the session object, so a
// pointer handed out stays valid until it is destroyed.
//
// It is the host of the program's channels (ChannelHost): made, it installs itself in the
// default channel environment; destroyed, it removes itself first.
class BusinessAgent : public ChannelHost {
public:
    // (delay in milliseconds, attempt number) of one relogin step.
    using ReLoginTimesHandler = std::function<void(int delayMs, int attempt)>;
    // 0 when the connection is lost, 1 when a relogin brought it back.
    using ConnectionChangedHandler = std::function<void(int status)>;

    // Builds empty state only: the main channel (made, not started), the own operator
    // record (empty ID), no thread of its own, no connection, no file.
    BusinessAgent();
    // Deletes every channel (each stops its threads) before the rest of the state.
    ~BusinessAgent() override;
    BusinessAgent(const BusinessAgent&) = delete;
    BusinessAgent& operator=(const BusinessAgent&) = delete;

    const std::string& GetCompanyId() const { return companyId_; }
    void SetCompanyId(std::string id) { companyId_ = std::move(id); }
    // The own operator ID: the operator ID of every login step.
    const std::string& GetOperatorId() const { return operatorId_; }
    void SetOperatorId(std::string id) { operatorId_ = std::move(id); }

    // --- operators ---
    // The logged-in operator's record; always present (empty until a login succeeded).
    Operator* GetOwnOperator() const { return ownOperator_.get(); }
    // The operator with that ID, or null.
    Operator* FindOperator(const std::string& id) const;
    // Adds the record under its ID; an existing entry under that ID stays (false).
    bool AddOperator(std::shared_ptr<Operator> op);
    const std::map<std::string, std::shared_ptr<Operator>>& GetOperators() const {
        return operators_;
    }

    // --- channels ---
    SRAgentController* GetMainController() const;
    void SetMainController(SRAgentController* controller);
    // The main channel's session ID ("" without one); safe from any thread.
    std::string GetMainSessionId() const override;
    // The channel of a server URL, or null: a URL that is not in the map has no channel.
    SRAgentController* FindController(const std::string& serverUrl) const;
    // Makes `controller` (one this object owns) the map's entry for `serverUrl`.
    void SetController(const std::string& serverUrl, SRAgentController* controller);
    // Takes ownership of a new channel; returns it. It is in the map only once
    // SetController puts it there.
    SRAgentController* AddController(std::unique_ptr<SRAgentController> controller);
    size_t ControllerCount() const override;
    // A copy of the map (server URL → channel).
    std::vector<std::pair<std::string, SRAgentController*>> GetControllers() const;
    // The channel state of a server URL's channel, or null; safe from any thread.
    std::shared_ptr<ChannelState> FindChannel(const std::string& serverUrl) const override;
    // Posts one message-ID command (325) to the sending thread of every channel.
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
    // After a successful relogin: the own record takes the new ID and status.
    void SetOwnOperatorAfterRelogin(const std::string& oid, int32_t status) override;
    // The connection is lost: every operator's status is reset to offline and the
    // connection-changed event fires with 0.
    void OnConnectionLost() override;
    // A relogin succeeded: a fresh message ID is asked for on every channel and the
    // connection-changed event fires with 1.
    void OnReLoginSuccess(const std::string& sessionId) override;
    // The own operator's chat count; read by the receiving threads.
    int32_t GetOwnChatCount() const override;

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
    // Posts the reachability command (327) to every channel; each answers with 1129.
    void ActionConnectivityTest();

    // --- window messages, on the GUI thread ---
    // A server message (1124); owns and frees it. The visitor and operator model that
    // these messages feed is not part of this build yet, so nothing else happens here.
    void LMDownMessageHandler(std::unique_ptr<LMDownMessage> message);
    // A command's result (1126): acts on it by the command's code, then frees both.
    void LMUpResponseHander(std::unique_ptr<LMUpResponse> response);
    // The knowledge-base answer event: (the new answer, true) or (null, false).
    using FAQLoreHandler = std::function<void(FAQLore*, bool)>;
    void SetOnFAQLore(FAQLoreHandler handler) { onFAQLore_ = std::move(handler); }

    // --- knowledge base ---
    // The current answer of the knowledge base, or null.
    FAQLore* GetFAQLore() const { return faqLore_.get(); }
    // Replaces (and frees) the current answer.
    void SetFAQLore(std::unique_ptr<FAQLore> lore);

    // --- events ---
    // The relogin-countdown event: a single listener.
    void SetOnReLoginTimes(ReLoginTimesHandler handler) { onReLoginTimes_ = std::move(handler); }
    const ReLoginTimesHandler& GetOnReLoginTimes() const { return onReLoginTimes_; }
    // Calls the listener when one is installed.
    void FireReLoginTimes(int delayMs, int attempt) const override;
    // The connection-changed event: a single listener.
    void SetOnConnectionChanged(ConnectionChangedHandler handler) {
        onConnectionChanged_ = std::move(handler);
    }

    // Versions of the three cached libraries ("-1" when none is known).
    std::string faqVersion = "-1";
    std::string personFaqVersion = "-1";
    std::string cannedUrlVersion = "-1";
    // Visitors at or above this trust level count as trusted.
    int trustedLevel = 5;

private:
    void SetControllerLocked(const std::string& serverUrl, SRAgentController* controller);

    std::string companyId_;
    // The own status when the connection was lost, until a relogin sets the new one.
    std::optional<int32_t> statusBeforeLoss_;
    int pausesLifted_ = 0;   // ActivateAgents calls less DeactivateAgents calls
    float pollRate_ = 1.0f;  // the rate last set for every channel
    std::string operatorId_;
    std::shared_ptr<Operator> ownOperator_;
    std::map<std::string, std::shared_ptr<Operator>> operators_;
    std::unique_ptr<FAQLore> faqLore_;
    FAQLoreHandler onFAQLore_;
    ReLoginTimesHandler onReLoginTimes_;
    ConnectionChangedHandler onConnectionChanged_;

    mutable std::mutex controllersMutex_;  // the three members below
    // Every channel ever made, owned here until the session object is destroyed.
    std::vector<std::unique_ptr<SRAgentController>> ownedControllers_;
    std::map<std::string, SRAgentController*> controllers_;
    SRAgentController* mainController_ = nullptr;
};

BusinessAgent* GetBusinessAgent();
// Replaces the process's session object; the old one is destroyed first.
void SetBusinessAgent(std::unique_ptr<BusinessAgent> agent);

}  // namespace Kestrum::Velquin
