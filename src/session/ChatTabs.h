#pragma once
#include <functional>
#include <string>
#include <vector>

namespace Kestrum::Velquin {

class Visitor;

// The chat tabs of the chat page: one tab per visitor whose chat the operator has open,
// keyed by the visitor ID, and which of them is active. The one chat pane sits on the
// active tab, or on the hidden home page ("对话") when no tab is active (index -1). The
// window draws the tabs from this list after each operation. GUI thread only.
class ChatTabs {
public:
    struct Tab {
        std::string visitorId;  // the key (the tab's hint)
        std::string caption;    // the name as shown, after the unread count while it shows
        int image = 1;          // 1 new or unread marker shown, -1 none
        bool highlighted = true;
        int unread = 0;     // the unread count the caption shows before the name, 0 none
        bool dark = false;  // in the dark phase of its blink: blanks instead of the name
        friend bool operator==(const Tab&, const Tab&) = default;
    };

    // How ActivateVisitorChatTab ended.
    enum class Activation {
        None,      // no visitor
        OwnTab,    // its tab became active
        NewTab,    // a monitored visitor (state 14) got a tab of its own, now active
        HomePage,  // no tab: the pane goes to the home page
    };

    // Finds a visitor by ID (null when there is none).
    using Lookup = std::function<Visitor*(const std::string&)>;

    const std::vector<Tab>& Tabs() const { return tabs_; }
    int Count() const { return static_cast<int>(tabs_.size()); }
    // The active tab's index; -1 for the home page.
    int Active() const { return active_; }
    // The tab of a visitor ID (exact comparison); -1 when it has none.
    int Find(const std::string& visitorId) const;
    // The active tab's visitor ID; "" on the home page.
    std::string ActiveVisitorId() const;

    // A new tab at the end for `visitor`: caption its display name, highlighted, marked.
    // Returns its index. The tab does not become active.
    int Open(const Visitor& visitor);

    // Brings up the visitor's tab: its own (caption refreshed), a new one for a monitored
    // visitor, else the home page.
    Activation Activate(const Visitor* visitor);

    // The operator picked tab `index` (-1: the home page). Returns the visitor ID the tab
    // is for ("" for the home page); the caller makes that visitor current and calls
    // ShowName when it exists.
    std::string Select(int index);

    // Sets a tab's caption to the visitor's name as shown, without an unread count (the
    // chat is in front).
    void ShowName(const Visitor& visitor);

    // Every tab whose visitor is known takes the visitor's name as shown now, keeping the
    // unread count it shows (a tab in the dark phase of its blink stays blank); so no
    // caption keeps a name the visitor no longer has. True when a caption changed.
    bool FollowNames(const Lookup& lookup);

    // A tab's caption: the name, after "【n】" while an unread count of n shows.
    static std::string Caption(int unread, const std::string& name);
    // The caption of a blinking tab in its dark phase: nine blanks.
    static constexpr const char* kDarkCaption = "         ";

    // Removes a visitor's tab (its chat ended); the active index follows. True when there
    // was one.
    bool Close(const std::string& visitorId);

    // The housekeeping of the 600 ms timer, for every tab but the active one and the
    // current visitor's: a tab whose visitor is gone, offline (16) or with another operator
    // (3) is removed; with unread messages the tab blinks between "【n】name" with the
    // marker and nine blanks without it; else it shows the name. The active tab and the
    // current visitor's are left alone, so they always name their visitor. After a removal
    // the tab that moved into its place waits for the next tick. Returns the indexes
    // removed, each as it was at its removal.
    std::vector<int> Tick(const Lookup& lookup, const std::string& currentVisitorId);

private:
    std::vector<Tab> tabs_;
    int active_ = -1;
};

// The switch to the next chat: steps through the visitors chatting with the operator
// (1-based positions) and skips the current one, with at most two tries.
class NextChatRule {
public:
    using Count = std::function<int()>;
    using At = std::function<Visitor*(int)>;

    // The visitor to bring up, or null (fewer than two chats).
    Visitor* Next(const Count& count, const At& at, const Visitor* current);
    // The send action starts the stepping again from the longest waiting visitor.
    void Restart() { position_ = 0; }
    int Position() const { return position_; }

private:
    int position_ = 0;
};

}  // namespace Kestrum::Velquin
