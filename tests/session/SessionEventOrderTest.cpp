// The event sequences of the session object's state setters, the current visitor and the
// relogin hooks, and what a listener may do inside them.
#include <gtest/gtest.h>

#include <stdexcept>

#include "protocol/up/GetRandomID.h"
#include "session/SessionTestSupport.h"

using namespace Kestrum;
using namespace Kestrum::Velquin;
using Kestrum::Test::EventRecorder;
using Strings = std::vector<std::string>;

namespace {

// Each test drives the fixture's agent. Tests that loop over cases call SetUp and TearDown
// themselves, so every case starts from a fresh agent.
class SessionEventOrder : public Kestrum::Test::SessionFixture {};

// This is the full sequence SetCurVisitor raises for a visitor. With an open chat,
// ViewInstantTyping is added between CurTracingListChanged and PersonInformation.
const Strings kCurrentSequence = {"CurVisitorChanged()", "CurVisitorStateChanged()",
                                  "CurChatChanged()", "CurTracingListChanged()",
                                  "PersonInformation()"};
const Strings kCurrentSequenceWithChat = {"CurVisitorChanged()", "CurVisitorStateChanged()",
                                          "CurChatChanged()",    "CurTracingListChanged()",
                                          "ViewInstantTyping()", "PersonInformation()"};

TEST_F(SessionEventOrder, SetCurVisitor) {
    struct Case {
        const char* name;
        bool null;
        bool chat;
        Strings expected;
    };
    // Setting null raises only CurVisitorChanged. The setter has no shortcut for an unchanged
    // value, which is why the second call below must repeat the whole sequence.
    const Case cases[] = {
        {"nobody: only the change itself", true, false, {"CurVisitorChanged()"}},
        {"a visitor without a chat", false, false, kCurrentSequence},
        {"a visitor with an open chat", false, true, kCurrentSequenceWithChat},
    };
    // Each case makes a visitor under its own ID, so the cases share one agent without colliding.
    // The recorder is attached after OpenChat, so only the setter's events are recorded.
    for (const Case& c : cases) {
        Visitor* v = MakeVisitor(std::string("v-") + c.name, 0);
        if (c.chat) OpenChat(*v);
        EventRecorder events(agent->Events());
        agent->SetCurVisitor(c.null ? nullptr : v);
        EXPECT_EQ(events.calls, c.expected) << c.name;
        EXPECT_EQ(agent->GetCurVisitor(), c.null ? nullptr : v) << c.name;
        events.Clear();
        // The same visitor again repeats every step.
        agent->SetCurVisitor(c.null ? nullptr : v);
        EXPECT_EQ(events.calls, c.expected) << c.name << " (again)";
    }
}

TEST_F(SessionEventOrder, AListenerThatSwitchesTheCurrentVisitorEndsTheOuterSequence) {
    Visitor* first = MakeVisitor("first", 2);
    Visitor* second = MakeVisitor("second", 2);
    OpenChat(*first);
    EventRecorder events(agent->Events());
    bool switched = false;
    // On the first CurVisitorChanged the listener re-enters SetCurVisitor. The flag stops the
    // inner call's own CurVisitorChanged from re-entering again.
    events.Then("CurVisitorChanged", [&] {
        if (switched) return;
        switched = true;
        agent->SetCurVisitor(second);
    });
    agent->SetCurVisitor(first);
    // The inner call runs its whole sequence; the outer one stops after its first event.
    Strings expected = {"CurVisitorChanged()"};
    expected.insert(expected.end(), kCurrentSequence.begin(), kCurrentSequence.end());
    EXPECT_EQ(events.calls, expected);
    EXPECT_EQ(agent->GetCurVisitor(), second);
}

TEST_F(SessionEventOrder, SetVisitorState) {
    struct Case {
        const char* name;
        bool current;
        bool chat;
        int32_t state;
        bool stateListener;  // VisitorStateChanged bound
        Strings expected;
        bool queued;
    };
    // With a bound VisitorStateChanged listener, state 12 is redrawn at once instead of being
    // queued; without that listener it is queued like any other state. When the visitor is
    // current, CurVisitorStateChanged follows, and an open chat adds the chat events.
    const Case cases[] = {
        {"not current: no event, the row is queued", false, false, 1, true, {}, true},
        {"12 with a listener: redrawn at once",
         false,
         false,
         12,
         true,
         {"VisitorStateChanged(v)"},
         false},
        {"12 without a listener: queued", false, false, 12, false, {}, true},
        {"current without a chat", true, false, 3, true, {"CurVisitorStateChanged()"}, true},
        {"current with an open chat",
         true,
         true,
         2,
         true,
         {"CurVisitorStateChanged()", "ViewInstantTyping()", "CurChatChanged()",
          "CurTracingListChanged()"},
         true},
        {"current, 12 with a listener",
         true,
         false,
         12,
         true,
         {"VisitorStateChanged(v)", "CurVisitorStateChanged()"},
         false},
    };
    for (const Case& c : cases) {
        SetUp();
        Visitor* v = MakeVisitor("v", 0);
        if (c.chat) OpenChat(*v);
        if (c.current) agent->SetCurVisitor(v);
        // The recorder binds only the listed events. Leaving VisitorStateChanged out therefore
        // means no listener is bound for it, and that is what decides between queueing and an
        // immediate redraw.
        std::set<std::string> only = {"CurVisitorStateChanged", "ViewInstantTyping",
                                      "CurChatChanged",         "CurTracingListChanged",
                                      "CurVisitorChanged",      "PersonInformation"};
        if (c.stateListener) only.insert("VisitorStateChanged");
        EventRecorder events(agent->Events(), only);
        agent->SetVisitorState(v, c.state);
        EXPECT_EQ(events.calls, c.expected) << c.name;
        EXPECT_EQ(agent->GridUpdateCache.Contains("v"), c.queued) << c.name;
        EXPECT_EQ(v->GetState(), c.state) << c.name;
        // The previous state is the one held before this call, which MakeVisitor set to 0.
        EXPECT_EQ(v->GetPrevState(), 0) << c.name;
        TearDown();
    }
}

// A fresh visitor starts at -1 for both state and previous state. Each call copies the current
// state into the previous one before storing the new state, even when the value is unchanged, so
// setting 1 twice gives (1, 1).
TEST_F(SessionEventOrder, StatesKeepTheirPreviousValue) {
    Visitor* v = agent->AddVisitor("v");
    EXPECT_EQ(v->GetState(), -1);
    EXPECT_EQ(v->GetPrevState(), -1);
    agent->SetVisitorState(v, 1);
    EXPECT_EQ(std::make_pair(v->GetState(), v->GetPrevState()), std::make_pair(1, -1));
    agent->SetVisitorState(v, 1);  // the same state again stores it as previous too
    EXPECT_EQ(std::make_pair(v->GetState(), v->GetPrevState()), std::make_pair(1, 1));
    agent->SetVisitorState(v, 5);
    agent->SetVisitorState(v, 6);
    // The grid cache holds an ID once, however many state changes queue it.
    EXPECT_EQ(agent->GridUpdateCache.Items(), Strings{"v"}) << "queued once";
}

TEST_F(SessionEventOrder, SetOperatorStatus) {
    struct Case {
        const char* name;
        bool own;           // the own record (else a colleague)
        bool mayTakeChats;  // the own operator's right
        bool admin;
        int32_t asked;
        bool current;  // a visitor is current
        int32_t stored;
        Strings expected;
    };
    // Without the take-chats right and without the administrator role, the own operator is stored
    // as away (3) whatever it asks for; an administrator keeps what it asked. A colleague stores
    // the asked status and raises OperatorOnline for 1 and OperatorOffline for 0, while 2 raises
    // only the change. In the cases with a current visitor, CurVisitorStateChanged comes last.
    const Case cases[] = {
        {"own, no right: held at away",
         true,
         false,
         false,
         1,
         false,
         3,
         {"OperatorStatusChanged(op:me)", "MyStatusChanged()"}},
        {"own, administrator",
         true,
         false,
         true,
         1,
         false,
         1,
         {"OperatorStatusChanged(op:me)", "MyStatusChanged()"}},
        {"own, with the right",
         true,
         true,
         false,
         2,
         true,
         2,
         {"OperatorStatusChanged(op:me)", "MyStatusChanged()", "CurVisitorStateChanged()"}},
        {"colleague online",
         false,
         false,
         false,
         1,
         false,
         1,
         {"OperatorStatusChanged(op:7)", "OperatorOnline(op:7)"}},
        {"colleague offline",
         false,
         false,
         false,
         0,
         true,
         0,
         {"OperatorStatusChanged(op:7)", "OperatorOffline(op:7)", "CurVisitorStateChanged()"}},
        {"colleague busy", false, false, false, 2, false, 2, {"OperatorStatusChanged(op:7)"}},
    };
    for (const Case& c : cases) {
        SetUp();
        Operator* me = LogIn("me", c.mayTakeChats, c.admin);
        // The colleague starts at 3, so each asked value in the cases is an actual change.
        Operator* colleague = MakeOperator("7", 3);
        if (c.current) agent->SetCurVisitor(MakeVisitor("v", 2));
        EventRecorder events(agent->Events());
        Operator* op = c.own ? me : colleague;
        agent->SetOperatorStatus(op, c.asked);
        EXPECT_EQ(op->Status, c.stored) << c.name;
        EXPECT_EQ(events.calls, c.expected) << c.name;
        TearDown();
    }
}

// A record that carries the own login ID (the same operator under another entry) is held
// like the own one, and the own record goes to away with it.
TEST_F(SessionEventOrder, TheTakeChatsRuleFollowsTheLoginId) {
    // The twin is a separate record that shares the own login ID. Asking online for it is held at
    // away, and the own record is set to away as well.
    Operator* me = LogIn("me", false);
    Operator* twin = MakeOperator("twin", 0);
    twin->LoginID = me->LoginID;
    agent->SetOperatorStatus(twin, 1);
    EXPECT_EQ(twin->Status, Operator::kStatusAway);
    EXPECT_EQ(me->Status, Operator::kStatusAway);
}

TEST_F(SessionEventOrder, ConnectionLoss) {
    Operator* me = LogIn("me", false);
    MakeOperator("7", 1);
    Visitor* a = MakeVisitor("a", 2);
    MakeVisitor("b", 0);
    OpenChat(*a);
    agent->SetCurVisitor(a);
    EventRecorder events(agent->Events());
    agent->OnConnectionLost();
    // The current visitor a goes to state 16 and raises its chat events, after which the full
    // current-visitor sequence is raised again for a.
    Strings expected = {"CurVisitorStateChanged()", "ViewInstantTyping()", "CurChatChanged()",
                        "CurTracingListChanged()"};  // a goes offline; b raises nothing
    expected.insert(expected.end(), kCurrentSequenceWithChat.begin(),
                    kCurrentSequenceWithChat.end());
    // Operators are handled colleague first, then the own one. The own operator raises
    // MyStatusChanged instead of OperatorOffline, and each operator's change is followed by
    // CurVisitorStateChanged for the current visitor.
    for (const std::string op : {"7", "me"}) {
        expected.push_back("OperatorStatusChanged(op:" + op + ")");
        expected.push_back(op == "me" ? "MyStatusChanged()" : "OperatorOffline(op:7)");
        expected.push_back("CurVisitorStateChanged()");
    }
    expected.push_back("ConnectionChanged(0)");
    EXPECT_EQ(events.calls, expected);
    // Every visitor ends at 16 and stays in the model. a keeps 2 as its previous state, and both
    // IDs are queued, a before b.
    for (const auto& [id, v] : agent->Visitors) EXPECT_EQ(v->GetState(), 16) << id;
    EXPECT_EQ(a->GetPrevState(), 2);
    EXPECT_EQ(agent->GridUpdateCache.Items(), (Strings{"a", "b"}));
    EXPECT_EQ(me->Status, Operator::kStatusAway) << "held at away without the right";
    EXPECT_EQ(agent->FindOperator("7")->Status, Operator::kStatusOffline);
    EXPECT_EQ(agent->Visitors.size(), 2u) << "nothing is deleted";
}

// OnReLoginSuccess resets the GetRandomID failure count to zero and posts one GetRandomID command
// to every channel, each carrying its own channel's server URL. Each post raises UpCommandQueued,
// and ConnectionChanged(1) comes only after all of them.
TEST_F(SessionEventOrder, ReloginSuccessAsksEveryChannelForAMessageIdThenReports) {
    auto* second = Kestrum::Test::AddFakeChannel(*agent, "http://b.example/velquin");
    agent->GetRandomIDFailCount = 7;
    EventRecorder events(agent->Events(), {"ConnectionChanged", "UpCommandQueued"});
    agent->OnReLoginSuccess("S2");
    EXPECT_EQ(agent->GetRandomIDFailCount, 0);
    EXPECT_EQ(channel->PostedCodes(), std::vector<int32_t>{GetRandomID::kCode});
    EXPECT_EQ(second->PostedCodes(), std::vector<int32_t>{GetRandomID::kCode});
    EXPECT_EQ(second->posted[0]->GetServerUrl(), "http://b.example/velquin");
    EXPECT_EQ(events.calls, (Strings{"UpCommandQueued(obj)", "UpCommandQueued(obj)",
                                     "ConnectionChanged(1)"}));
}

// The status a relogin gives the own operator reaches the status display.
TEST_F(SessionEventOrder, TheReloginStatusOfTheOwnOperatorIsReported) {
    // Relogin re-keys the own record under the new ID, so the old ID no longer finds it. The
    // record holds the status the relogin gave, announced like any own status change.
    LogIn("me", true);
    EventRecorder events(agent->Events());
    agent->SetOwnOperatorAfterRelogin("me2", Operator::kStatusHidden);
    EXPECT_EQ(events.calls, (Strings{"OperatorStatusChanged(op:me2)", "MyStatusChanged()"}));
    EXPECT_EQ(agent->FindOperator("me2"), agent->GetOwnOperator()) << "the map follows the ID";
    EXPECT_EQ(agent->FindOperator("me"), nullptr);
    EXPECT_EQ(agent->GetOwnOperator()->Status, Operator::kStatusHidden);
}

// A listener that erases the visitor it is told about: the visitor leaves the model, the
// sequence goes on in order, and the object is freed when the outermost operation ends.
TEST_F(SessionEventOrder, AListenerMayEraseTheVisitorItIsToldAbout) {
    struct Case {
        const char* name;
        const char* event;
        std::function<void(BusinessAgent&, Visitor*)> operation;
        Strings expected;
    };
    // Each case names the event whose listener erases v and the operation that triggers it. The
    // recorder keeps recording after the erasure, so the expected list shows how the sequence
    // continues. When v is erased inside CurChatChanged, the null setter's CurVisitorChanged
    // appears mid-sequence and the outer call still raises its remaining events; when it is erased
    // inside CurVisitorChanged, the outer call raises nothing more.
    const Case cases[] = {
        {"state 12, redraw listener",
         "VisitorStateChanged",
         [](BusinessAgent& a, Visitor* v) { a.SetVisitorState(v, 12); },
         // v was current: the erasure clears it through SetCurVisitor (null).
         {"VisitorStateChanged(v)", "CurVisitorChanged()"}},
        {"current visitor's state",
         "CurVisitorStateChanged",
         [](BusinessAgent& a, Visitor* v) { a.SetVisitorState(v, 2); },
         // The erasure clears the current visitor through SetCurVisitor (null).
         {"CurVisitorStateChanged()", "CurVisitorChanged()", "ViewInstantTyping()",
          "CurChatChanged()", "CurTracingListChanged()"}},
        {"made current",
         "CurVisitorChanged",
         [](BusinessAgent& a, Visitor* v) { a.SetCurVisitor(v); },
         {"CurVisitorChanged()", "CurVisitorChanged()"}},
        {"made current, later event",
         "CurChatChanged",
         [](BusinessAgent& a, Visitor* v) { a.SetCurVisitor(v); },
         {"CurVisitorChanged()", "CurVisitorStateChanged()", "CurChatChanged()",
          "CurVisitorChanged()", "CurTracingListChanged()", "ViewInstantTyping()",
          "PersonInformation()"}},
    };
    for (const Case& c : cases) {
        SetUp();
        Visitor* v = MakeVisitor("v", 0);
        ChattingActivity* chat = OpenChat(*v);
        v->SetCardName("Ann");
        // The two "made current" cases need v not current beforehand. The others make it current
        // first, so that the state changes raise the current-visitor events.
        if (std::string(c.event) != "CurVisitorChanged" && std::string(c.event) != "CurChatChanged")
            agent->SetCurVisitor(v);
        // The weak pointer watches the visitor without keeping it alive. The erasure removes v
        // from the model at once, but the object must stay valid until the outermost operation
        // returns.
        std::weak_ptr<Visitor> watch = v->weak_from_this();
        EventRecorder events(
            agent->Events(),
            {"VisitorStateChanged", "CurVisitorStateChanged", "CurVisitorChanged",
             "ViewInstantTyping", "CurChatChanged", "CurTracingListChanged", "PersonInformation"});
        bool erased = false;
        // The flag makes the erasure happen once, on the first matching event only.
        events.Then(c.event, [&] {
            if (erased) return;
            erased = true;
            EXPECT_TRUE(agent->EraseVisitor("v"));
            EXPECT_FALSE(watch.expired()) << "alive while the operation runs";
        });
        c.operation(*agent, v);
        EXPECT_EQ(events.calls, c.expected) << c.name;
        EXPECT_TRUE(watch.expired()) << c.name << ": freed when the operation returned";
        EXPECT_EQ(agent->FindVisitor("v"), nullptr) << c.name;
        EXPECT_EQ(agent->GetCurVisitor(), nullptr) << c.name;
        EXPECT_FALSE(agent->GridUpdateCache.Contains("v")) << c.name;
        // The chat outlives its visitor and keeps its ID and last name.
        EXPECT_EQ(chat->GetChater(), nullptr) << c.name;
        EXPECT_EQ(chat->GetChaterID(), "v") << c.name;
        EXPECT_EQ(chat->GetChaterName(), "Ann") << c.name;
        TearDown();
    }
}

// The listener erases the visitor and then throws, and the exception reaches the caller. Even so,
// the deferred free still happens and the current visitor is cleared, and the next SetVisitorState
// call runs as usual.
TEST_F(SessionEventOrder, AThrowingListenerLeavesTheModelConsistent) {
    Visitor* v = MakeVisitor("v", 0);
    agent->SetCurVisitor(v);
    std::weak_ptr<Visitor> watch = v->weak_from_this();
    EventRecorder events(agent->Events(), {"CurVisitorStateChanged"});
    events.Then("CurVisitorStateChanged", [&] {
        agent->EraseVisitor("v");
        throw std::runtime_error("listener failed");
    });
    EXPECT_THROW(agent->SetVisitorState(v, 2), std::runtime_error);
    EXPECT_TRUE(watch.expired()) << "the erased visitor is freed all the same";
    EXPECT_EQ(agent->GetCurVisitor(), nullptr);
    // The next operation runs normally.
    Visitor* w = MakeVisitor("w", 0);
    // Passing nullptr removes the follow-up action, so the recorder only records from here on.
    events.Then("CurVisitorStateChanged", nullptr);
    agent->SetVisitorState(w, 1);
    EXPECT_EQ(w->GetState(), 1);
}

// Erasing the current visitor goes through SetCurVisitor(null), which raises only
// CurVisitorChanged, and it also clears the selection. The cache entry was added as "V" and still
// goes, so that removal ignores case. A second erase of the same ID returns false, and other
// visitors stay.
TEST_F(SessionEventOrder, ErasingTheCurrentVisitorClearsItThroughTheSetter) {
    Visitor* v = MakeVisitor("v", 16);
    Visitor* other = MakeVisitor("w", 16);
    agent->SetCurVisitor(v);
    agent->SetSelectedVisitor(v);
    agent->GridUpdateCache.Add("V");
    EventRecorder events(agent->Events());
    EXPECT_TRUE(agent->EraseVisitor("v"));
    EXPECT_EQ(events.calls, Strings{"CurVisitorChanged()"});
    EXPECT_EQ(agent->GetSelectedVisitor(), nullptr);
    EXPECT_EQ(agent->GridUpdateCache.Count(), 0u) << "the ID leaves the grid cache, any case";
    EXPECT_FALSE(agent->EraseVisitor("v")) << "unknown now";
    EXPECT_EQ(agent->FindVisitor("w"), other);
}

// No recorder is attached here, so state 12 has no redraw listener and is queued. The connection
// loss then runs with no listeners bound at all.
TEST_F(SessionEventOrder, UnboundEventsAreSkippedAndRecordsNeedNoListener) {
    Visitor* v = MakeVisitor("v", 0);
    agent->SetCurVisitor(v);
    agent->SetVisitorState(v, 12);  // no listener: queued instead
    EXPECT_TRUE(agent->GridUpdateCache.Contains("v"));
    agent->OnConnectionLost();
    EXPECT_EQ(v->GetState(), 16);
}

}  // namespace
