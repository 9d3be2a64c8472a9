// Server payloads into the command intake, mixed with the radio's responses, ticks of the
// response timer, clock steps, a port that closes and writes that fail. Each payload must land
// whole in the lowest free slot with the header read off, go to the radio at most once, and
// never leave the stack stalled.

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "core/stack/command_stack.h"
#include "fakes/fake_clock.h"
#include "fakes/fake_serial_port.h"
#include "fakes/fake_timer.h"
#include "fakes/recording_radio_host.h"
#include "fuzz_checks.h"

namespace mvs::fuzz {
namespace {

class IntakeScript {
public:
    explicit IntakeScript(FuzzedDataProvider& input) : input_(input) {
        port_.CommOpen("/dev/ttyS0", "9600,n,8,2");
    }

    void run() {
        while (input_.remaining_bytes() > 0) {
            const std::size_t writesBefore = port_.written.size();
            switch (input_.ConsumeIntegralInRange<int>(0, 10)) {
                case 5:
                    respond();
                    break;
                case 6:
                    if (timer3_.isEnabled()) {
                        stack_.Timer3_Timer();
                    }
                    break;
                case 7:
                    clock_.advance(
                        std::chrono::milliseconds{input_.ConsumeIntegralInRange<int>(0, 15000)});
                    break;
                case 8:
                    if (port_.CommIsOpen()) {
                        port_.CommClose();
                    } else {
                        port_.CommOpen("/dev/ttyS0", "9600,n,8,2");
                    }
                    break;
                case 9:
                    port_.failWrite = port_.failWrite.empty() ? "Write timed out" : "";
                    break;
                case 10:
                    settings_.version2 = input_.ConsumeBool();
                    settings_.debugMode = input_.ConsumeBool();
                    break;
                default:
                    queue();
                    break;
            }
            require(port_.written.size() <= writesBefore + 1, "two transmissions in one step");
            checkTransmission(writesBefore);
            checkStack(stack_, timer3_);
            host_.clear();
        }
    }

private:
    [[nodiscard]] bool expired(const StackEntry& entry) const {
        return std::llabs(wholeSecondsBetween(entry.queuedAt, clock_.steadyNow())) >
               kStackExpirySeconds;
    }

    /// The slot a new payload must take: the lowest free one, else the lowest given up.
    [[nodiscard]] std::optional<int> expectedSlot() const {
        const auto& slots = stack_.cmdStack();
        for (int pass = 0; pass < 2; ++pass) {
            for (int i = 0; i < kStackSlots; ++i) {
                const StackEntry& entry = slots[static_cast<std::size_t>(i)];
                if (!entry.pending || (pass == 1 && expired(entry))) {
                    return i;
                }
            }
        }
        return std::nullopt;
    }

    void queue() {
        const int connection = input_.ConsumeBool() ? 1 : 0;
        const Bytes payload = input_.ConsumeRandomLengthString(256);
        const ServerCommand split = splitServerPayload(payload);
        if (payload.empty() || payload.front() != '\x01') {
            require(split.command == payload && split.ackNumber == 0,
                    "a payload without header is taken whole");
        } else {
            require(payload.ends_with(split.command), "the header is cut from the front only");
        }

        const auto expected = expectedSlot();
        const auto slot = stack_.queueCommand(connection, payload);
        require(slot == expected, "the payload did not take the lowest free slot");
        if (!slot) {
            return;
        }
        const StackEntry& entry = stack_.cmdStack()[static_cast<std::size_t>(*slot)];
        const CommandAddress address = addressOf(split.command);
        require(entry.command == split.command && entry.ackNumber == split.ackNumber,
                "the entry holds the command and its number");
        require(entry.viaEmail == (connection == 1), "the entry remembers its connection");
        require(entry.fleet == address.fleet && entry.unitId == address.unitId &&
                    entry.ackToServer == address.ackToServer,
                "the entry holds the command's address");
        require(entry.queuedAt == clock_.steadyNow(), "the entry is stamped now");
    }

    void respond() {
        const std::array<StackEntry, kStackSlots> before = stack_.cmdStack();
        Bytes frame(1, static_cast<char>('0' + input_.ConsumeIntegralInRange<int>(0, 9)));
        frame += input_.ConsumeRandomLengthString(12);
        stack_.onRadioResponse(frame);
        require(host_.sent.size() <= 1, "one response reports at most one ACK");
        if (host_.sent.empty()) {
            return;
        }
        // The report names an entry that was in flight, addressed and due for a report.
        bool matched = false;
        for (const StackEntry& entry : before) {
            Bytes report = entry.fleet + "," + entry.unitId + ",ACK";
            if (entry.ackNumber > 0) {
                report += std::to_string(entry.ackNumber);
            }
            matched = matched || (slotState(entry) == SlotState::InFlight && entry.ackToServer &&
                                  host_.sent.front().message == report &&
                                  host_.sent.front().toEmail == entry.viaEmail);
        }
        require(matched, "an ACK report names no entry in flight");
        require(frame.front() == '0', "only an ACK is reported");
    }

    void checkTransmission(std::size_t writesBefore) {
        if (port_.written.size() == writesBefore) {
            return;
        }
        // A write that failed freed its slot; one that went through names the slot it came from.
        const int slot = stack_.lastSentSlot();
        if (slot < 0) {
            return;
        }
        const Bytes& command = stack_.cmdStack()[static_cast<std::size_t>(slot)].command;
        Bytes expected = command;
        if (settings_.version2) {
            expected = command.empty() ? Bytes{} : command.substr(0, command.size() - 1);
            expected += static_cast<char>('0' + slot / 10);
            expected += static_cast<char>('0' + slot % 10);
            expected += '\x03';
        }
        require(port_.written.back() == expected, "the transmitted frame is not its command's");
    }

    FuzzedDataProvider& input_;
    Settings settings_ = Settings::defaults();
    test::FakeClock clock_;
    test::RecordingRadioHost host_;
    test::FakeSerialPort port_;
    test::FakeTimer timer3_;
    CommandStack stack_{settings_, clock_, host_, host_, port_, timer3_};
};

}  // namespace
}  // namespace mvs::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    mvs::fuzz::IntakeScript(input).run();
    return 0;
}
