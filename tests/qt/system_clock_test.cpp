#include "qt/system_clock.h"

#include <gtest/gtest.h>

#include <chrono>

namespace mvs {
namespace {

TEST(SystemClock, TellsTheSystemsTimeAndASteadyTimeThatNeverGoesBack) {
    const SystemClock clock;
    const auto before = std::chrono::system_clock::now();
    const WallTime wall = clock.wallNow();
    const auto after = std::chrono::system_clock::now();
    EXPECT_LE(before, wall);
    EXPECT_LE(wall, after);

    const SteadyTime first = clock.steadyNow();
    const SteadyTime second = clock.steadyNow();
    EXPECT_LE(first, second);
    EXPECT_LE(first, std::chrono::steady_clock::now());
}

}  // namespace
}  // namespace mvs
