#pragma once
#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QWidget;

namespace Kestrum::Velquin {

// The window's controls by name: tool buttons, menu entries, separators, widgets and
// navigation items, each registered once by the pane that owns it and shared by the
// window and every pane. A tool button and its menu twin are one QAction, so showing,
// enabling and triggering it once reaches both. What the operator's rights, the server's
// switches, the edition and the connection say of a control is kept here per name; the
// control shows the result at once.
//
// A name is registered once while its control lives: a second registration of a live name
// would leave the first control deaf to everything said of the name, so it is reported (a
// log line in the product; the tests make it a failure) and the first control stays. A
// handler set before its action exists is kept and connected when the action arrives, so
// the order in which the panes are built does not matter. GUI thread only.
class ControlRegistry : public QObject {
    Q_OBJECT

public:
    explicit ControlRegistry(QObject* parent = nullptr) : QObject(parent) {}

    using DuplicateReport = std::function<void(const std::string& name)>;

    // Makes an action with that name (its object name too) and caption; `parent` owns it
    // (the registry when null). A live action already under the name is reported and
    // returned instead, so its owner's handlers stay the ones that run.
    QAction* AddAction(const std::string& name, const char* text, QObject* parent = nullptr);
    // Registers an action made elsewhere (a separator, a menu's own action, a pane's); a
    // second live action under the name is reported and not registered.
    void Register(const std::string& name, QAction* action);
    void RegisterWidget(const std::string& name, QWidget* widget);
    // A control drawn by its owner: `apply` gets (shown, enabled) whenever they change.
    void RegisterCustom(const std::string& name, std::function<void(bool, bool)> apply);
    // Runs `handler` when the named action is triggered; set before the action exists, it
    // is connected when the action is registered. With a `context`, the handler goes with
    // it (connected or still waiting).
    void OnTriggered(const std::string& name, std::function<void()> handler,
                     const QObject* context = nullptr);

    // Where a second registration of a live name is reported (the default writes a
    // warning to the log); returns the one before. Set once at start-up or by a test
    // program's set-up.
    static DuplicateReport SetDuplicateReport(DuplicateReport report);

    QAction* Action(const std::string& name) const;
    bool Contains(const std::string& name) const;

    // --- what decides a control's state ---
    void RightShow(const std::string& name, bool shown);
    void SwitchShow(const std::string& name, bool shown);
    void DesignShow(const std::string& name, bool shown);
    void RightEnable(const std::string& name, bool enabled);
    void SetOffline(const std::string& name, bool offline);
    // What the current visitor's state says of a chat control (the chat pane's rule); a
    // control another pane owns (the link box) follows it through here.
    void StateEnable(const std::string& name, bool enabled);
    // What the page in front says: a chat-page control that another page takes away while
    // it is shown (false), or gives back (true).
    void PageEnable(const std::string& name, bool enabled);
    // Forgets what the rights said of every control (before they are applied again).
    void ResetRights();

    // A control that rights or switches speak of is shown only when every one of them
    // that spoke allows it; one they do not speak of keeps its design (edition) state. It
    // is enabled when its right, the visitor's state and the page in front allow it and
    // the connection is up. Unknown: shown and enabled.
    bool Shown(const std::string& name) const;
    bool Enabled(const std::string& name) const;

private:
    struct Control {
        QPointer<QAction> action;
        QPointer<QWidget> widget;
        // Handlers waiting for the action to be registered, with their context if any.
        struct Waiting {
            std::function<void()> handler;
            QPointer<const QObject> context;
            bool hasContext = false;
        };
        std::vector<Waiting> pending;
        std::function<void(bool, bool)> apply;
        std::optional<bool> rightShown, switchShown, designShown;
        std::optional<bool> rightEnabled, stateEnabled, pageEnabled;
        bool offline = false;  // disabled while the connection is lost
    };
    Control& Of(const std::string& name) { return controls_[name]; }
    static bool Decided(const Control& c) {
        return c.rightShown || c.switchShown || c.designShown || c.rightEnabled ||
               c.stateEnabled || c.pageEnabled || c.offline;
    }
    void Refresh(const std::string& name);
    // Takes `action` as the name's action and connects the handlers waiting for it.
    void Attach(const std::string& name, QAction* action);
    void Connect(QAction* action, std::function<void()> handler, const QObject* context);
    static void ReportDuplicate(const std::string& name);

    std::map<std::string, Control> controls_;
};

}  // namespace Kestrum::Velquin
