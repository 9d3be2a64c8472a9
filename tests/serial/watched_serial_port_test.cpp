#include "serial/watched_serial_port.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "serial/pty.h"

namespace mvs {
namespace {

using test::Pty;

/// The event loop's part played by the test: it records the watches and their arming, and
/// calls a watch's handler when the test says the line has room.
class RecordingWatcher final : public WritableWatcher {
public:
    struct Watch {
        int descriptor = -1;
        bool armed = false;
        bool alive = true;
        std::function<void()> onWritable;
    };

    std::unique_ptr<WritableWatch> watch(int descriptor,
                                         std::function<void()> onWritable) override {
        watches.push_back(
            std::make_shared<Watch>(Watch{descriptor, false, true, std::move(onWritable)}));
        return std::make_unique<Handle>(watches.back());
    }

    /// The loop finds the line writable: the armed watch is disarmed and its handler runs.
    void lineHasRoom() const {
        const auto& last = watches.back();
        ASSERT_TRUE(last->alive && last->armed);
        last->armed = false;
        last->onWritable();
    }

    std::vector<std::shared_ptr<Watch>> watches;

private:
    class Handle final : public WritableWatch {
    public:
        explicit Handle(std::shared_ptr<Watch> watch) : watch_(std::move(watch)) {}
        Handle(const Handle&) = delete;
        Handle& operator=(const Handle&) = delete;
        Handle(Handle&&) = delete;
        Handle& operator=(Handle&&) = delete;
        ~Handle() override { watch_->alive = false; }
        void arm() override { watch_->armed = true; }
        void disarm() override { watch_->armed = false; }

    private:
        std::shared_ptr<Watch> watch_;
    };
};

class WatchedSerialPortTest : public ::testing::Test {
protected:
    /// More than a pseudo-terminal takes before its far end reads.
    const Bytes big = Bytes(1 << 20, 'x');
    Pty pty;
    RecordingWatcher watcher;
    WatchedSerialPort port{watcher};
};

TEST_F(WatchedSerialPortTest, AWriteThatFitsNeedsNoWatch) {
    port.CommOpen(pty.name(), "9600");
    EXPECT_EQ(port.CommWrite("\x02"
                             "hello\x03"),
              0U);
    EXPECT_TRUE(watcher.watches.empty());
}

TEST_F(WatchedSerialPortTest, BytesLeftWaitingArmTheWatchAndItsCallWritesMore) {
    int calls = 0;
    port.setWritableHandler([&] {
        ++calls;
        EXPECT_GT(port.CommWriteMore(), 0U) << "nobody reads the far end yet";
    });
    port.CommOpen(pty.name(), "9600");
    ASSERT_GT(port.CommWrite(big), 0U);
    ASSERT_EQ(watcher.watches.size(), 1U);
    EXPECT_TRUE(watcher.watches[0]->armed);

    watcher.lineHasRoom();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(watcher.watches[0]->armed) << "bytes still wait, so the handler armed it again";
    EXPECT_EQ(watcher.watches.size(), 1U) << "one watch for the life of the open line";
}

TEST_F(WatchedSerialPortTest, GivingUpTheWaitingBytesDisarmsTheWatch) {
    port.CommOpen(pty.name(), "9600");
    ASSERT_GT(port.CommWrite(big), 0U);
    EXPECT_GT(port.CommDropUnwritten(), 0U);
    EXPECT_FALSE(watcher.watches[0]->armed);
}

TEST_F(WatchedSerialPortTest, ClosingInsideTheHandlerKeepsTheWatchUntilTheHandlerIsDone) {
    port.setWritableHandler([&] {
        port.CommClose();
        EXPECT_TRUE(watcher.watches[0]->alive) << "deleted from inside its own call";
    });
    port.CommOpen(pty.name(), "9600");
    ASSERT_GT(port.CommWrite(big), 0U);
    watcher.lineHasRoom();
    EXPECT_FALSE(watcher.watches[0]->armed);
    EXPECT_FALSE(port.CommIsOpen());

    // The reopened line gets a watch of its own once bytes wait again.
    port.CommOpen(pty.name(), "9600");
    ASSERT_GT(port.CommWrite(big), 0U);
    EXPECT_TRUE(watcher.watches.back()->armed);
}

TEST_F(WatchedSerialPortTest, ClosingOutsideTheHandlerEndsTheWatch) {
    port.CommOpen(pty.name(), "9600");
    ASSERT_GT(port.CommWrite(big), 0U);
    port.CommClose();
    EXPECT_FALSE(watcher.watches[0]->alive);
}

TEST_F(WatchedSerialPortTest, ThePortNumberMapsToTheTtySLine) {
    EXPECT_EQ(port.devicePathOf(1), "/dev/ttyS0");
    EXPECT_EQ(port.devicePathOf(12), "/dev/ttyS11");
}

}  // namespace
}  // namespace mvs
