// Commands from the servers onto the stack: the optional header, the addressed unit, the slot.

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "core/stack/command_stack.h"
#include "core/text/text.h"

namespace mvs {
namespace {

/// One row of the code table: the codes at position 2 and where the address fields lie.
struct AddressRule {
    std::array<std::string_view, 3> codes;  ///< all of one length; "" marks an unused place
    std::size_t fleetFrom;                  ///< 1-based; the fleet is empty when its count is 0
    std::size_t fleetCount;
    std::size_t unitFrom;
    std::size_t unitCount;
};

// Tried in this order, so a version-2 code beginning with "g" is never read as a version-1 one.
// "R" and "<" carry one character more before the address than "F", "G" and "U".
constexpr auto kAddressRules = std::to_array<AddressRule>({
    {{"gF", "gG", "gU"}, 0, 0, 4, 6},
    {{"gR", "g<", ""}, 0, 0, 5, 6},
    {{"F", "G", "U"}, 3, 3, 6, 4},
    {{"R", "<", ""}, 4, 3, 7, 4},
});

bool matches(const AddressRule& rule, const Bytes& command) {
    const Bytes code = mid(command, 2, rule.codes[0].size());
    return std::ranges::any_of(rule.codes, [&code](std::string_view candidate) {
        return !candidate.empty() && code == candidate;
    });
}

}  // namespace

ServerCommand splitServerPayload(const Bytes& payload) {
    ServerCommand out{payload, 0};
    if (payload.empty() || payload.front() != '\x01') {
        return out;
    }
    const std::size_t firstComma = instr(payload, ",");
    if (firstComma == 0) {
        return out;  // no header after all: the payload stays whole, SOH included
    }
    Bytes rest = midFrom(payload, firstComma + 1);
    const std::size_t secondComma = instr(rest, ",");
    if (secondComma == 0) {
        out.command = rest;
        return out;
    }
    // A number beyond 16 signed bits cannot be reported back faithfully; it reads as 0, which
    // the ACK report carries as "no number".
    out.ackNumber = wholeInt16(leadingNumber(left(rest, secondComma - 1))).value_or(0);
    out.command = midFrom(rest, secondComma + 1);
    return out;
}

CommandAddress addressOf(const Bytes& command) {
    for (const auto& rule : kAddressRules) {
        if (matches(rule, command)) {
            return {rule.fleetCount == 0 ? Bytes{} : mid(command, rule.fleetFrom, rule.fleetCount),
                    mid(command, rule.unitFrom, rule.unitCount), true};
        }
    }
    return {};
}

std::optional<int> CommandStack::queueCommand(int connection, const Bytes& payload) {
    metrics_.commandReceived();
    auto slot = lowestSlot(SlotState::Free);
    if (!slot) {
        // Entries past their 10 s are dead weight; without this a stack filled with unanswered
        // commands would refuse every later one, since nothing else would run CheckStack.
        expireOldEntries();
        slot = lowestSlot(SlotState::Free);
    }
    if (!slot) {
        log_.addText1("<BUFFER> Too many packets in memory");
        metrics_.commandResult(CommandResult::Refused);
        return std::nullopt;
    }
    auto& entry = cmdStack_[static_cast<std::size_t>(*slot)];
    auto [command, ackNumber] = splitServerPayload(payload);
    entry.ackNumber = ackNumber;
    entry.command = std::move(command);
    entry.queuedAt = clock_.steadyNow();
    entry.pending = true;
    entry.sent = false;
    const bool fromEmail = connection == 1;
    log_.addText1(std::string("<BUFFER> Packet from ") + (fromEmail ? "Email " : "") + "Zantor");
    entry.viaEmail = fromEmail;
    auto address = addressOf(entry.command);
    entry.fleet = std::move(address.fleet);
    entry.unitId = std::move(address.unitId);
    entry.ackToServer = address.ackToServer;
    CheckStack();
    return slot;
}

}  // namespace mvs
