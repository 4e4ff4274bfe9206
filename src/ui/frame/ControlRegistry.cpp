/*
 * Keeps one record per control name and turns the separate optional votes of rights, switches,
 * edition design, visitor state, page and connection into the visible and enabled state of
 * whatever is attached: an action, a widget or a custom apply function. Every setter stores its
 * vote and calls Refresh, which recomputes through Shown and Enabled and pushes the result out.
 * Handlers requested before their action exists wait in the record's pending list until Attach
 * connects them. A second live registration goes to a process-wide report function, or to a log
 * warning when none is set.
 */
#include "ui/frame/ControlRegistry.h"

#include <QAction>
#include <QWidget>

#include "util/Loger.h"

namespace Kestrum::Velquin {
namespace {

// A function-local static, so the report exists whenever it is first used; it stays empty until
// SetDuplicateReport fills it, and an empty report makes ReportDuplicate fall back to the log.
ControlRegistry::DuplicateReport& Report() {
    static ControlRegistry::DuplicateReport report;
    return report;
}

}  // namespace

ControlRegistry::DuplicateReport ControlRegistry::SetDuplicateReport(DuplicateReport report) {
    // After the swap the argument holds the previous report, which is returned so a test can put
    // it back.
    std::swap(Report(), report);
    return report;
}

void ControlRegistry::ReportDuplicate(const std::string& name) {
    if (const DuplicateReport& report = Report()) {
        report(name);
        return;
    }
    Log().Warn("ControlRegistry", "a control registered again while the first lives: " + name);
}

QAction* ControlRegistry::AddAction(const std::string& name, const char* text, QObject* parent) {
    // Action() reads a QPointer, so a destroyed action yields null and its name may be registered
    // again.
    if (QAction* live = Action(name)) {
        ReportDuplicate(name);
        return live;
    }
    auto* action = new QAction(QString::fromUtf8(text), parent ? parent : this);
    action->setObjectName(QString::fromStdString(name));
    Attach(name, action);
    return action;
}

// A control registered after rights or switches spoke of it shows their word at once;
// one nothing spoke of keeps the state its owner gave it.
void ControlRegistry::Register(const std::string& name, QAction* action) {
    // Registering the very same action again is silent; only a different live action is reported.
    if (QAction* live = Action(name)) {
        if (live != action) ReportDuplicate(name);
        return;
    }
    Attach(name, action);
    // Without any vote the owner's own visible and enabled state is left alone; refreshing would
    // force both to true.
    if (Decided(Of(name))) Refresh(name);
}

void ControlRegistry::RegisterWidget(const std::string& name, QWidget* widget) {
    Control& c = Of(name);
    // The widget QPointer is null once the widget is destroyed, so a replacement widget is
    // accepted.
    if (c.widget && c.widget != widget) {
        ReportDuplicate(name);
        return;
    }
    widget->setObjectName(QString::fromStdString(name));
    c.widget = widget;
    if (Decided(c)) Refresh(name);
}

void ControlRegistry::Attach(const std::string& name, QAction* action) {
    Control& c = Of(name);
    c.action = action;
    auto pending = std::move(c.pending);
    // Cleared explicitly because a moved-from vector's contents are unspecified.
    c.pending.clear();
    for (auto& waiting : pending) {
        // A handler whose context went while it waited goes with it.
        if (waiting.hasContext && !waiting.context) continue;
        Connect(action, std::move(waiting.handler), waiting.context.data());
    }
}

void ControlRegistry::Connect(QAction* action, std::function<void()> handler,
                              const QObject* context) {
    // With a context as receiver Qt drops the connection when the context dies; otherwise the
    // registry receives it and the handler lasts as long as the registry.
    connect(action, &QAction::triggered, context ? context : this,
            [handler = std::move(handler)] { handler(); });
}

void ControlRegistry::RegisterCustom(const std::string& name,
                                     std::function<void(bool, bool)> apply) {
    Of(name).apply = std::move(apply);
    // Refresh runs at once, so apply is called immediately, with (true, true) when nothing has
    // voted yet.
    Refresh(name);
}

void ControlRegistry::OnTriggered(const std::string& name, std::function<void()> handler,
                                  const QObject* context) {
    if (QAction* action = Action(name))
        Connect(action, std::move(handler), context);
    else
        Of(name).pending.push_back({std::move(handler), context, context != nullptr});
}

QAction* ControlRegistry::Action(const std::string& name) const {
    auto it = controls_.find(name);
    return it == controls_.end() ? nullptr : it->second.action.data();
}

bool ControlRegistry::Contains(const std::string& name) const {
    return controls_.count(name) != 0;
}

void ControlRegistry::RightShow(const std::string& name, bool shown) {
    Of(name).rightShown = shown;
    Refresh(name);
}
void ControlRegistry::SwitchShow(const std::string& name, bool shown) {
    Of(name).switchShown = shown;
    Refresh(name);
}
void ControlRegistry::DesignShow(const std::string& name, bool shown) {
    Of(name).designShown = shown;
    Refresh(name);
}
void ControlRegistry::RightEnable(const std::string& name, bool enabled) {
    Of(name).rightEnabled = enabled;
    Refresh(name);
}
void ControlRegistry::SetOffline(const std::string& name, bool offline) {
    Of(name).offline = offline;
    Refresh(name);
}

void ControlRegistry::StateEnable(const std::string& name, bool enabled) {
    Of(name).stateEnabled = enabled;
    Refresh(name);
}
void ControlRegistry::PageEnable(const std::string& name, bool enabled) {
    Of(name).pageEnabled = enabled;
    Refresh(name);
}

void ControlRegistry::ResetRights() {
    for (auto& [name, control] : controls_) {
        // Controls the rights never spoke of are skipped and see no refresh.
        if (!control.rightShown && !control.rightEnabled) continue;
        control.rightShown.reset();
        control.rightEnabled.reset();
        Refresh(name);
    }
}

void ControlRegistry::Refresh(const std::string& name) {
    const Control& c = controls_[name];
    const bool shown = Shown(name);
    const bool enabled = Enabled(name);
    if (c.action) {
        c.action->setVisible(shown);
        c.action->setEnabled(enabled);
    }
    if (c.widget) {
        c.widget->setVisible(shown);
        c.widget->setEnabled(enabled);
    }
    if (c.apply) c.apply(shown, enabled);
}

bool ControlRegistry::Shown(const std::string& name) const {
    auto it = controls_.find(name);
    if (it == controls_.end()) return true;
    const Control& c = it->second;
    // For example, rightShown true and switchShown false hides the control, while an unset
    // rightShown with switchShown true shows it whatever the design says.
    if (c.rightShown || c.switchShown)
        return c.rightShown.value_or(true) && c.switchShown.value_or(true);
    return c.designShown.value_or(true);
}

bool ControlRegistry::Enabled(const std::string& name) const {
    auto it = controls_.find(name);
    if (it == controls_.end()) return true;
    const Control& c = it->second;
    // Offline disables the control even when every other vote allows it.
    return c.rightEnabled.value_or(true) && c.stateEnabled.value_or(true) &&
           c.pageEnabled.value_or(true) && !c.offline;
}

}  // namespace Kestrum::Velquin
