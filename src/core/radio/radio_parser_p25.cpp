// P25 unit status: "f", "H", then fixed-width fields that the log spells out.

#include "core/radio/frame_kinds.h"
#include "core/text/text.h"

namespace mvs {
namespace {

constexpr std::size_t kP25StatusLength = 20;

// "fH", mode 3, call type 4-5, talk group 6-9, unit id 10-15, emergency 16, secure 17, NAC 18-20.
constexpr Field kMode{3, 1};
constexpr Field kCallType{4, 2};
constexpr Field kTalkGroup{6, 4};
constexpr Field kUnit{10, 6};
constexpr Field kEmergency{16, 1};
constexpr Field kSecure{17, 1};
constexpr Field kNac{18, 3};

std::string_view modeText(std::string_view mode) {
    if (mode == "0") {
        return "Conventional, ";
    }
    return mode == "1" ? "Trunked, " : "";
}

std::string_view callTypeText(std::string_view callType) {
    if (callType == "00") {
        return "Group Call, ";
    }
    return callType == "03" ? "Individual Call, " : "";
}

}  // namespace

void decodeP25Status(const Bytes& frame, FrameContext& context) {
    if (frame.size() < kP25StatusLength || frame[1] != 'H') {
        context.log("<RX> Radio - " + frame);
        return;
    }
    const UnitAddress unit{{}, "P" + take(frame, kUnit), false};
    const Bytes emergency = take(frame, kEmergency);
    std::string line = "<RX> Radio (" + unit.who() + ") - P25 Status: ";
    line += modeText(take(frame, kMode));
    line += callTypeText(take(frame, kCallType));
    line += "Talk Group=" + take(frame, kTalkGroup) + ", ";
    line += emergency == "1" ? "Emergency, " : "";
    line += take(frame, kSecure) == "1" ? "Secure, " : "Clear, ";
    line += "NAC=" + take(frame, kNac);
    context.log(line);
    context.send(unit, "e", emergency);
}

}  // namespace mvs
