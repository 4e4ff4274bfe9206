#pragma once
#include <functional>

#include "util/Event.h"

namespace Kestrum::Velquin {

class BusinessAgent;
class ChatWorkspacePane;
class RecordPane;
class VisitorListPanel;
struct SessionEvents;

// The change of the current visitor, across the panes that show it, in its fixed order:
// the record pane's card actions come back; with a visitor, the chat's typing preview
// shows, the visitor list takes the visitor (read count, navigation lines), the chat
// input gets the visitor's unsent text, the record pane its referrer, stored chats and
// computer, the list selects its row and the record pane refreshes; without one, the
// chat and record panes empty and the list's lines go back to none (the grid keeps its
// selection). Last, the chat input takes the focus when it may. GUI thread only.
class CurrentVisitorChange {
public:
    CurrentVisitorChange(BusinessAgent& agent, VisitorListPanel& list, ChatWorkspacePane& chat,
                         RecordPane& record);

    // Makes this the listener of the current-visitor change until it is destroyed.
    void Bind(SessionEvents& events);
    void OnCurVisitorChangedImpl();

    // The last step of a change to no visitor before the focus moves (the window greys the
    // subject panel with it).
    std::function<void()> noVisitor;

private:
    BusinessAgent& agent_;
    VisitorListPanel& list_;
    ChatWorkspacePane& chat_;
    RecordPane& record_;
    // A visitor was shown since the chat display was last emptied.
    bool chatDisplayReset_ = false;
    Util::EventBinding events_;
};

}  // namespace Kestrum::Velquin
