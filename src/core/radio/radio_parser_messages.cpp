// Short and long text messages from a unit. A short message may be the unit's reply to a
// message from a dispatcher: it then begins with "«" and holds "REPLY:" and the number of the
// canned answer chosen, and goes to the e-mail server.

#include <string>

#include "core/radio/radio_parser.h"
#include "core/text/text.h"

namespace mvs {
namespace {

// "F" or "G", fleet, unit id, message text.
constexpr MessageLayout kMessageV1{.fleet = {2, 3}, .unit = {5, 4}, .textFrom = 9, .minLength = 0};
// "gF" or "gG", unit id, six characters not read, message text.
constexpr MessageLayout kMessageV2{.fleet = {}, .unit = {3, 6}, .textFrom = 15, .minLength = 14};

constexpr unsigned char kReplyLead = 0xAB;  // "«"
constexpr std::string_view kReplyMarker = "REPLY:";

}  // namespace

void RadioParser::onShortMessageV1(const Bytes& frame) {
    handleMessage(frame, kMessageV1, true);
}

void RadioParser::onLongMessageV1(const Bytes& frame) {
    handleMessage(frame, kMessageV1, false);
}

void RadioParser::onShortMessageV2(const Bytes& frame) {
    handleMessage(frame, kMessageV2, true);
}

void RadioParser::onLongMessageV2(const Bytes& frame) {
    handleMessage(frame, kMessageV2, false);
}

void RadioParser::handleMessage(const Bytes& frame, const MessageLayout& layout,
                                bool shortMessage) {
    if (frame.size() < layout.minLength) {
        frameError("frame too short for a message text");
        return;
    }
    const UnitAddress unit = addressOf(frame, layout.fleet, layout.unit);
    Bytes text = midFrom(frame, layout.textFrom);
    if (settings_.version2 && text.size() >= 2) {
        text.resize(text.size() - 2);  // the radio ends every message text with two characters
    }
    const bool reply = shortMessage && takeReplyMarker(text);
    log("<RX> Radio (" + unit.who() + ") - " + (shortMessage ? "Short" : "Long") +
        " Message = " + text);
    send(unit, shortMessage ? "m" : "M", text, reply);
}

bool RadioParser::takeReplyMarker(Bytes& text) const {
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
        const std::string& answer = settings_.statusText[static_cast<std::size_t>(n)];
        replaced += trimBlanks(answer).empty() ? std::to_string(n) : answer;
    } else {
        replaced += midFrom(text, numberAt);
    }
    text = std::move(replaced);
    return true;
}

}  // namespace mvs
