// Location frames: one or more NMEA-style sentences, one per line, led by the radio's own tag
// that names the unit. The unit's position goes to the server as a "$GPRMC" (or, from a P25
// unit, "$GPGGA") sentence.

#include <array>
#include <initializer_list>
#include <string_view>

#include "core/radio/frame_kinds.h"
#include "core/radio/nmea.h"
#include "core/text/text.h"

namespace mvs {
namespace {

/// The n-th comma-separated field of a sentence, the tag counting as field 1; the fields up to
/// it are taken from `work`.
Bytes takeFields(Bytes& work, int n) {
    Bytes field;
    for (int i = 0; i < n; ++i) {
        field = getCSVField(work);
    }
    return field;
}

/// A "$PKLDS" or "$PKNDS" sentence carries the fields of an RMC sentence after its tag; the
/// server gets them as a "$GPRMC" sentence with its own checksum.
Bytes asGprmcSentence(const Bytes& frame, std::size_t tagAt) {
    constexpr std::size_t kTagLength = 6;
    return withNmeaChecksum("$GPRMC" + Bytes(sentenceEnd(midFrom(frame, tagAt + kTagLength))));
}

/// Sends the position sentence found in the frame, or beeps when there is none.
void sendPositionSentence(const Bytes& frame, const UnitAddress& unit,
                          std::initializer_list<std::string_view> sentenceTags,
                          FrameContext& context) {
    for (const auto tag : sentenceTags) {
        if (const auto at = instr(frame, tag); at != 0) {
            context.log("<RX> Radio (" + unit.who() + ") - GPS");
            context.send(unit, "GPS", sentenceEnd(std::string_view(frame).substr(at - 1)));
            return;
        }
    }
    context.beep();
    context.log("<RX> Radio (" + unit.who() + ") - No GPS Data");
}

void onPkldsSentence(const Bytes& frame, std::size_t tagAt, FrameContext& context) {
    // The fleet is field 13 when that is a 3-character number; otherwise (an RMC sentence with
    // a mode field) it is field 14. The unit id follows the fleet.
    Bytes work = midFrom(frame, tagAt);
    UnitAddress unit;
    unit.fleet = takeFields(work, 13);
    if (unit.fleet.size() != 3 || !isNumeric(unit.fleet)) {
        unit.fleet = getCSVField(work);
    }
    unit.unitId = getCSVField(work);
    context.log("<RX> Radio (" + unit.who() + ") - GPS");
    context.send(unit, "GPS", asGprmcSentence(frame, tagAt));
}

void onPklidSentence(const Bytes& frame, std::size_t tagAt, FrameContext& context) {
    // "$PKLID,xx,fff,uuuu": fleet at tag+10, unit id at tag+14.
    const UnitAddress unit{mid(frame, tagAt + 10, 3), mid(frame, tagAt + 14, 4), true};
    sendPositionSentence(frame, unit, {"$GPRMC"}, context);
}

void onPkndsSentence(const Bytes& frame, std::size_t tagAt, FrameContext& context) {
    // The unit id is field 13; there is no fleet.
    Bytes work = midFrom(frame, tagAt);
    const UnitAddress unit{{}, takeFields(work, 13), false};
    context.log("<RX> Radio (" + unit.who() + ") - GPS");
    context.send(unit, "GPS", asGprmcSentence(frame, tagAt));
}

void onPknidSentence(const Bytes& frame, std::size_t tagAt, FrameContext& context) {
    // "$PKNID,xx,uuuuuu": unit id at tag+10.
    const UnitAddress unit{{}, mid(frame, tagAt + 10, 6), false};
    sendPositionSentence(frame, unit, {"$GPRMC"}, context);
}

void onPp25Sentence(const Bytes& frame, std::size_t tagAt, FrameContext& context) {
    // "$PP25,id,...": the unit id is "P" and the sentence's second field.
    const Bytes rest = midFrom(frame, tagAt + 6);
    const UnitAddress unit{{}, "P" + rest.substr(0, rest.find(',')), false};
    sendPositionSentence(frame, unit, {"$GPRMC", "$GPGGA"}, context);
}

/// A location sentence: the frame, where its tag stands (from 1), and the context.
using SentenceDecoder = void (*)(const Bytes& frame, std::size_t tagAt, FrameContext& context);
struct LocationTag {
    std::string_view tag;
    SentenceDecoder handle;
};

}  // namespace

void decodeLocation(const Bytes& frame, FrameContext& context) {
    // Looked for in this order anywhere in the frame: the first tag found wins, whatever its
    // position.
    static constexpr auto kLocationTags = std::to_array<LocationTag>({
        {"$PKLDS", onPkldsSentence},  // fleet and unit id behind an RMC sentence
        {"$PKLID", onPklidSentence},  // fleet and unit id, then "$GPRMC"
        {"$PKNDS", onPkndsSentence},  // unit id behind an RMC sentence
        {"$PKNID", onPknidSentence},  // unit id, then "$GPRMC"
        {"$PP25", onPp25Sentence},    // P25 unit id, then "$GPRMC" or "$GPGGA"
    });
    for (const auto& tag : kLocationTags) {
        if (const auto tagAt = instr(frame, tag.tag); tagAt != 0) {
            tag.handle(frame, tagAt, context);
            return;
        }
    }
    context.beep();
    context.log("<RX> Radio - No GPS ID");
}

}  // namespace mvs
