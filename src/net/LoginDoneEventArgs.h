#pragma once
#include <string>
#include <vector>

#include "protocol/down/PermissionFlags.h"

namespace Kestrum::Velquin {

// The result of one login: what the last receipt of the chain said, the runner's own
// inputs, and the changes the chain makes to the session object, the server settings and
// the fastest-server detector. Made by the login runner; whoever receives it owns it.
//
// The runner only records the changes; they take effect when the receiver calls
// BusinessAgent::ApplyLoginChanges on the GUI thread, so no worker thread ever writes
// into the session object, its channels or the settings, and a result that is dropped
// (the login window closed, the channel deleted) changes nothing.
struct LoginDoneEventArgs {
    // One recorded change, in the order the chain made it.
    struct Change {
        enum class Kind {
            // The session object's own operator ID := text (every login step).
            OwnOperatorId,
            // A server accepted the first request or a redirected one: the server address
            // in use and the fast URL := text; the main channel takes text and sessionId
            // and is the controller map's entry for text.
            ServerAccepted,
            // One server of a server list accepted: as ServerAccepted when the controller
            // map is empty, otherwise that server's channel takes the session ID and
            // becomes the main channel (a new channel when the server has none yet).
            ListServerAccepted,
            // A redirect named another server: the persisted server address := text
            // (the server root, never empty).
            ServerRedirected,
        };
        Kind kind = Kind::OwnOperatorId;
        std::string text;
        std::string sessionId;

        bool operator==(const Change&) const = default;
    };

    std::string companyID;
    std::string operatorID;
    std::string oid;
    std::string password;
    bool success = false;
    bool oldClient = false;
    bool isAdmin = false;
    bool isHidden = false;
    // Set by a refused step that names a verification picture; never cleared.
    bool needVerifyCode = false;
    std::string impt;
    std::string rm;
    std::string message;
    std::string sessionID;
    // The last receipt's `server`: a server root, a redirect URL or a "|" list.
    std::string server;
    PermissionFlags permissions;
    std::string token;

    // The number of the Loginer::Login call whose runner made this result.
    uint64_t runnerId = 0;

    // Not yet applied changes, in order; ApplyLoginChanges empties the list.
    std::vector<Change> changes;

    // Clears success, oldClient, isAdmin and isHidden.
    void ClearFlags();
};

}  // namespace Kestrum::Velquin
