// Status frames: a unit reports one of its status codes. A status that the unit repeats within
// the status timeout is logged but not sent again.

#include <string>

#include "core/radio/frame_kinds.h"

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

void handleStatus(const Bytes& frame, const StatusLayout& layout, FrameContext& context) {
    const Settings& settings = context.settings();
    const UnitAddress unit = addressOf(frame, layout.fleet, layout.unit);
    const auto number = wholeInt16(leadingNumber(take(frame, layout.number)));
    if (!number) {
        context.frameError("status number out of range");
        return;
    }
    const int n = *number;
    std::string type = "s";
    std::string text;
    if (layout.hasTableText(n)) {
        const auto i = static_cast<std::size_t>(n);
        if (settings.statusHigh[i]) {
            type = "S";
        }
        text = trimBlanks(settings.statusText[i]);
    }
    if (text.empty()) {
        text = "Status=" + std::to_string(n);
    }
    const auto now = context.now();
    if (context.recentStatus().isRepeat(unit.fleet, unit.unitId, *number, now,
                                        settings.statusTimeout)) {
        context.log("<RX> Radio (" + unit.who() + ") - Repeat Status Message");
        context.heard(unit, n, text);
        return;
    }
    context.recentStatus().remember(unit.fleet, unit.unitId, *number, now, settings.statusTimeout);
    context.log("<RX> Radio (" + unit.who() + ") - Status (" + std::to_string(n) +
                ") Message = " + text);
    context.send(unit, type, std::to_string(n) + "," + text, false, n, text);
}

}  // namespace

void decodeStatusV1(const Bytes& frame, FrameContext& context) {
    handleStatus(frame, kStatusV1, context);
}

void decodeStatusV2(const Bytes& frame, FrameContext& context) {
    handleStatus(frame, kStatusV2, context);
}

}  // namespace mvs
