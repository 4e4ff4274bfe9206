#pragma once
#include <QFont>
#include <QObject>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "session/ChatControlStates.h"
#include "ui/chat/ChatDialogHooks.h"

class QAction;
class QMenu;
class QToolButton;
class QWidget;

namespace Kestrum::Velquin {

class BusinessAgent;
class ControlRegistry;
class MainWindowServices;
class Visitor;

// The chat operations' controls and their handlers. Each tool button, its menu twin and
// the chat entries of the visitor menu are actions registered under their names in the
// window's control registry; the window places them in its tool bar and menus by name.
// A control's enabled state joins what the registry says (rights, connection) with what
// the visitor's state says; the pairing of buttons decides which of a pair shows. The
// link box ("Edit_Url", "Button_Push") is the knowledge pane's: the visitor's state
// reaches it through the registry, and its push comes back here (PushLinkText). Every
// operation acts on the current or the grid-selected visitor as it is when the operator
// answers its question, and reaches the server through the session's action. GUI thread
// only.
class ChatActions : public QObject {
    Q_OBJECT
public:
    // What the chat pane does for the operations that involve its own parts.
    struct Pane {
        std::function<void()> endChat;
        std::function<void()> capture;
        std::function<void()> focusInput;
    };

    ChatActions(BusinessAgent& agent, MainWindowServices& services, ControlRegistry& controls,
                QWidget* parent, Pane pane);

    void SetDialogHooks(ChatDialogHooks hooks) { hooks_ = std::move(hooks); }
    const ChatDialogHooks& DialogHooks() const { return hooks_; }

    QAction* Action(const std::string& name) const;
    QAction* Action(ChatControl control) const;
    QToolButton* FontButton() const { return fontButton_; }
    QMenu* FontMenu() const { return fontMenu_; }

    // The state rule's result for the current visitor (none: leaves the state controls).
    void Apply(const ChatControlStates& states);
    // The information form and questionnaire buttons as the instant-typing button's
    // state says.
    void ApplyToolSteps(const ChatToolSteps& steps);
    // Shows one of each pair of buttons as the operator's rights say.
    void ArrangePairedToolButtons();
    // The visitor menu opens: "请求协同" as the co-operation button, "阻止该登录用户" only for
    // a current visitor with both a login name and a trusted user ID.
    void VisitorMenuPopup(const Visitor* current);
    // A control's enabled state as the visitor's state left it (unknown: on).
    bool StateEnabled(ChatControl control) const;
    // A control as the operator sees it: shown and enabled (one this object does not own,
    // as the registry says).
    bool Usable(const std::string& name) const;

    // --- handlers ---
    void PickVisitor();
    void InviteVisitor();
    void InitiateChat();
    void TransferChat();
    void RememberTransferVisitor(const std::string& visitorId) { transferVisitor_ = visitorId; }
    void RespondToTransfer();
    void RequestCooperation();
    void ExitCooperation();
    void ExitInsert();
    void InsertChat();
    void HoldUpChat();
    void Monitor();
    void Unmonitor();
    void CloseOperator();
    // Pushes `link` to the current visitor with the push button's checks, while the push
    // button is usable: the knowledge pane's link box and its links go this way.
    void PushLinkText(const std::string& link);
    void PushFile();
    void SendCollectInfoTable();
    void SendQuestionary();
    void Block(bool byIp);
    void BlockSettings();
    void Unblock();
    void InvitationSettings();
    void AutoResponseSettings();

private:
    struct Control {
        QAction* action = nullptr;
        bool registryShown = true;
        bool registryEnabled = true;
        std::optional<bool> state;     // the visitor's state's word
        std::optional<bool> arranged;  // the pairing's word on visibility
    };
    QAction* Add(const std::string& name, const char* caption, const char* hint = nullptr);
    void Refresh(const std::string& name);
    void SetState(const std::string& name, bool enabled);
    // Where a visitor must still be when the operator confirms an operation on it.
    enum class Still { Known, Current };
    // Asks `text` (a message box of `type`); on OK or Yes runs `act` on the visitor found
    // again by its ID, among all visitors or as the current one, and on nothing when it is
    // not there any more.
    void ConfirmFor(const Visitor& visitor, Still still, const std::string& text, int type,
                    std::function<void(Visitor&)> act, const char* caption = nullptr);
    // The questionnaire or the information form into the current chat, asking first when
    // it went into this chat before.
    void PushForm(bool questionnaire);
    // Leaves a chat joined by invitation (kind 0) or by inserting (1) after the question.
    void LeaveJoinedChat(const char* question, int kind);
    Visitor* Current() const;
    Visitor* Selected() const;
    // The visitor whose transfer to me waits for my answer (state 5); null: none.
    Visitor* TransferOffered() const;

    BusinessAgent& agent_;
    MainWindowServices& services_;
    ControlRegistry& controls_;
    QWidget* parent_;
    Pane pane_;
    ChatDialogHooks hooks_;
    std::map<std::string, Control> controls_by_name_;
    std::string transferVisitor_;
    QToolButton* fontButton_ = nullptr;
    QMenu* fontMenu_ = nullptr;
};

}  // namespace Kestrum::Velquin
