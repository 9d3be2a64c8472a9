// Radio bytes into the engine's serial poll, with commands on the stack so that responses meet
// real slots. The input is a small script: most steps hand a chunk of bytes to one poll; the
// others move the clock, end the response wait, queue another command, or unplug and replug
// the port.

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fakes/gateway_rig.h"
#include "fakes/recording_view.h"
#include "fuzz_checks.h"

namespace mvs::fuzz {
namespace {

/// Server commands that address units in each of the ways the stack knows, and one it does not.
constexpr auto kCommands = std::to_array<std::string_view>({
    "\x01"
    "1,7,\x02gFABC123hello\x03",
    "\x02"
    "F1001000hi\x03",
    "\x02Rx1002000data\x03",
    "\x01"
    "5,300,\x02gRxDEF456go\x03",
    "\x02gUABCDEFx\x03",
    "\x02Zfor nobody\x03",
});

Settings settingsFor(std::uint8_t flags) {
    Settings settings = Settings::defaults();
    settings.serverPassword = {"secret", "mail"};
    settings.separateEmail = true;
    settings.version2 = (flags & 1U) == 0;
    settings.debugMode = (flags & 2U) != 0;
    constexpr auto kTimeouts = std::to_array<std::int32_t>({60, 0, 1, -5});
    static_assert(kTimeouts.size() == 4, "two bits of the flags choose one");
    settings.statusTimeout = kTimeouts[(flags >> 2U) & 3U];
    if ((flags & 16U) != 0) {
        settings.statusText[10].clear();  // an empty text falls back to "Status=n"
        settings.statusText[224] = "   ";
    }
    return settings;
}

void queueCommand(test::GatewayRig& rig, FuzzedDataProvider& input) {
    const auto which = input.ConsumeIntegralInRange<std::size_t>(0, kCommands.size() - 1);
    rig.serverSends(input.ConsumeBool() ? 1 : 0, FormPacket(kCommands[which]));
}

/// The port is lost, or comes back through Init (which also restarts both links).
void unplugOrReplug(test::GatewayRig& rig) {
    if (rig.serial.lost.empty() && rig.serial.CommIsOpen()) {
        rig.serial.lost = "Input/output error";
        rig.gateway.Timer1_Timer();
        return;
    }
    rig.serial.lost.clear();
    rig.serial.incoming.clear();
    rig.gateway.Init();
    rig.logIn(0);
    rig.logIn(1);
}

void checkAll(test::GatewayRig& rig) {
    checkRadioSide(rig.gateway.radioParser(), rig.gateway.commandStack(), rig.timer3);
    checkServerOutput(rig.sockets[0]);
    checkServerOutput(rig.sockets[1]);
    for (const Bytes& written : rig.serial.written) {
        require(!written.empty(), "nothing empty is written to the radio");
    }
    rig.serial.written.clear();
}

}  // namespace
}  // namespace mvs::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mvs;
    using namespace mvs::fuzz;
    FuzzedDataProvider input(data, size);
    test::RecordingView view;
    test::GatewayRig rig(settingsFor(input.ConsumeIntegral<std::uint8_t>()), view);
    rig.start();
    rig.logIn(0);
    rig.logIn(1);

    // Five commands from both servers; each end of the wait sends the next, so slots 0 to 4 are
    // in flight and a response may name any of them.
    for (std::size_t i = 0; i < 5; ++i) {
        rig.serverSends(static_cast<int>(i % 2), FormPacket(kCommands[i]));
    }
    for (int i = 0; i < 4; ++i) {
        rig.gateway.Timer3_Timer();
    }
    checkAll(rig);

    while (input.remaining_bytes() > 0) {
        switch (input.ConsumeIntegralInRange<int>(0, 9)) {
            case 6:
                rig.clock.advance(
                    std::chrono::milliseconds{input.ConsumeIntegralInRange<int>(0, 12000)});
                break;
            case 7:
                if (rig.timer3.isEnabled()) {
                    rig.gateway.Timer3_Timer();
                }
                break;
            case 8:
                queueCommand(rig, input);
                break;
            case 9:
                unplugOrReplug(rig);
                break;
            default:
                rig.radioSends(input.ConsumeRandomLengthString(1024));
                break;
        }
        checkAll(rig);
    }
    return 0;
}
