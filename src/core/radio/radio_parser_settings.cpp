// Settings reports: a unit's settings, passed on to the server as received.

#include "core/radio/frame_kinds.h"

namespace mvs {
namespace {

// "R" and one character (the type), fleet, unit id, settings data.
constexpr SettingsLayout kSettingsV1{
    .fleet = {3, 3}, .unit = {6, 4}, .type = {1, 2}, .dataFrom = 10};
// "g", "R" and one character (the type), unit id, settings data.
constexpr SettingsLayout kSettingsV2{.fleet = {}, .unit = {4, 6}, .type = {2, 2}, .dataFrom = 10};

void handleSettings(const Bytes& frame, const SettingsLayout& layout, FrameContext& context) {
    const UnitAddress unit = addressOf(frame, layout.fleet, layout.unit);
    // Named as "fleet,id" even without a fleet.
    context.log("<RX> Radio (" + unit.fleet + "," + unit.unitId + ") - Settings");
    context.send(unit, take(frame, layout.type), midFrom(frame, layout.dataFrom));
}

}  // namespace

void decodeSettingsV1(const Bytes& frame, FrameContext& context) {
    handleSettings(frame, kSettingsV1, context);
}

void decodeSettingsV2(const Bytes& frame, FrameContext& context) {
    handleSettings(frame, kSettingsV2, context);
}

}  // namespace mvs
