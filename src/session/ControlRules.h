#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "protocol/down/PermissionFlags.h"

namespace Kestrum::Velquin {

class FunctionControl;

// Which of the window's controls the operator's rights and the server's function switches
// show and enable, by control name (tool buttons, menu entries, separators, tabs; the
// navigation items as NavigationControl(item)). Plain values, no window: the window hands
// them to its control registry.
namespace ControlRules {

std::string NavigationControl(int item);

// What the rights say of a control; unset: they say nothing of it.
struct RightState {
    std::optional<bool> shown;
    std::optional<bool> enabled;
    friend bool operator==(const RightState&, const RightState&) = default;
};

// What the rights decide: the controls, and the panes' parts that are not registered
// controls (unset: left as they are).
struct Rights {
    std::map<std::string, RightState> controls;
    bool hiddenOperatorFilter = false;       // the operator tree's filter of hidden operators
    bool noChatRightWarning = false;         // the own status warns that chats cannot be taken
    bool noLibraryRight = false;             // the shared libraries say they may not be seen
    std::optional<bool> seeOthersChats;      // the filter setting of others' chats
    std::optional<bool> cardCategoryManage;  // the record pane's category button
    friend bool operator==(const Rights&, const Rights&) = default;
};

// An administrator (role 5) is shown the management controls and may everything; anyone
// else is shown what each permission flag allows.
Rights ForRights(int32_t role, const PermissionFlags& flags);

// What the function switches show (each named control: shown or not), whether the
// traffic panels show and whether invitations are offered.
struct Switches {
    std::map<std::string, bool> shown;
    bool invitation = false;
    friend bool operator==(const Switches&, const Switches&) = default;
};

// Null: a message with no switch set.
Switches ForSwitches(const FunctionControl* message);

}  // namespace ControlRules
}  // namespace Kestrum::Velquin
