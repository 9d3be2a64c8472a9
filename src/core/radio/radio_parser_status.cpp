// Status frames: a unit reports one of its status codes. A status that the unit repeats within
// the status timeout is logged but not sent again.

#include <string>

#include "core/radio/radio_parser.h"

namespace mvs {
namespace {

/// Version-1 status numbers with a table text; 0 to 9 are not looked up.
constexpr bool isVersion1TableNumber(int n) {
    return n >= 10 && n <= 99;
}

// "E", fleet, unit id, status number.
constexpr StatusLayout kStatusV1{
    .fleet = {2, 3}, .unit = {5, 4}, .number = {9, 2}, .hasTableText = isVersion1TableNumber};
// "gE", unit id, six characters not read, status number.
constexpr StatusLayout kStatusV2{
    .fleet = {}, .unit = {3, 6}, .number = {15, 3}, .hasTableText = isStatusTableNumber};

}  // namespace

void RadioParser::onStatusV1(const Bytes& frame) {
    handleStatus(frame, kStatusV1);
}

void RadioParser::onStatusV2(const Bytes& frame) {
    handleStatus(frame, kStatusV2);
}

void RadioParser::handleStatus(const Bytes& frame, const StatusLayout& layout) {
    const UnitAddress unit = addressOf(frame, layout.fleet, layout.unit);
    const auto number = wholeInt16(leadingNumber(take(frame, layout.number)));
    if (!number) {
        frameError("status number out of range");
        return;
    }
    const int n = *number;
    std::string type = "s";
    std::string text;
    if (layout.hasTableText(n)) {
        const auto i = static_cast<std::size_t>(n);
        if (settings_.statusHigh[i]) {
            type = "S";
        }
        text = trimBlanks(settings_.statusText[i]);
    }
    if (text.empty()) {
        text = "Status=" + std::to_string(n);
    }
    const auto now = clock_.steadyNow();
    if (recentStatus_.isRepeat(unit.fleet, unit.unitId, *number, now, settings_.statusTimeout)) {
        log("<RX> Radio (" + unit.who() + ") - Repeat Status Message");
        metrics_.unitHeard({unit.who(), RadioFrameKind::Status, n, text});
        return;
    }
    recentStatus_.remember(unit.fleet, unit.unitId, *number, now, settings_.statusTimeout);
    log("<RX> Radio (" + unit.who() + ") - Status (" + std::to_string(n) + ") Message = " + text);
    send(unit, type, std::to_string(n) + "," + text, false, n, text);
}

}  // namespace mvs
