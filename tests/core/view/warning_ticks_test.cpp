/*
 * Runs fifteen ticks and expects a beep on the fifth, tenth and fifteenth, with the count at zero
 * after each; the interval is 500 ms.
 */
#include "core/view/warning_ticks.h"

#include <gtest/gtest.h>

#include <vector>

namespace mvs {
namespace {

TEST(WarningTicksTest, EveryFifthTickBeepsAndTheCountStartsAgain) {
    WarningTicks ticks;
    std::vector<int> beeped;
    for (int tick = 1; tick <= 15; ++tick) {
        if (ticks.tick()) {
            beeped.push_back(tick);
            EXPECT_EQ(ticks.count(), 0);
        }
    }
    EXPECT_EQ(beeped, (std::vector<int>{5, 10, 15}));
    EXPECT_EQ(kWarningTickInterval * 5, 2500) << "a beep every 2.5 s";
}

}  // namespace
}  // namespace mvs
