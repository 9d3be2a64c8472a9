#include "core/radio/unwritten_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mvs {
namespace {

/// A driver that takes at most `room` bytes per offer and records what it took.
struct FakeDriver {
    explicit FakeDriver(std::vector<std::size_t> rooms) : room(std::move(rooms)) {}

    std::vector<std::size_t> room;
    std::string taken;
    std::size_t offers = 0;

    std::size_t operator()(std::string_view bytes) {
        const std::size_t now = offers < room.size() ? room[offers] : 0;
        ++offers;
        const std::size_t took = std::min(now, bytes.size());
        taken.append(bytes.substr(0, took));
        return took;
    }
};

TEST(UnwrittenBytesTest, OffersTheRestUntilTheDriverTakesNoneAndKeepsTheOrder) {
    UnwrittenBytes queue;
    queue.add("abcdef");
    FakeDriver driver({2, 1, 0, 5});
    EXPECT_EQ(queue.writeTo(driver), 3U);
    EXPECT_EQ(driver.taken, "abc");
    EXPECT_EQ(driver.offers, 3U);  // the offer that took nothing ends the call

    queue.add("gh");
    FakeDriver later({100});
    EXPECT_EQ(queue.writeTo(later), 0U);
    EXPECT_EQ(later.taken, "defgh");
    EXPECT_TRUE(queue.empty());
}

TEST(UnwrittenBytesTest, AFailedLineDropsWhatWaitedAndPassesTheErrorOn) {
    UnwrittenBytes queue;
    queue.add("abcdef");
    std::size_t offers = 0;
    EXPECT_THROW(queue.writeTo([&](std::string_view) -> std::size_t {
        if (++offers == 2) {
            throw SerialError("Input/output error");
        }
        return 1;
    }),
                 SerialError);
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(queue.drop(), 0U);
}

TEST(UnwrittenBytesTest, DropSaysHowManyWaited) {
    UnwrittenBytes queue;
    queue.add("abcdef");
    FakeDriver driver({4});
    EXPECT_EQ(queue.writeTo(driver), 2U);
    EXPECT_EQ(queue.drop(), 2U);
    const std::size_t offers = driver.offers;
    EXPECT_EQ(queue.writeTo(driver), 0U);
    EXPECT_EQ(driver.offers, offers) << "nothing waits: the driver is not asked";
}

TEST(UnwrittenBytesTest, AQueueCountAbove16BitsIsReportedAsTheLargestAndNeverFails) {
    EXPECT_EQ(queueCount(0), 0);
    EXPECT_EQ(queueCount(2048), 2048);
    EXPECT_EQ(queueCount(32767), 32767);
    EXPECT_EQ(queueCount(32768), 32767);
    EXPECT_EQ(queueCount(std::size_t{1} << 40), 32767);
}

}  // namespace
}  // namespace mvs
