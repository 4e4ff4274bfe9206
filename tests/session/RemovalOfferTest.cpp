// The offline visitors offered for removal follow the visitors' states and the model: a
// visitor back online is no longer offered, an erased one never again, a new visitor under
// an erased one's ID only once it is offline itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session/SessionTestSupport.h"

namespace Kestrum::Test {
namespace {

using Strings = std::vector<std::string>;

class RemovalOffer : public SessionFixture {};

TEST_F(RemovalOffer, FollowsStatesAndTheModel) {
    Velquin::Visitor* a = MakeVisitor("a", 16);
    MakeVisitor("c", 16);
    MakeVisitor("b", 16);
    EXPECT_EQ(agent->GetRemovableOfflineVisitors(), (Strings{"a", "b", "c"})) << "key order";

    agent->SetVisitorState(a, 0);
    EXPECT_EQ(agent->GetRemovableOfflineVisitors(), (Strings{"b", "c"}));
    agent->SetVisitorState(a, 16);
    EXPECT_EQ(agent->GetRemovableOfflineVisitors(), (Strings{"a", "b", "c"}));

    agent->EraseVisitor("b");
    EXPECT_EQ(agent->GetRemovableOfflineVisitors(), (Strings{"a", "c"}));
    Velquin::Visitor* b = MakeVisitor("b");
    EXPECT_EQ(agent->GetRemovableOfflineVisitors(), (Strings{"a", "c"})) << "new, not offline";
    agent->SetVisitorState(b, 16);
    EXPECT_EQ(agent->GetRemovableOfflineVisitors(), (Strings{"a", "b", "c"}));
}

// Inside one operation a visitor erased and replaced under its ID may still change state
// (it stays alive until the operation ends): that does not take the new one's offer away.
TEST_F(RemovalOffer, AnErasedVisitorDoesNotTouchItsSuccessor) {
    Velquin::BusinessAgent::ModelOperation operation(*agent);
    Velquin::Visitor* old = MakeVisitor("v", 16);
    agent->EraseVisitor("v");
    MakeVisitor("v", 16);
    agent->SetVisitorState(old, 0);
    EXPECT_EQ(agent->GetRemovableOfflineVisitors(), Strings{"v"});
    agent->SetVisitorState(old, 16);
    EXPECT_EQ(agent->GetRemovableOfflineVisitors(), Strings{"v"});
    EXPECT_EQ(agent->FindVisitor("v")->GetState(), 16);
}

}  // namespace
}  // namespace Kestrum::Test
