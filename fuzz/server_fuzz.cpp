// Server bytes into the engine's data-arrival handler on both connections, logged in or still
// awaiting the log-in reply, mixed with the other events of a link's life: ticks of its timer,
// close and error events, new connections, clock steps, the radio's answers.
//
// Every chunk also goes through a stand-alone Deframer and through a plain model of the packet
// receiver written from the frame format alone; the two must agree frame by frame, and every
// good frame must frame back to the bytes it came from.

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/radio/radio_framer.h"
#include "fakes/gateway_rig.h"
#include "fakes/recording_view.h"
#include "fuzz_checks.h"

namespace mvs::fuzz {
namespace {

/// The packet receiver as the frame format describes it, one byte at a time, without limits.
class ModelDeframer {
public:
    struct Result {
        bool good = false;
        Bytes payload;
    };

    std::optional<Result> step(unsigned char b) {
        if (b == 0xC0) {
            std::optional<Result> ended;
            if (packet_.size() > 2) {
                ended = Result{crc_ == 0, packet_.substr(0, packet_.size() - 2)};
            }
            packet_.clear();
            crc_ = 0x1D0F;
            return ended;
        }
        if (b == 0xDB) {
            escape_ = true;
            return std::nullopt;
        }
        if (escape_) {
            b = b == 0xDC ? 0xC0 : b == 0xDD ? 0xDB : b;
            escape_ = false;
        }
        // The register of a 16-bit CRC, polynomial 0x1021, most significant bit first.
        unsigned crc = crc_ ^ (static_cast<unsigned>(b) << 8U);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x8000U) != 0 ? (crc << 1U) ^ 0x1021U : crc << 1U;
        }
        crc_ = static_cast<std::uint16_t>(crc & 0xFFFFU);
        packet_.push_back(static_cast<char>(b));
        return std::nullopt;
    }

    void reset() {
        packet_.clear();
        escape_ = false;
        crc_ = 0;
    }

    [[nodiscard]] std::size_t buffered() const { return packet_.size(); }

private:
    Bytes packet_;
    bool escape_ = false;
    std::uint16_t crc_ = 0;
};

/// A stand-alone Deframer and the model, fed the same stream of one connection.
class ReceiverPair {
public:
    void feed(std::string_view chunk) {
        for (const char c : chunk) {
            const auto byte = static_cast<unsigned char>(c);
            const std::size_t buffered = model_.buffered();
            const Deframer::Step step = deframer_.step(byte);
            const auto expected = model_.step(byte);
            if (expected && buffered > kMaxPayloadBytes + 2) {
                require(step == Deframer::Step::BadFrame, "an overlong frame is not refused");
                continue;
            }
            compare(step, expected);
        }
    }

    void reset() {
        deframer_.reset();
        model_.reset();
    }

private:
    void compare(Deframer::Step step, const std::optional<ModelDeframer::Result>& expected) {
        switch (step) {
            case Deframer::Step::None:
                require(!expected, "the deframer missed the end of a frame");
                break;
            case Deframer::Step::BadFrame:
                require(expected && !expected->good, "the deframer rejected a good frame");
                break;
            case Deframer::Step::Frame: {
                require(expected && expected->good, "the deframer accepted a bad frame");
                require(deframer_.frame() == expected->payload, "the payloads differ");
                // Whatever arrived intact frames back to a frame that yields it again.
                Deframer again;
                std::optional<Bytes> roundTrip;
                again.feed(
                    "\xC0" + FormPacket(deframer_.frame()),
                    [&](std::string_view payload) { roundTrip = Bytes(payload); },
                    [] { require(false, "a framed payload fails its check"); });
                require(roundTrip == expected->payload, "framing does not round-trip");
                break;
            }
        }
    }

    Deframer deframer_;
    ModelDeframer model_;
};

/// Link counter values that may be seen between events: the time-out values close at once.
bool isRestingTag(int tag) {
    return tag == tag::kIdle || tag == 1 || tag == 2 ||
           (tag >= tag::kLoggedIn && tag < tag::kLinkTimeout);
}

/// Server payloads worth more than random bytes: log-in replies, keep-alive, commands.
constexpr auto kPayloads = std::to_array<std::string_view>({
    "OK",
    "UPDATE",
    "INACTIVE",
    "CNTD",
    "BADPASS",
    "A",
    "\x01"
    "3,42,\x02gFABC123hi\x03",
    "\x02"
    "F1001000x\x03",
});

