#include "win32/console.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>

#include "win32/loop_rig.h"

namespace mvs {
namespace {

using namespace std::chrono_literals;

TEST(ConsoleStopTest, AStopEventIsHeldUntilTheProgramHasClosedEverythingAndNoLonger) {
    test::LoopRig rig;
    auto stop = std::make_unique<ConsoleStop>(rig.loop);
    int stops = 0;
    stop->stopWith([&stops, &rig] {
        ++stops;
        rig.loop.quit(0);
    });
    // The system runs the handler on a thread of its own.
    auto handler = std::async(std::launch::async, [&stop] { stop->handleStopEvent(); });
    ASSERT_TRUE(rig.runFor()) << "the stop never reached the loop";
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(handler.wait_for(50ms), std::future_status::timeout)
        << "the handler let the system go on before the program had closed everything";

    stop->stopWith({});
    stop.reset();
    // Well within the grace: the handler is released by the end, not by its time running out.
    const auto deadline = std::chrono::milliseconds(ConsoleStop::kStopGraceMs / 2);
    EXPECT_EQ(handler.wait_for(deadline), std::future_status::ready);
}

TEST(ConsoleStopTest, ASecondEventStopsNothingMore) {
    test::LoopRig rig;
    ConsoleStop stop(rig.loop);
    int stops = 0;
    stop.stopWith([&stops] { ++stops; });
    stop.request();
    stop.request();
    rig.loop.post([&rig] { rig.loop.quit(0); });
    ASSERT_TRUE(rig.runFor());
    EXPECT_EQ(stops, 1) << "Ctrl+C pressed twice stops the gateway once";
}

TEST(ConsoleStopTest, AnEventAfterTheGatewayWentRunsNothing) {
    test::LoopRig rig;
    ConsoleStop stop(rig.loop);
    int stops = 0;
    stop.stopWith([&stops] { ++stops; });
    stop.stopWith({});
    stop.request();
    rig.loop.post([&rig] { rig.loop.quit(0); });
    ASSERT_TRUE(rig.runFor());
    EXPECT_EQ(stops, 0);
}

}  // namespace
}  // namespace mvs
