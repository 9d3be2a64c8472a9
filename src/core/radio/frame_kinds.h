#pragma once
// The radio's frames, one row per kind: how a frame is recognised (its first character, or the
// second of a version-2 frame), how it is counted, the shortest frame that holds its fields, and
// the function that decodes it. The parser's dispatch is a look-up in this table; a frame no row
// takes is counted and logged as unknown.
//
// A new frame kind: its row below, its decoder declared beside the others and written in its
// family file (radio_parser_<family>.cpp), its rows in the tests. A new counted kind also needs
// its value and label in radio_frame_kind.h; the build refuses one without a label.

#include <array>
#include <cstddef>
#include <string_view>

#include "core/ports.h"
#include "core/radio/frame_context.h"
#include "core/radio/radio_frame_kind.h"

namespace mvs {

using FrameDecoder = void (*)(const Bytes& frame, FrameContext& context);

// radio_parser_location.cpp
void decodeLocation(const Bytes& frame, FrameContext& context);
// radio_parser_status.cpp
void decodeStatusV1(const Bytes& frame, FrameContext& context);
void decodeStatusV2(const Bytes& frame, FrameContext& context);
// radio_parser_settings.cpp
void decodeSettingsV1(const Bytes& frame, FrameContext& context);
void decodeSettingsV2(const Bytes& frame, FrameContext& context);
// radio_parser_messages.cpp
void decodeShortMessageV1(const Bytes& frame, FrameContext& context);
void decodeLongMessageV1(const Bytes& frame, FrameContext& context);
void decodeShortMessageV2(const Bytes& frame, FrameContext& context);
void decodeLongMessageV2(const Bytes& frame, FrameContext& context);
// radio_parser_p25.cpp
void decodeP25Status(const Bytes& frame, FrameContext& context);
// radio_parser.cpp
void decodeResponse(const Bytes& frame, FrameContext& context);

/// The first character of every version-2 frame; its second character names its kind.
inline constexpr char kVersion2Lead = 'g';

struct FrameKind {
    char lead;          ///< the first character, or for a version-2 frame the second
    char leadLast = 0;  ///< the last of a range of leads starting at `lead`; 0 for `lead` alone
    bool version2 = false;
    RadioFrameKind counted;
    std::size_t minLength = 0;  ///< a shorter frame is dropped with the error line `tooShort`
    std::string_view tooShort = {};
    FrameDecoder decode;

    [[nodiscard]] constexpr bool takesLead(char c) const {
        return leadLast == 0 ? c == lead : c >= lead && c <= leadLast;
    }
};

inline constexpr auto kFrameKinds = std::to_array<FrameKind>({
    // location sentences
    {.lead = '$', .counted = RadioFrameKind::Location, .decode = decodeLocation},
    {.lead = 'E', .counted = RadioFrameKind::Status, .decode = decodeStatusV1},
    // settings report
    {.lead = 'R', .counted = RadioFrameKind::Settings, .decode = decodeSettingsV1},
    {.lead = 'F', .counted = RadioFrameKind::Message, .decode = decodeShortMessageV1},
    {.lead = 'G', .counted = RadioFrameKind::Message, .decode = decodeLongMessageV1},
    // P25 unit status (a frame too short for its fields is logged as it came, not an error)
    {.lead = 'f', .counted = RadioFrameKind::P25, .decode = decodeP25Status},
    // the radio's answer to a command from the stack
    {.lead = '0', .leadLast = '9', .counted = RadioFrameKind::Response, .decode = decodeResponse},
    {.lead = 'E', .version2 = true, .counted = RadioFrameKind::Status, .decode = decodeStatusV2},
    {.lead = 'F',
     .version2 = true,
     .counted = RadioFrameKind::Message,
     .minLength = 14,
     .tooShort = "frame too short for a message text",
     .decode = decodeShortMessageV2},
    {.lead = 'G',
     .version2 = true,
     .counted = RadioFrameKind::Message,
     .minLength = 14,
     .tooShort = "frame too short for a message text",
     .decode = decodeLongMessageV2},
    {.lead = 'R',
     .version2 = true,
     .counted = RadioFrameKind::Settings,
     .decode = decodeSettingsV2},
});

/// The row that takes a frame; nullptr for an unknown one.
constexpr const FrameKind* frameKindOf(std::string_view frame) {
    if (frame.empty()) {
        return nullptr;
    }
    const bool version2 = frame[0] == kVersion2Lead;
    if (version2 && frame.size() < 2) {
        return nullptr;
    }
    const char lead = version2 ? frame[1] : frame[0];
    for (const FrameKind& kind : kFrameKinds) {
        if (kind.version2 == version2 && kind.takesLead(lead)) {
            return &kind;
        }
    }
    return nullptr;
}

namespace detail {
// A row without its decoder is refused as a missing initializer; the decoder's address is not
// compared here, as GCC's sanitizers make that comparison no constant expression.
constexpr bool frameKindRowIsWhole(const FrameKind& kind) {
    return kind.counted != RadioFrameKind::Unknown && !labelOf(kind.counted).empty() &&
           (kind.minLength > 0) != kind.tooShort.empty() &&
           (kind.version2 || !kind.takesLead(kVersion2Lead));
}

/// No character leads frames of two rows.
constexpr bool frameKindLeadsAreDistinct() {
    for (int c = -128; c < 128; ++c) {
        for (const bool version2 : {false, true}) {
            int rows = 0;
            for (const FrameKind& kind : kFrameKinds) {
                rows += kind.version2 == version2 && kind.takesLead(static_cast<char>(c)) ? 1 : 0;
            }
            if (rows > 1) {
                return false;
            }
        }
    }
    return true;
}

constexpr bool frameKindRowsAreWhole() {
    for (const FrameKind& kind : kFrameKinds) {
        if (!frameKindRowIsWhole(kind)) {
            return false;
        }
    }
    return frameKindLeadsAreDistinct();
}
}  // namespace detail

// Every row decodes, is counted as a labelled kind, says why a short frame is dropped, and takes
// leads no other row takes.
static_assert(detail::frameKindRowsAreWhole(),
              "a frame kind row is incomplete or overlaps another");

}  // namespace mvs