class ServerScript {
public:
    ServerScript(FuzzedDataProvider& input, test::GatewayRig& rig) : input_(input), rig_(rig) {}

    void run() {
        while (input_.remaining_bytes() > 0) {
            const int index = input_.ConsumeBool() ? 1 : 0;
            switch (input_.ConsumeIntegralInRange<int>(0, 11)) {
                case 6:
                    send(index, FormPacket(kPayloads[input_.ConsumeIntegralInRange<std::size_t>(
                                    0, kPayloads.size() - 1)]));
                    break;
                case 7:
                    rig_.gateway.Timer2_Timer(index);
                    break;
                case 8:
                    rig_.clock.advance(
                        std::chrono::milliseconds{input_.ConsumeIntegralInRange<int>(0, 40000)});
                    break;
                case 9:
                    socketEvent(index);
                    break;
                case 10:
                    if (rig_.timer3.isEnabled()) {
                        rig_.gateway.Timer3_Timer();
                    }
                    rig_.gateway.Timer5_Timer();
                    break;
                case 11:
                    radioAnswers();
                    break;
                default:
                    send(index, input_.ConsumeRandomLengthString(1024));
                    break;
            }
            check();
        }
    }

private:
    void send(int index, const Bytes& chunk) {
        receivers_.at(static_cast<std::size_t>(index)).feed(chunk);
        rig_.serverSends(index, chunk);
    }

    void socketEvent(int index) {
        test::FakeSocket& socket = rig_.socketAt(index);
        switch (input_.ConsumeIntegralInRange<int>(0, 4)) {
            case 0:
                rig_.gateway.onClose(index);
                break;
            case 1:
                rig_.gateway.onError(index, 10061, "Connection refused");
                break;
            case 2:
                rig_.gateway.onError(index, 10035, "Would block");
                break;
            case 3:
                // The attempt in progress connects: a new stream begins.
                if (socket.state() == kSocketConnecting) {
                    socket.setState(kSocketConnected);
                    rig_.gateway.onConnect(index);
                    receivers_.at(static_cast<std::size_t>(index)).reset();
                }
                break;
            default:
                if (socket.state() == kSocketConnected) {
                    socket.setState(kSocketPeerClosing);
                }
                break;
        }
    }

    /// The radio acknowledges or refuses the command in a slot of the script's choice.
    void radioAnswers() {
        const int slot = input_.ConsumeIntegralInRange<int>(0, 9);
        Bytes text(1, input_.ConsumeBool() ? '0' : '1');
        text += static_cast<char>('0' + slot / 10);
        text += static_cast<char>('0' + slot % 10);
        text += "00";
        rig_.radioSends(radioFrame(text));
    }

    void check() {
        for (int index = 0; index < kConnectionCount; ++index) {
            const ServerLink& link = rig_.gateway.link(index);
            require(isRestingTag(link.Tag()), "the link counter holds a value it never rests at");
            require(!link.isLoggedIn() || rig_.socketAt(index).state() == kSocketConnected,
                    "logged in without a connection");
            // Both connections are wanted: each keeps its timer running, or it never comes back.
            require(rig_.timer2At(index).isEnabled(), "a connection's timer stopped");
            checkServerOutput(rig_.socketAt(index));
        }
        checkRadioSide(rig_.gateway.radioParser(), rig_.gateway.commandStack(), rig_.timer3);
        rig_.serial.written.clear();
    }

    FuzzedDataProvider& input_;
    test::GatewayRig& rig_;
    std::array<ReceiverPair, kConnectionCount> receivers_;
};

}  // namespace
}  // namespace mvs::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mvs;
    FuzzedDataProvider input(data, size);
    const auto flags = input.ConsumeIntegral<std::uint8_t>();
    Settings settings = Settings::defaults();
    settings.serverPassword = {"secret", "mail"};
    settings.separateEmail = true;
    test::RecordingView view;
    test::GatewayRig rig(settings, view);
    if ((flags & 1U) != 0) {
        rig.serial.failOpen = "No such file or directory";  // keep-alives say "B"
    }
    rig.start();
    // Both connections logged in, or both connected and awaiting the log-in reply.
    for (int index = 0; index < kConnectionCount; ++index) {
        if ((flags & 2U) != 0) {
            rig.logIn(index);
        } else {
            rig.gateway.Timer2_Timer(index);
            rig.socketAt(index).setState(kSocketConnected);
            rig.gateway.onConnect(index);
        }
    }
    fuzz::ServerScript(input, rig).run();
    return 0;
}
