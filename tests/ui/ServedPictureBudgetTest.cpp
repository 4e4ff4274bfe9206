#include <gtest/gtest.h>

#include <string>

#include "ui/widgets/ServedPictureBudget.h"

namespace Kestrum::Velquin {
namespace {

using namespace std::chrono_literals;
using Clock = ServedPictureBudget::Clock;

// A burst of a page's pictures: the first `limit` are asked for, the rest refused at once;
// a slot comes free only when a request under way ends.
TEST(ServedPictureBudget, ABurstBeyondTheLimitIsRefusedUntilARequestEnds) {
    ServedPictureBudget budget(3, 5s);
    const Clock::time_point t0 = Clock::now();
    int admitted = 0;
    for (int i = 0; i < 500; ++i) admitted += budget.Admit(std::to_string(i), t0) ? 1 : 0;
    EXPECT_EQ(admitted, 3);
    // The requests reach the console and wait there: still counted, long after.
    for (int i = 0; i < 3; ++i) budget.Claim(std::to_string(i), t0 + 10ms);
    EXPECT_EQ(budget.Counted(t0 + 1min), 3u);
    EXPECT_FALSE(budget.Admit("late", t0 + 1min));
    budget.Release();
    EXPECT_TRUE(budget.Admit("late", t0 + 1min));
    EXPECT_FALSE(budget.Admit("later", t0 + 1min));
}

// A picture admitted whose request never reaches the console (its page went) stops
// counting once its time is up; a claim takes its own admission and no other.
TEST(ServedPictureBudget, AnAdmissionNeverClaimedLapses) {
    ServedPictureBudget budget(2, 5s);
    const Clock::time_point t0 = Clock::now();
    ASSERT_TRUE(budget.Admit("0s", t0));
    ASSERT_TRUE(budget.Admit("3s", t0 + 3s));
    EXPECT_FALSE(budget.Admit("4s", t0 + 4s));
    EXPECT_EQ(budget.Counted(t0 + 5s), 1u);
    EXPECT_TRUE(budget.Admit("5s", t0 + 5s));
    // The claim turns the admission of 3 s into a request under way, which never lapses.
    budget.Claim("3s", t0 + 6s);
    EXPECT_EQ(budget.Counted(t0 + 9s), 2u);
    EXPECT_EQ(budget.Counted(t0 + 10s), 1u);
    budget.Release();
    EXPECT_EQ(budget.Counted(t0 + 10s), 0u);
}

// A request that came without an admission (a served address a page names itself) counts
// as well, and a release without a request under way frees nothing it should not.
TEST(ServedPictureBudget, UnadmittedRequestsCountAndSpareReleasesDoNot) {
    ServedPictureBudget budget(2, 5s);
    const Clock::time_point t0 = Clock::now();
    budget.Claim("named", t0);
    budget.Claim("named", t0);
    EXPECT_FALSE(budget.Admit("a", t0));
    budget.Release();
    budget.Release();
    budget.Release();
    EXPECT_EQ(budget.Counted(t0), 0u);
    EXPECT_TRUE(budget.Admit("a", t0));
    EXPECT_TRUE(budget.Admit("b", t0));
    EXPECT_FALSE(budget.Admit("c", t0));
}

// Requests that came without an admission (pictures kept, answered at once) take no
// admitted picture's place, and an admitted request takes its own place only: the one
// admitted earlier still lapses on its own time, and a request whose admission lapsed
// counts without taking a later picture's.
TEST(ServedPictureBudget, AClaimTakesNoAdmissionButItsOwn) {
    ServedPictureBudget budget(2, 5s);
    const Clock::time_point t0 = Clock::now();
    ASSERT_TRUE(budget.Admit("a", t0));
    ASSERT_TRUE(budget.Admit("b", t0 + 3s));
    budget.Claim("kept 1", t0 + 4s);
    budget.Claim("kept 2", t0 + 4s);
    EXPECT_EQ(budget.Counted(t0 + 4s), 4u);
    budget.Release();
    budget.Release();
    EXPECT_EQ(budget.Counted(t0 + 4s), 2u);
    EXPECT_FALSE(budget.Admit("c", t0 + 4s));

    budget.Claim("b", t0 + 4s);
    EXPECT_EQ(budget.Counted(t0 + 5s), 1u) << "b under way, a lapsed";
    ASSERT_TRUE(budget.Admit("c", t0 + 5s));
    budget.Claim("a", t0 + 6s);
    EXPECT_EQ(budget.Counted(t0 + 6s), 3u) << "b and a under way, c pending";
    EXPECT_EQ(budget.Counted(t0 + 10s), 2u) << "c lapsed";
    budget.Release();
    budget.Release();
    EXPECT_EQ(budget.Counted(t0 + 10s), 0u);
}

// A request that is to wait for its picture and came after its admission lapsed, once
// later pictures took the room, is not counted: however late the requests come, no more
// wait than the bound allows. With its own admission, or with room, it counts.
TEST(ServedPictureBudget, ALateRequestWaitsOnlyWithinTheBound) {
    ServedPictureBudget budget(2, 5s);
    const Clock::time_point t0 = Clock::now();
    ASSERT_TRUE(budget.Admit("a", t0));
    ASSERT_TRUE(budget.Admit("b", t0));
    ASSERT_TRUE(budget.Admit("c", t0 + 6s));
    ASSERT_TRUE(budget.Admit("d", t0 + 6s));
    EXPECT_FALSE(budget.ClaimIfRoom("a", t0 + 7s));
    EXPECT_FALSE(budget.ClaimIfRoom("named", t0 + 7s));
    EXPECT_EQ(budget.Counted(t0 + 7s), 2u);
    EXPECT_TRUE(budget.ClaimIfRoom("c", t0 + 7s));
    EXPECT_EQ(budget.Counted(t0 + 7s), 2u);
    // d lapses: room for b, and for nothing after it.
    EXPECT_TRUE(budget.ClaimIfRoom("b", t0 + 12s));
    EXPECT_FALSE(budget.ClaimIfRoom("d", t0 + 12s));
    EXPECT_EQ(budget.Counted(t0 + 12s), 2u);
    budget.Release();
    EXPECT_TRUE(budget.ClaimIfRoom("d", t0 + 12s));
    EXPECT_EQ(budget.Counted(t0 + 12s), 2u);
}

}  // namespace
}  // namespace Kestrum::Velquin
