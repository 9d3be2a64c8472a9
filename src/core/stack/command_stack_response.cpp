// The radio's response frames: which stack entry they answer, and what they do to it.

#include <string>

#include "core/stack/command_stack.h"
#include "core/text/text.h"

namespace mvs {

int CommandStack::responseSlot(const Bytes& frame) {
    int slot = -1;
    if (frame.size() >= 5) {
        // The packet id sits in the two characters before the last two.
        const Bytes id = mid(frame, frame.size() - 3, 2);
        if (isNumeric(id)) {
            slot = valueOf(id);
        }
    } else if (!settings_.version2) {
        // A version-1 radio answers with the code alone: it answers the last transmission.
        slot = lastSentSlot_;
    }
    if (slot < 0 || slot >= kStackSlots ||
        slotState(cmdStack_[static_cast<std::size_t>(slot)]) != SlotState::InFlight) {
        if (settings_.version2) {
            log_.addText1(
                "<RX> Radio - No packet ID (radio may be configured for version 1 protocol)");
        }
        return -1;
    }
    auto& entry = cmdStack_[static_cast<std::size_t>(slot)];
    if (isExpired(entry)) {
        // Too late to count: the entry is given up and the response names nothing.
        entry.pending = false;
        metrics_.commandResult(CommandResult::Expired);
        if (lastSentSlot_ == slot) {
            lastSentSlot_ = -1;
        }
        return -1;
    }
    return slot;
}

void CommandStack::handleAck(const Bytes& frame, int slot) {
    if (slot < 0) {
        log_.addText1("<RX> Radio - ACK with no ID");
        return;
    }
    if (frame.size() != 1 && frame.size() != 5) {
        // Not the ACK of a transmission; the entry stays until it expires.
        log_.addText1("<RX> Radio - Command Processed");
        return;
    }
    log_.addText1("<RX> Radio - ACK");
    metrics_.commandResult(CommandResult::Ack);
    auto& entry = cmdStack_[static_cast<std::size_t>(slot)];
    if (entry.ackToServer) {
        Bytes report = entry.fleet + "," + entry.unitId + ",ACK";
        if (entry.ackNumber > 0) {
            report += std::to_string(entry.ackNumber);
        }
        host_.InputString(report, entry.viaEmail);
    }
    entry.pending = false;
}

void CommandStack::handleNak(const Bytes& frame, int slot) {
    if (slot < 0) {
        log_.addText1("<RX> Radio - NAK with no ID");
        return;
    }
    if (frame.size() != 1 && frame.size() != 5) {
        log_.addText1("<RX> Radio - Command Failed");
        return;
    }
    cmdStack_[static_cast<std::size_t>(slot)].pending = false;
    metrics_.commandResult(CommandResult::Nak);
    log_.addText1("<RX> Radio - NAK");
}

void CommandStack::onRadioResponse(const Bytes& frame) {
    const int slot = responseSlot(frame);
    const char code = frame.empty() ? '\0' : frame.front();
    switch (code) {
        case '0':
            handleAck(frame, slot);
            break;
        case '1':
            handleNak(frame, slot);
            break;
        case '2':
            metrics_.commandResult(CommandResult::Busy);
            log_.addText1("<RX> Radio - Busy");
            break;
        case '3':
            log_.addText1("<RX> Radio - Bad Command");
            break;
        case '4':
            log_.addText1("<RX> Radio - Command Cancelled");
            break;
        case '5':
            log_.addText1("<RX> Radio - Receiver Stunned");
            break;
        default:
            log_.addText1("<RX> Radio - Response=" + frame);
            break;
    }
    // Any response ends the wait; the next entry goes at once, or, while a command is still
    // being written, once that one is out and its own wait is over.
    host_.setPanelText(Panel::Channel, code == '2' ? "RF Busy " : "RF Idle ");
    if (!writing()) {
        awaitingResponse_ = false;
        CheckStack();
    }
}

}  // namespace mvs
