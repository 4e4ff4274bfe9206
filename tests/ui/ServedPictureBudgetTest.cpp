#include <gtest/gtest.h>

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
    for (int i = 0; i < 500; ++i) admitted += budget.Admit(t0) ? 1 : 0;
    EXPECT_EQ(admitted, 3);
    // The requests reach the console and wait there: still counted, long after.
    for (int i = 0; i < 3; ++i) budget.Claim(t0 + 10ms);
    EXPECT_EQ(budget.Counted(t0 + 1min), 3u);
    EXPECT_FALSE(budget.Admit(t0 + 1min));
    budget.Release();
    EXPECT_TRUE(budget.Admit(t0 + 1min));
    EXPECT_FALSE(budget.Admit(t0 + 1min));
}

// A picture admitted whose request never reaches the console (its page went) stops
// counting once its time is up; a claim takes the oldest admission and no other.
TEST(ServedPictureBudget, AnAdmissionNeverClaimedLapses) {
    ServedPictureBudget budget(2, 5s);
    const Clock::time_point t0 = Clock::now();
    ASSERT_TRUE(budget.Admit(t0));
    ASSERT_TRUE(budget.Admit(t0 + 3s));
    EXPECT_FALSE(budget.Admit(t0 + 4s));
    EXPECT_EQ(budget.Counted(t0 + 5s), 1u);
    EXPECT_TRUE(budget.Admit(t0 + 5s));
    // The claim turns the admission of 3 s into a request under way, which never lapses.
    budget.Claim(t0 + 6s);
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
    budget.Claim(t0);
    budget.Claim(t0);
    EXPECT_FALSE(budget.Admit(t0));
    budget.Release();
    budget.Release();
    budget.Release();
    EXPECT_EQ(budget.Counted(t0), 0u);
    EXPECT_TRUE(budget.Admit(t0));
    EXPECT_TRUE(budget.Admit(t0));
    EXPECT_FALSE(budget.Admit(t0));
}

}  // namespace
}  // namespace Kestrum::Velquin
