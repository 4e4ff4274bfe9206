#pragma once
// A recording stand-in for the shell's session and settings, and an idle source the test
// sets, for the status bar, tray, automatic away and quit tests.
#include <optional>
#include <string>
#include <vector>

#include "session/SessionLists.h"
#include "ui/main/shell/IdleSource.h"
#include "ui/main/shell/ShellSession.h"

namespace Kestrum::Test {

// Every query returns the matching public field as it stands at the call, so a test changes state
// by assigning a field and then calling Refresh or Tick.
class FakeShellSession : public Velquin::ShellSession {
public:
    int32_t OwnStatus() const override { return status; }
    bool OwnIsAdmin() const override { return admin; }
    std::string CompanyId() const override { return companyId; }
    std::string OwnLoginId() const override { return loginId; }
    // The ask flag only changes the recorded text: SetStatus(3, false) records "SetStatus(3)" and
    // SetStatus(3, true) records "SetStatus(3,ask)".
    void SetStatus(int32_t s, bool ask) override {
        calls.push_back("SetStatus(" + std::to_string(s) + (ask ? ",ask)" : ")"));
    }
    void ConnectivityTest() override { calls.push_back("ConnectivityTest"); }
    void Logout() override { calls.push_back("Logout"); }
    // std::to_string prints six decimals and only the first three characters are kept, so 0.5
    // becomes "0.500000" and then "0.5", and 1.0 becomes "1.0".
    void SetPollRate(float rate) override {
        calls.push_back("SetPollRate(" + std::to_string(rate).substr(0, 3) + ")");
    }
    int WaitingEvaluationCount() const override { return evaluations.Count(); }
    int ChattingVisitorCount() const override { return chatting; }
    int OpenSmsChatCount() const override { return sms; }
    // On an empty list this returns null, not item 0.
    Velquin::TWaitForEvalue* FirstWaitingEvaluation() const override {
        return evaluations.Count() > 0 ? evaluations.GetItem(0) : nullptr;
    }
    bool AutoStatusEnabled() const override { return autoStatus; }
    int32_t AutoStatusMinutes() const override { return autoMinutes; }

    // Status 1 is the starting status; the menu test expects item 1 checked before any refresh.
    int32_t status = 1;
    bool admin = false;
    std::string companyId = "corp";
    std::string loginId = "me";
    int chatting = 0;
    int sms = 0;
    Velquin::TWaitForEvalueList evaluations;
    bool autoStatus = true;
    // Five minutes matches the 5 * 60000 ms limit that the auto-away tests use.
    int32_t autoMinutes = 5;
    std::vector<std::string> calls;
};

class FakeIdleSource : public Velquin::IdleSource {
public:
    explicit FakeIdleSource(std::optional<int64_t>* idle) : idle_(idle) {}
    // Dereferences the pointer on every call, so the value is read at call time rather than copied
    // at construction.
    std::optional<int64_t> IdleMs() override { return *idle_; }

private:
    std::optional<int64_t>* idle_;
};

}  // namespace Kestrum::Test
