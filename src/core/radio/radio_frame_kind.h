#pragma once
// The kinds a radio frame is counted as, and the label each carries in the metrics, the status
// page and its JSON. Every frame is exactly one kind.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace mvs {

enum class RadioFrameKind : std::uint8_t {
    Location,
    Status,
    Message,
    Settings,
    P25,
    Response,  ///< the radio's answer to a command from the stack
    Unknown,   ///< a frame no row of the frame table takes
};

/// The label of a kind. The switch names every kind and warnings are errors, so a kind without
/// a label does not compile; the empty answer is only for numbers that are no kind at all.
constexpr std::string_view labelOf(RadioFrameKind kind) {
    switch (kind) {
        case RadioFrameKind::Location:
            return "location";
        case RadioFrameKind::Status:
            return "status";
        case RadioFrameKind::Message:
            return "message";
        case RadioFrameKind::Settings:
            return "settings";
        case RadioFrameKind::P25:
            return "p25";
        case RadioFrameKind::Response:
            return "response";
        case RadioFrameKind::Unknown:
            return "unknown";
    }
    return {};
}

/// How many kinds there are: the labelled ones, counted up from the first.
inline constexpr int kRadioFrameKindCount = [] {
    int count = 0;
    while (!labelOf(static_cast<RadioFrameKind>(count)).empty()) {
        ++count;
    }
    return count;
}();

namespace detail {
constexpr bool frameKindLabelsAreDistinct() {
    for (int a = 0; a < kRadioFrameKindCount; ++a) {
        for (int b = a + 1; b < kRadioFrameKindCount; ++b) {
            if (labelOf(static_cast<RadioFrameKind>(a)) ==
                labelOf(static_cast<RadioFrameKind>(b))) {
                return false;
            }
        }
    }
    return true;
}
}  // namespace detail

static_assert(detail::frameKindLabelsAreDistinct(), "two frame kinds share a metric label");

}  // namespace mvs
