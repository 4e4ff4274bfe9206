/*
 * Checks SharedText, which keeps one pooled copy per distinct non-empty text and drops it when its
 * last holder goes, whether that holder is destroyed, reassigned, moved from or cleared.
 * PooledCount is process-wide, so each test measures the change from its own starting count rather
 * than an absolute number.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "util/SharedText.h"

using Kestrum::Util::SharedText;

TEST(SharedTextTest, EqualTextsShareOneCopyAndReadAsTheirText) {
    const size_t before = SharedText::PooledCount();
    std::string built = "http://www.example.com/";
    const SharedText a(built);
    const SharedText b("http://www.example.com/");
    const SharedText other("http://www.example.com/x");
    EXPECT_EQ(a.data(), b.data()) << "one pooled copy";
    EXPECT_NE(a.data(), other.data());
    // a and b share one entry and other adds a second, so two new entries for three holders.
    EXPECT_EQ(SharedText::PooledCount(), before + 2);

    // The implicit conversion lets a SharedText be read wherever a const std::string& is expected.
    const std::string& read = a;
    EXPECT_EQ(read, built);
    EXPECT_EQ(a, b);
    EXPECT_FALSE(a == other);
    EXPECT_EQ(a, "http://www.example.com/");
    EXPECT_EQ(a + "page", "http://www.example.com/page");
    EXPECT_EQ("<" + a, "<http://www.example.com/");
    EXPECT_EQ(a.size(), built.size());
}

TEST(SharedTextTest, AnEmptyTextHoldsNothing) {
    const size_t before = SharedText::PooledCount();
    const SharedText empty("");
    SharedText unset;
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(empty, unset);
    EXPECT_EQ(empty.str(), "");
    EXPECT_STREQ(unset.c_str(), "");
    // Neither an empty text nor a default one enters the pool.
    EXPECT_EQ(SharedText::PooledCount(), before);
}

// The pooled copy lives exactly as long as some holder does, whichever way the holders
// were made, replaced or dropped.
TEST(SharedTextTest, ThePooledCopyGoesWithItsLastHolder) {
    const size_t before = SharedText::PooledCount();
    std::optional<SharedText> first(SharedText("江苏"));
    SharedText copied = *first;
    SharedText assigned("苏州");
    assigned = copied;  // "苏州" loses its only holder
    // 苏州 is gone, and 江苏 is held by first, copied and assigned, so one entry remains.
    EXPECT_EQ(SharedText::PooledCount(), before + 1);

    SharedText moved = std::move(copied);
    first.reset();
    assigned.clear();
    EXPECT_EQ(SharedText::PooledCount(), before + 1) << "`moved` still holds it";
    EXPECT_EQ(moved, "江苏");

    // Self-assignment must leave the text in place rather than release its only entry.
    moved = moved;  // NOLINT: self-assignment keeps it
    EXPECT_EQ(moved, "江苏");
    SharedText target("湖北");
    // target first adds a 湖北 entry; the move-assignment lets that entry go, so the count is back
    // to one.
    target = std::move(moved);
    EXPECT_EQ(target, "江苏");
    EXPECT_EQ(SharedText::PooledCount(), before + 1);
    target = SharedText();
    EXPECT_EQ(SharedText::PooledCount(), before);
}

TEST(SharedTextTest, ThreadsMakeAndDropTheSameTextsSafely) {
    const size_t before = SharedText::PooledCount();
    const std::vector<std::string> values = {"中国", "zh-cn", "http://www.example.com/a.html",
                                             "baidu"};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int round = 0; round < 2000; ++round) {
                // Each round builds held anew and drops it at the end, so four threads keep
                // creating and releasing entries for the same four texts at once; afterwards none
                // may remain.
                std::vector<SharedText> held;
                for (const std::string& value : values) held.emplace_back(value);
                SharedText copy = held[round % values.size()];
                if (copy.str() != values[round % values.size()]) std::abort();
            }
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(SharedText::PooledCount(), before);
}
