#pragma once
// Properties that every fuzz target checks on the engine after each step. A violation stops the
// run with a message; libFuzzer then keeps the input that led to it.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/radio/radio_parser.h"
#include "core/radio/recent_status.h"
#include "core/server/packet.h"
#include "core/stack/command_stack.h"
#include "core/version.h"
#include "fakes/fake_socket.h"
#include "fakes/fake_timer.h"

namespace mvs::fuzz {

inline void require(bool holds, std::string_view what) {
    if (!holds) {
        std::fprintf(stderr, "property violated: %.*s\n", static_cast<int>(what.size()),
                     what.data());
        std::abort();
    }
}

/// The payload of one complete frame, which must be exactly what the framer makes of it.
inline Bytes payloadOfFrame(std::string_view frame) {
    Deframer deframer;
    Bytes payload;
    int frames = 0;
    deframer.feed(
        frame,
        [&](std::string_view p) {
            payload = Bytes(p);
            ++frames;
        },
        [] { require(false, "the engine sent a frame that fails its own check"); });
    require(frames == 1, "one send carries exactly one frame");
    require(FormPacket(payload) == frame, "a sent frame is the framer's frame of its payload");
    return payload;
}

/// Everything the engine sent on a socket is a well-formed frame of a payload it may send: a
/// log-in, a keep-alive or a source message. The record is emptied.
inline void checkServerOutput(test::FakeSocket& socket) {
    static constexpr std::string_view kSourcePrefix{"\0\0\0\0\0\0", 6};
    const Bytes login = "K" + std::to_string(kLoginVersionNumber) + ":";
    for (const Bytes& sent : socket.sent) {
        const Bytes payload = payloadOfFrame(sent);
        const bool known = payload == "A" || payload == "B" || payload.starts_with(login) ||
                           payload.starts_with(kSourcePrefix);
        require(known, "only log-ins, keep-alives and source messages go to a server");
    }
    socket.sent.clear();
}

/// No command is left on the stack with nothing coming to transmit it or to end the wait.
inline void checkStack(const CommandStack& stack, const test::FakeTimer& timer3) {
    require(!stack.awaitingResponse() || timer3.isEnabled(),
            "a response is awaited but no tick will end the wait");
    bool waiting = false;
    for (const StackEntry& entry : stack.cmdStack()) {
        waiting = waiting || slotState(entry) == SlotState::Waiting;
    }
    require(!waiting || timer3.isEnabled(), "a command waits and nothing will call for it");
    require(stack.lastSentSlot() >= -1 && stack.lastSentSlot() < kStackSlots,
            "the last sent slot is a slot or none");
}

/// Nothing that the radio or a server sends may make the engine hold more than its limits.
inline void checkRadioSide(const RadioParser& parser, const CommandStack& stack,
                           const test::FakeTimer& timer3) {
    require(parser.rxFrame().size() <= kMaxFrameLength, "the radio frame buffer is bounded");
    require(parser.recentStatus().size() <= kRecentStatusLimit + 1,
            "the recent status list is bounded");
    checkStack(stack, timer3);
}

}  // namespace mvs::fuzz
