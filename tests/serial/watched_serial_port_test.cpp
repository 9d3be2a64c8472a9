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
/// calls a watch's handler when the test says the line is ready.
class RecordingWatcher final : public DescriptorWatcher {
public:
    struct Watch {
        int descriptor = -1;
        Readiness readiness = Readiness::Writable;
        bool armed = false;
        bool alive = true;
        std::function<void()> onReady;
    };

    std::unique_ptr<DescriptorWatch> watch(int descriptor, Readiness readiness,
                                           std::function<void()> onReady) override {
        watches.push_back(
            std::make_shared<Watch>(Watch{descriptor, readiness, false, true, std::move(onReady)}));
        return std::make_unique<Handle>(watches.back());
    }

    /// The newest watch for `readiness`, or null.
    [[nodiscard]] std::shared_ptr<Watch> last(Readiness readiness) const {
        for (auto each = watches.rbegin(); each != watches.rend(); ++each) {
            if ((*each)->readiness == readiness) {
                return *each;
            }
        }
        return nullptr;
    }

    /// The loop finds the line ready: the armed watch's handler runs.
    void lineIs(Readiness readiness) const {
        const auto watch = last(readiness);
        ASSERT_NE(watch, nullptr);
        ASSERT_TRUE(watch->alive);
        ASSERT_TRUE(watch->armed);
        watch->onReady();
    }
    void lineHasRoom() const { lineIs(Readiness::Writable); }

    std::vector<std::shared_ptr<Watch>> watches;

private:
    class Handle final : public DescriptorWatch {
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

TEST_F(WatchedSerialPortTest, BytesFromTheRadioCallTheHandlerThatReadsThemAndWatchesAgain) {
    Bytes read;
    port.setReadableHandler([&] { read += port.CommRead(); });
    port.CommOpen(pty.name(), "9600");
    const auto watch = watcher.last(Readiness::Readable);
    ASSERT_NE(watch, nullptr);
    EXPECT_GE(watch->descriptor, 0);
    EXPECT_TRUE(watch->armed) << "an open line is watched for bytes from the start";

    for (const char* frame : {"\x02one\x03", "\x02two\x03"}) {
        pty.send(frame);
        ASSERT_TRUE(test::pollUntil([&] { return pty.slaveInCount() > 0; }));
        watcher.lineIs(Readiness::Readable);
        EXPECT_TRUE(watch->armed) << "read to the end, so watched again";
    }
    EXPECT_EQ(read, "\x02one\x03\x02two\x03");
}

TEST_F(WatchedSerialPortTest, AHandlerThatLeavesTheBytesIsNotCalledAgainUntilSomebodyReads) {
    // The engine is still inside an earlier read (a dialog's loop runs within it) and skips
    // this one: a watch armed again at once would fire on every turn of the loop.
    port.setReadableHandler([] {});
    port.CommOpen(pty.name(), "9600");
    pty.send("\x02late\x03");
    ASSERT_TRUE(test::pollUntil([&] { return pty.slaveInCount() > 0; }));
    watcher.lineIs(Readiness::Readable);
    const auto watch = watcher.last(Readiness::Readable);
    ASSERT_NE(watch, nullptr);
    EXPECT_FALSE(watch->armed);

    EXPECT_GT(port.CommInCount(), 0);
    EXPECT_FALSE(watch->armed) << "bytes still wait: nothing new to hear of";
    EXPECT_EQ(port.CommRead(), "\x02late\x03");
    EXPECT_TRUE(watch->armed);
    EXPECT_EQ(port.CommInCount(), 0);
    EXPECT_TRUE(watch->armed);
}

TEST_F(WatchedSerialPortTest,
       ALineLostInsideTheReadableHandlerLeavesItsWatchDisarmedTillTheNextOpen) {
    bool failed = false;
    std::shared_ptr<RecordingWatcher::Watch> watch;
    port.setReadableHandler([&] {
        try {
            static_cast<void>(port.CommInCount());
        } catch (const SerialError&) {
            failed = true;
            port.CommClose();
            EXPECT_TRUE(watch->alive) << "deleted inside its own call";
        }
    });
    port.CommOpen(pty.name(), "9600");
    watch = watcher.last(Readiness::Readable);
    ASSERT_NE(watch, nullptr);
    pty.closeMaster();
    watcher.lineIs(Readiness::Readable);
    EXPECT_TRUE(failed);
    EXPECT_FALSE(watch->armed);

    test::Pty replugged;
    port.CommOpen(replugged.name(), "9600");
    EXPECT_FALSE(watch->alive);
    const auto fresh = watcher.last(Readiness::Readable);
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(fresh->armed);
}

TEST_F(WatchedSerialPortTest, WithoutAReadableHandlerTheLineIsNotWatchedForBytes) {
    port.CommOpen(pty.name(), "9600");
    pty.send("\x02x\x03");
    EXPECT_TRUE(test::pollUntil([&] { return port.CommInCount() > 0; }));
    EXPECT_EQ(port.CommRead(), "\x02x\x03");
    EXPECT_EQ(watcher.last(Readiness::Readable), nullptr);
}

TEST_F(WatchedSerialPortTest, ThePortNumberMapsToTheTtySLine) {
    EXPECT_EQ(port.devicePathOf(1), "/dev/ttyS0");
    EXPECT_EQ(port.devicePathOf(12), "/dev/ttyS11");
}

}  // namespace
}  // namespace mvs
