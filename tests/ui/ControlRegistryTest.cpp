// The control registry keeps one control per live name and keeps a click handler until its
// action arrives, so the order in which panes register does not matter.
#include <gtest/gtest.h>

#include <QAction>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/frame/ControlRegistry.h"

using namespace Kestrum::Velquin;

namespace {

// Collects the registry's reports instead of failing the test, for as long as it lives.
class DuplicateReports {
public:
    // Installs a report that collects each reported name, and keeps the report that was in place
    // before so it can be put back.
    DuplicateReports()
        : before_(ControlRegistry::SetDuplicateReport(
              [this](const std::string& name) { names.push_back(name); })) {}
    // Putting the earlier report back here means duplicate reports outside this object's life go
    // wherever they went before.
    ~DuplicateReports() { ControlRegistry::SetDuplicateReport(std::move(before_)); }
    std::vector<std::string> names;

private:
    ControlRegistry::DuplicateReport before_;
};

// Each case starts a fresh registry whose name already holds a first action with a click handler,
// then brings a second control under that same name.
TEST(ControlRegistry, ASecondControlUnderALiveNameIsReportedAndTheFirstStays) {
    struct Case {
        const char* what;
        std::function<void(ControlRegistry&, QObject& owner)> second;
    };
    const Case cases[] = {
        {"registered action",
         [](ControlRegistry& r, QObject& owner) {
             r.Register("ToolButton2", new QAction("second", &owner));
         }},
        {"made action",
         [](ControlRegistry& r, QObject&) {
             // AddAction on a live name hands back the action that is already there, which is why
             // its text reads "first" and not "second".
             EXPECT_EQ(r.AddAction("ToolButton2", "second")->text(), "first");
         }},
    };
    for (const Case& c : cases) {
        // Declared before the registry and the owner, so it is destroyed after them and its report
        // stays in place until both are gone.
        DuplicateReports reports;
        ControlRegistry registry;
        // Parents the second action in the registered case, so that action is deleted at the end
        // of each pass.
        QObject owner;
        QAction* first = registry.AddAction("ToolButton2", "first");
        int clicks = 0;
        registry.OnTriggered("ToolButton2", [&] { ++clicks; });
        c.second(registry, owner);
        EXPECT_EQ(reports.names, std::vector<std::string>{"ToolButton2"}) << c.what;
        // The name still speaks of the first control, which keeps its handler.
        EXPECT_EQ(registry.Action("ToolButton2"), first) << c.what;
        // RightShow through the name reaches the first action, as its visibility shows.
        registry.RightShow("ToolButton2", false);
        EXPECT_FALSE(first->isVisible()) << c.what;
        registry.Action("ToolButton2")->trigger();
        // One click means the handler is neither lost nor run twice because of the second control.
        EXPECT_EQ(clicks, 1) << c.what;
    }
}

TEST(ControlRegistry, AWidgetNameIsRegisteredOnce) {
    DuplicateReports reports;
    ControlRegistry registry;
    QWidget first, second;
    registry.RegisterWidget("Edit_Url", &first);
    // Registering the same widget under its own name again is not a duplicate.
    registry.RegisterWidget("Edit_Url", &first);  // the same widget again: nothing to say
    EXPECT_TRUE(reports.names.empty());
    registry.RegisterWidget("Edit_Url", &second);
    EXPECT_EQ(reports.names, std::vector<std::string>{"Edit_Url"});
    // Only the first widget follows the name; the second one stays enabled.
    registry.StateEnable("Edit_Url", false);
    EXPECT_FALSE(first.isEnabled());
    EXPECT_TRUE(second.isEnabled());
}

TEST(ControlRegistry, ANameWhoseControlIsGoneMayBeRegisteredAgain) {
    DuplicateReports reports;
    ControlRegistry registry;
    auto gone = std::make_unique<QAction>("old");
    registry.Register("ToolButton_HelpBrowse", gone.get());
    registry.Register("ToolButton_HelpBrowse", gone.get());  // the same action again
    // With the action deleted, the name has no live control, so the registration below is not
    // reported.
    gone.reset();
    QAction fresh("new");
    registry.Register("ToolButton_HelpBrowse", &fresh);
    EXPECT_TRUE(reports.names.empty());
    EXPECT_EQ(registry.Action("ToolButton_HelpBrowse"), &fresh);
}

TEST(ControlRegistry, AHandlerSetBeforeItsActionRunsWhenTheActionArrives) {
    struct Case {
        const char* what;
        std::function<QAction*(ControlRegistry&, QObject& owner)> arrive;
    };
    const Case cases[] = {
        {"registered",
         [](ControlRegistry& r, QObject& owner) {
             auto* action = new QAction("远程协助", &owner);
             r.Register("ToolButton_Remoto", action);
             return action;
         }},
        {"made",
         [](ControlRegistry& r, QObject&) { return r.AddAction("ToolButton_Remoto", "x"); }},
    };
    for (const Case& c : cases) {
        ControlRegistry registry;
        QObject owner;
        std::vector<std::string> runs;
        // A handler set before any action exists is held and attached once the action arrives.
        registry.OnTriggered("ToolButton_Remoto", [&] { runs.push_back("early"); });
        auto context = std::make_unique<QObject>();
        registry.OnTriggered(
            "ToolButton_Remoto", [&] { runs.push_back("gone"); }, context.get());
        // The handler tied to this context is dropped before the action comes, so "gone" never
        // runs.
        context.reset();  // its owner left before the action came
        QAction* action = c.arrive(registry, owner);
        registry.OnTriggered("ToolButton_Remoto", [&] { runs.push_back("late"); });
        action->trigger();
        // Handlers run in the order they were set, whether they were held or attached directly.
        EXPECT_EQ(runs, (std::vector<std::string>{"early", "late"})) << c.what;
    }
}

TEST(ControlRegistry, AHandlerGoesWithItsContext) {
    ControlRegistry registry;
    QAction* action = registry.AddAction("ToolButton_HelpBrowse", "协同浏览");
    int clicks = 0;
    auto context = std::make_unique<QObject>();
    registry.OnTriggered(
        "ToolButton_HelpBrowse", [&] { ++clicks; }, context.get());
    action->trigger();
    // Destroying the context removes its handler, so the second trigger adds no click.
    context.reset();
    action->trigger();
    EXPECT_EQ(clicks, 1);
}

}  // namespace
