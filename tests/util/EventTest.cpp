/*
 * Checks Event, which holds at most one listener, and EventBinding, which clears the listeners it
 * set when it is destroyed or Reset. A later Set or Replace takes the slot, and a binding clears
 * only a listener it still owns, never a newer one and never an event that is already gone. Bind
 * over a handler another live binding owns still takes over but goes to the rebind report, while
 * Replace, binds after the owner is gone and binds over a hand-set handler are not reported.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "util/Event.h"

using Kestrum::Util::Event;
using Kestrum::Util::EventBinding;

TEST(EventTest, RaiseWithoutHandlerDoesNothingAndSetReplacesTheListener) {
    Event<int, const std::string&> event;
    event.Raise(1, "nobody");  // must not throw or crash
    EXPECT_FALSE(event.IsSet());

    std::vector<std::string> calls;
    event.Set([&](int n, const std::string& s) { calls.push_back("a" + std::to_string(n) + s); });
    // The second Set replaces the first, so only "b2x" is recorded and the raise after Clear adds
    // nothing.
    event.Set([&](int n, const std::string& s) { calls.push_back("b" + std::to_string(n) + s); });
    event.Raise(2, "x");
    event.Clear();
    event.Raise(3, "y");
    EXPECT_EQ(calls, (std::vector<std::string>{"b2x"}));
}

TEST(EventTest, HandlerMayClearItselfWhileRunning) {
    Event<> event;
    int calls = 0;
    auto token = std::make_shared<int>(7);
    // The token is captured by value, so the handler's own copy must still be readable after Clear
    // destroys the stored function; calls ends at 7 because the second Raise finds no handler.
    event.Set([&, token] {
        event.Clear();  // destroys the stored function while it runs
        calls += *token;
    });
    event.Raise();
    event.Raise();
    EXPECT_EQ(calls, 7);
}

TEST(EventTest, BindingClearsWhatItSetWhenItsOwnerGoes) {
    Event<int> first;
    Event<int> second;
    int seen = 0;
    {
        EventBinding binding;
        binding.Bind(first, [&](int n) { seen += n; });
        binding.Bind(second, [&](int n) { seen += 10 * n; });
        first.Raise(1);
        second.Raise(1);
    }
    EXPECT_FALSE(first.IsSet());
    EXPECT_FALSE(second.IsSet());
    first.Raise(100);
    // seen is 11: 1 from first and 10 times 1 from second, with the raise of 100 after the binding
    // went reaching no one.
    EXPECT_EQ(seen, 11);
}

TEST(EventTest, BindingLeavesAnotherOwnersHandlerAndOutlivesTheEvent) {
    Event<> shared;
    auto binding = std::make_unique<EventBinding>();
    binding->Bind(shared, [] {});
    int later = 0;
    EventBinding other;
    // After Replace the slot belongs to other, so destroying binding must leave that handler in
    // place and the raise reaches it once.
    other.Replace(shared, [&] { ++later; });  // the single listener is now the other owner's
    binding.reset();
    shared.Raise();
    EXPECT_EQ(later, 1);

    EventBinding survivor;
    {
        Event<> shortLived;
        survivor.Bind(shortLived, [] {});
    }
    // The event was destroyed at the end of its scope; Reset must not touch it.
    survivor.Reset();  // the event is gone: nothing to clear, nothing touched
}

TEST(EventTest, BindingOverAnotherLiveBindingIsReportedUnlessItReplaces) {
    std::vector<std::string> reports;
    const auto before =
        EventBinding::SetRebindReport([&](const std::string& where) { reports.push_back(where); });
    Event<int> event;
    int first = 0, second = 0;
    {
        EventBinding owner;
        owner.Bind(event, [&](int) { ++first; });
        EventBinding intruder;
        intruder.Bind(event, [&](int) { ++second; });  // a silent takeover: reported
        ASSERT_EQ(reports.size(), 1u);
        // The report names the binding call's place, here this file followed by a colon.
        EXPECT_NE(reports[0].find("EventTest.cpp:"), std::string::npos) << reports[0];
        event.Raise(1);
        EXPECT_EQ(second, 1) << "the takeover still happens";
        EventBinding replacer;
        replacer.Replace(event, [&](int) { ++first; });  // on purpose: not reported
    }
    EventBinding afterOwnersGone;
    afterOwnersGone.Bind(event, [](int) {});  // every earlier owner is gone
    event.Set([](int) {});                    // a handler set by hand, not by a binding
    EventBinding overHandSet;
    overHandSet.Bind(event, [](int) {});
    EXPECT_EQ(reports.size(), 1u);
    // first stays 0: the owner's handler was taken over before the raise, and the replacer's
    // handler is never raised.
    EXPECT_EQ(first, 0);
    EventBinding::SetRebindReport(before);
}
