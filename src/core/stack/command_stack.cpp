#include "core/stack/command_stack.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>

namespace mvs {

SlotState slotState(const StackEntry& entry) {
    if (!entry.pending) {
        return SlotState::Free;
    }
    return entry.sent ? SlotState::InFlight : SlotState::Waiting;
}

CommandStack::CommandStack(const Settings& settings, const Clock& clock, RadioHost& host,
                           LogSink& log, SerialPort& port, Timer& timer3, GatewayMetrics& metrics)
    : settings_(settings),
      clock_(clock),
      host_(host),
      log_(log),
      port_(port),
      timer3_(timer3),
      metrics_(metrics) {}

bool CommandStack::isExpired(const StackEntry& entry) const {
    // Whole seconds without sign: a steady clock does not step back, but a stamp from before a
    // suspend must not live for ever either.
    const auto age = wholeSecondsBetween(entry.queuedAt, clock_.steadyNow());
    return std::llabs(age) > kStackExpirySeconds;
}

void CommandStack::expireOldEntries() {
    for (int i = 0; i < kStackSlots; ++i) {
        auto& entry = cmdStack_[static_cast<std::size_t>(i)];
        if (entry.pending && isExpired(entry)) {
            entry.pending = false;
            metrics_.commandResult(CommandResult::Expired);
            if (lastSentSlot_ == i) {
                lastSentSlot_ = -1;
            }
        }
    }
}

std::optional<int> CommandStack::lowestSlot(SlotState state) const {
    for (int i = 0; i < kStackSlots; ++i) {
        if (slotState(cmdStack_[static_cast<std::size_t>(i)]) == state) {
            return i;
        }
    }
    return std::nullopt;
}

Bytes CommandStack::transmittedFrame(const Bytes& command, int slot) const {
    if (!settings_.version2) {
        return command;
    }
    // Version 2: the slot goes before the closing ETX as a two-digit packet id.
    Bytes frame = command.empty() ? Bytes{} : command.substr(0, command.size() - 1);
    frame += static_cast<char>('0' + slot / 10);
    frame += static_cast<char>('0' + slot % 10);
    frame += '\x03';
    return frame;
}

void CommandStack::restartTimer3(int milliseconds) {
    ++timer3Countdowns_;
    timer3_.setEnabled(false);
    timer3_.setInterval(milliseconds);
    timer3_.setEnabled(true);
}

void CommandStack::armExpiryTimer() {
    // An entry that the radio never answers would otherwise keep its slot until the next
    // command or response happened to run CheckStack, which may be hours away.
    if (timer3_.isEnabled()) {
        return;  // a tick is on its way already, and it will call CheckStack
    }
    std::optional<SteadyTime> due;
    for (const StackEntry& entry : cmdStack_) {
        if (entry.pending) {
            // Expired once more than 10 second boundaries lie between queuedAt and now.
            const SteadyTime at = std::chrono::floor<std::chrono::seconds>(entry.queuedAt) +
                                  std::chrono::seconds{kStackExpirySeconds + 1};
            due = due ? std::min(*due, at) : at;
        }
    }
    if (!due) {
        return;
    }
    constexpr std::int64_t kLongestWaitMs = (kStackExpirySeconds + 1) * 1000;
    const auto wait =
        std::chrono::ceil<std::chrono::milliseconds>(*due - clock_.steadyNow()).count();
    ++timer3Countdowns_;
    timer3_.setInterval(static_cast<int>(std::clamp<std::int64_t>(wait, 1, kLongestWaitMs)));
    timer3_.setEnabled(true);
}

void CommandStack::CheckStack() {
    if (awaitingResponse_ || writing_) {
        return;
    }
    expireOldEntries();
    const auto slot = lowestSlot(SlotState::Waiting);
    if (!slot) {
        armExpiryTimer();
        return;
    }
    auto& entry = cmdStack_[static_cast<std::size_t>(*slot)];
    const Bytes frame = transmittedFrame(entry.command, *slot);

    if (!port_.CommIsOpen()) {
        log_.addText1("<WARNING> Cannot send - COM port closed");
        entry.pending = false;
        metrics_.commandResult(CommandResult::Refused);
        // One entry is dropped per call; the timer brings the next call for the others, so
        // none is left waiting should the port come back before another command arrives.
        if (lowestSlot(SlotState::Waiting)) {
            restartTimer3();
        }
        armExpiryTimer();
        return;
    }

    entry.sent = true;
    lastSentSlot_ = static_cast<std::int16_t>(*slot);
    awaitingResponse_ = true;
    std::size_t unwritten = 0;
    try {
        unwritten = port_.CommWrite(frame);
    } catch (const SerialError& error) {
        // The radio got at most part of the frame. It is not sent again (a command goes to the
        // radio once), and it is freed so that no response can be credited to it.
        writing_ = Write{*slot, frame, 0};
        writeCut(error.what());
        return;
    }
    if (unwritten > 0) {
        // The line is slow or full: the rest follows as it drains, within the bound.
        writing_ = Write{*slot, frame, unwritten};
        restartTimer3(kWriteBoundMs);
        return;
    }
    restartTimer3();
    logTransmitted(frame);
}

void CommandStack::logTransmitted(const Bytes& frame) {
    log_.addText1("<TX> Radio (" + std::to_string(frame.size()) + " bytes)");
    if (settings_.debugMode) {
        log_.addText1("<DEBUG> TX=" + frame);
    }
}

void CommandStack::onPortWritable() {
    if (!writing_) {
        return;
    }
    try {
        writing_->unwritten = port_.CommWriteMore();
    } catch (const SerialError& error) {
        port_.CommDropUnwritten();
        writeCut(error.what());
        return;
    }
    if (writing_->unwritten == 0) {
        writeDone();
    }
}

void CommandStack::writeDone() {
    const Bytes frame = std::move(writing_->frame);
    writing_.reset();
    // The radio cannot answer before it has the whole command: its second starts now.
    awaitingResponse_ = true;
    restartTimer3();
    logTransmitted(frame);
}

void CommandStack::writeCut(const std::string& reason) {
    const int slot = writing_->slot;
    writing_.reset();
    auto& entry = cmdStack_[static_cast<std::size_t>(slot)];
    if (slotState(entry) == SlotState::InFlight) {
        entry.pending = false;
    }
    if (lastSentSlot_ == slot) {
        lastSentSlot_ = -1;
    }
    awaitingResponse_ = true;
    restartTimer3();
    metrics_.commandResult(CommandResult::WriteFailed);
    log_.addText1("<ERROR> CheckStack (" + reason + ")");
}

void CommandStack::writeBoundReached() {
    // The line may have drained since its last word: bytes that went meanwhile count.
    onPortWritable();
    if (!writing_) {
        return;
    }
    const std::size_t size = writing_->frame.size();
    const std::size_t dropped = port_.CommDropUnwritten();
    writeCut("Write timed out after " + std::to_string(kWriteBoundMs / 1000) +
             " s: " + std::to_string(size - std::min(dropped, size)) + " of " +
             std::to_string(size) + " bytes written");
}

void CommandStack::portClosing() {
    if (!writing_) {
        return;
    }
    const std::size_t size = writing_->frame.size();
    const std::size_t unwritten = std::min(writing_->unwritten, size);
    writeCut("Port closed: " + std::to_string(size - unwritten) + " of " + std::to_string(size) +
             " bytes written");
}

void CommandStack::Timer3_Timer() {
    timer3_.setEnabled(false);
    if (writing_) {
        writeBoundReached();
        return;
    }
    awaitingResponse_ = false;
    // Without a port the channel panel keeps its "No COM " text.
    if (port_.CommIsOpen()) {
        host_.setPanelText(Panel::Channel, "RF Idle ");
    }
    CheckStack();
}

}  // namespace mvs
