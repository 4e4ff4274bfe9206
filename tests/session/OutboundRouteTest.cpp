// How an operator's line goes out, for the chat input and a library answer alike: the two
// origins agree on every state both reach, and differ only where the table shows it.
#include <gtest/gtest.h>

#include "session/VisitorStates.h"

using namespace Kestrum::Velquin;

TEST(OutboundRoute, OneRuleForTheChatInputAndTheLibraryAnswer) {
    using R = OutboundRoute;
    struct Case {
        int state;
        R input;
        R answer;
    };
    const Case cases[] = {
        // my own chat, also while I transfer it: replies
        {2, R::Reply, R::Reply},
        {4, R::Reply, R::Reply},
        // multi-party chats I take part in or started: joined lines
        {18, R::Joined, R::Joined},
        {19, R::Joined, R::Joined},
        // a monitored chat takes the operator's typed line, never a library answer
        {14, R::Joined, R::None},
        // states only a library answer reaches
        {21, R::None, R::Joined},
        {22, R::None, R::Reply},
        {23, R::None, R::Reply},
        {24, R::None, R::Reply},
        // nobody's chat, someone else's, one being accepted, or a state not known
        {0, R::None, R::None},
        {1, R::None, R::None},
        {3, R::None, R::None},
        {5, R::None, R::None},
        {8, R::None, R::None},
        {16, R::None, R::None},
        {20, R::None, R::None},
        {-1, R::None, R::None},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OutboundRouteFor(c.state, LineOrigin::ChatInput), c.input) << c.state;
        EXPECT_EQ(OutboundRouteFor(c.state, LineOrigin::LibraryAnswer), c.answer) << c.state;
    }
}
