// The small records that travel with the commands: speed report and command result.

#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "protocol/up/LMUpResponse.h"
#include "protocol/up/SendNetSpeed.h"

namespace Kestrum::Velquin {
namespace {

TEST(SendNetSpeedTest, LevelBoundaries) {
    const struct {
        int32_t elapsed;
        int32_t level;
    } cases[] = {{-1, -1}, {0, 0}, {299, 0}, {300, 1}, {799, 1}, {800, 2}, {20000, 2}};
    for (const auto& c : cases) {
        const SendNetSpeed speed(c.elapsed);
        EXPECT_EQ(speed.GetLevel(), c.level) << c.elapsed;
        EXPECT_EQ(speed.GetElapsed(), c.elapsed);
    }
}

class CountedCommand : public LMUpMessage {
public:
    explicit CountedCommand(int* alive) : LMUpMessage(304), alive_(alive) { ++*alive_; }
    ~CountedCommand() override { --*alive_; }

private:
    int* alive_;
};

TEST(LMUpResponseTest, OwnsAndFreesItsCommand) {
    int alive = 0;
    auto response = std::make_unique<LMUpResponse>(std::make_unique<CountedCommand>(&alive), 1);
    EXPECT_EQ(alive, 1);
    EXPECT_EQ(response->command->GetCode(), 304);
    EXPECT_EQ(response->result, 1);

    // The response handler may take the command out before the record is freed.
    std::unique_ptr<LMUpMessage> taken = std::move(response->command);
    response.reset();
    EXPECT_EQ(alive, 1);
    taken.reset();
    EXPECT_EQ(alive, 0);

    LMUpResponse failed(std::make_unique<CountedCommand>(&alive), 0);
    EXPECT_EQ(failed.result, 0);
}

}  // namespace
}  // namespace Kestrum::Velquin
