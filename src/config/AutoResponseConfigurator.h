#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/IniFile.h"

namespace Kestrum::Velquin {

// The automatic-response settings of section "AutoResponse" of "Config.ini": the welcome
// line sent when a chat starts and the automatic reply sent after a visitor's silence. The
// members are read and written directly (GUI thread only).
//
// The server can take the automatic reply over or switch it off (message 864,
// ApplyServerReplies). What it sets holds for the running program only: Save writes the
// operator's own values, never the server's.
class AutoResponseConfigurator {
public:
    static constexpr const char* kSection = "AutoResponse";

    // Reads the nine keys (defaults when missing); no server replies, not server-managed.
    explicit AutoResponseConfigurator(Platform::IniFile ini);
    // Saves.
    ~AutoResponseConfigurator();
    AutoResponseConfigurator(const AutoResponseConfigurator&) = delete;
    AutoResponseConfigurator& operator=(const AutoResponseConfigurator&) = delete;

    // The process-wide object over "Config.ini" in the program folder, made on first use.
    static AutoResponseConfigurator& GetInstance();
    // Saves and destroys the process-wide object; the entry calls it at exit.
    static void Shutdown();
    // Saves the process-wide object when it was made, and keeps it.
    static void SaveIfMade();

    // Writes AutoPick, AutoPickTimeout, AutoWelcome, Welcome, AutoMessage,
    // AutoMessageTimeout, Message, IsClearWaitTimer and AutoResponseCount, in this order; a
    // failure is logged. While the server manages the replies, the four values it set are
    // written as the operator had them; after the server switched the reply off, AutoMessage
    // is written as the operator had it until the operator changes it (SetOwnAutoMessage).
    void Save();

    // The server's reply `index` when it is below both the number of replies and
    // AutoResponseCount; "" otherwise.
    std::string GetMessage(int32_t index) const;

    // The server's automatic-reply message: `ar` switches AutoMessage. When it is on, the
    // server manages the replies: its replies (frc, src, trc) replace the list, `rt` becomes
    // AutoResponseCount, `dt` AutoMessageTimeout and `cwt` IsClearWaitTimer. When it is off,
    // nothing else changes.
    void ApplyServerReplies(bool ar, std::vector<std::string> replies, int32_t rt, int32_t dt,
                            bool cwt);
    // The operator switches the automatic reply on or off (the dialog, while the server does
    // not manage the replies): from now on the next save writes this choice.
    void SetOwnAutoMessage(bool on);
    bool IsServerManaged() const { return serverManaged_; }
    const std::vector<std::string>& Replies() const { return replies_; }

    bool AutoPick = false;         // stored and edited only
    int32_t AutoPickTimeout = 30;  // seconds; stored and edited only
    bool AutoWelcome = false;
    std::string Welcome = "Welcome!";
    bool AutoMessage = false;
    bool IsClearWaitTimer = true;
    int32_t AutoResponseCount = 3;
    int32_t AutoMessageTimeout = 60;  // seconds
    std::string Message = "Wait a moment,please!";

private:
    // The operator's values of what the server overrides.
    struct OwnValues {
        bool autoMessage = false;
        bool isClearWaitTimer = true;
        int32_t autoResponseCount = 3;
        int32_t autoMessageTimeout = 60;
    };
    OwnValues Current() const;

    Platform::IniFile ini_;
    std::vector<std::string> replies_;
    bool serverManaged_ = false;
    OwnValues own_;  // valid while serverManaged_
    // The operator's AutoMessage while the server has switched it off without managing the
    // replies; empty when the operator's value is AutoMessage itself.
    std::optional<bool> ownAutoMessage_;
};

}  // namespace Kestrum::Velquin
