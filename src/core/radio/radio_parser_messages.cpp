// Short and long text messages from a unit. A short message may be the unit's reply to a
// message from a dispatcher: it then begins with "«" and holds "REPLY:" and the number of the
// canned answer chosen, and goes to the e-mail server.

#include <string>

#include "core/radio/frame_kinds.h"
#include "core/text/text.h"

namespace mvs {
namespace {

// "F" or "G", fleet, unit id, message text.
constexpr MessageLayout kMessageV1{.fleet = {2, 3}, .unit = {5, 4}, .textFrom = 9};
// "gF" or "gG", unit id, six characters not read, message text.
constexpr MessageLayout kMessageV2{.fleet = {}, .unit = {3, 6}, .textFrom = 15};

constexpr unsigned char kReplyLead = 0xAB;  // "«"
constexpr std::string_view kReplyMarker = "REPLY:";

bool takeReplyMarker(Bytes& text, const Settings& settings) {
    if (text.empty() || byteAt(text, 0) != kReplyLead) {
        return false;
    }
    const auto at = instrNoCase(text, kReplyMarker);
    if (at == 0) {
        return false;
    }
    // The marker and the answer's number give way to the answer's text; a number without an
    // answer loses only the marker.
    const std::size_t numberAt = at + kReplyMarker.size();
    const int n = valueOf(midFrom(text, numberAt));
    Bytes replaced = left(text, at - 1);
    if (isStatusTableNumber(n)) {
        const std::string& answer = settings.statusText[static_cast<std::size_t>(n)];
        replaced += trimBlanks(answer).empty() ? std::to_string(n) : answer;
    } else {
        replaced += midFrom(text, numberAt);
    }
    text = std::move(replaced);
    return true;
}

void handleMessage(const Bytes& frame, const MessageLayout& layout, bool shortMessage,
                   FrameContext& context) {
    const UnitAddress unit = addressOf(frame, layout.fleet, layout.unit);
    Bytes text = midFrom(frame, layout.textFrom);
    if (context.settings().version2 && text.size() >= 2) {
        text.resize(text.size() - 2);  // the radio ends every message text with two characters
    }
    const bool reply = shortMessage && takeReplyMarker(text, context.settings());
    context.log("<RX> Radio (" + unit.who() + ") - " + (shortMessage ? "Short" : "Long") +
                " Message = " + text);
    context.send(unit, shortMessage ? "m" : "M", text, reply);
}

}  // namespace

void decodeShortMessageV1(const Bytes& frame, FrameContext& context) {
    handleMessage(frame, kMessageV1, true, context);
}

void decodeLongMessageV1(const Bytes& frame, FrameContext& context) {
    handleMessage(frame, kMessageV1, false, context);
}

void decodeShortMessageV2(const Bytes& frame, FrameContext& context) {
    handleMessage(frame, kMessageV2, true, context);
}

void decodeLongMessageV2(const Bytes& frame, FrameContext& context) {
    handleMessage(frame, kMessageV2, false, context);
}

}  // namespace mvs
