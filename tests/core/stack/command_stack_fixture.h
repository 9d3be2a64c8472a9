#pragma once
// A command stack wired to fakes, with helpers to bring slots into a given state.

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

#include "core/stack/command_stack.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_serial_port.h"
#include "fakes/fake_timer.h"
#include "fakes/recording_radio_host.h"

namespace mvs {

inline void PrintTo(SlotState state, std::ostream* out) {
    switch (state) {
        case SlotState::Free:
            *out << "free";
            return;
        case SlotState::Waiting:
            *out << "waiting";
            return;
        case SlotState::InFlight:
            *out << "in flight";
            return;
    }
    *out << "slot state " << static_cast<int>(state);
}

}  // namespace mvs

namespace mvs::test {

/// STX, text, ETX: a radio frame as a server sends it.
inline Bytes radioFrame(std::string_view text) {
    return '\x02' + Bytes(text) + '\x03';
}

/// SOH followed by text: the start of a server payload with a header.
inline Bytes withSoh(std::string_view text) {
    return '\x01' + Bytes(text);
}

/// A version-1 command for fleet 100, unit 1000.
inline const Bytes kUnitCommand = radioFrame("F1001000hello");

/// A version-2 response: the code, the packet id as two digits, two more characters. The last
/// two are digits on purpose, so that reading the id from the wrong place names another slot.
inline Bytes response(char code, int slot) {
    Bytes frame(1, code);
    frame += static_cast<char>('0' + slot / 10);
    frame += static_cast<char>('0' + slot % 10);
    return frame + "42";
}

class CommandStackFixture : public ::testing::Test {
protected:
    CommandStackFixture() { port.CommOpen("/dev/ttyS0", "9600,n,8,2"); }

    /// Queues a payload and returns its slot (-1, with a failure, when it was refused).
    int queue(const Bytes& payload = kUnitCommand, int connection = 0) {
        const auto slot = stack.queueCommand(connection, payload);
        EXPECT_TRUE(slot.has_value()) << "payload refused";
        return slot.value_or(-1);
    }

    [[nodiscard]] SlotState state(int slot) const {
        return slotState(stack.cmdStack().at(static_cast<std::size_t>(slot)));
    }

    /// Queues `count` commands into slots 0..count-1 and answers each transmission with "busy",
    /// which lets the next go: all of them end in flight and the transmitter idle. The log is
    /// cleared afterwards.
    void fillInFlight(int count) {
        for (int i = 0; i < count; ++i) {
            queue();
        }
        for (int i = 0; i < count; ++i) {
            stack.onRadioResponse(settings.version2 ? response('2', i) : Bytes("2"));
        }
        host.clear();
    }

    [[nodiscard]] int countIn(SlotState wanted) const {
        int n = 0;
        for (const auto& entry : stack.cmdStack()) {
            n += slotState(entry) == wanted ? 1 : 0;
        }
        return n;
    }

    Settings settings;  // version 2, debug off
    FakeClock clock;
    RecordingRadioHost host;
    FakeSerialPort port;
    FakeTimer timer3;
    CommandStack stack{settings, clock, host, host, port, timer3};
};

}  // namespace mvs::test
