#include "core/radio/radio_parser.h"

#include <algorithm>
#include <array>
#include <exception>

namespace mvs {

RadioParser::RadioParser(const Settings& settings, const Clock& clock, RadioHost& host,
                         LogSink& log, RadioResponseHandler& responses, GatewayMetrics& metrics)
    : settings_(settings),
      clock_(clock),
      host_(host),
      log_(log),
      responses_(responses),
      metrics_(metrics) {}

void RadioParser::ProcessData(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (!rxInFrame_) {
            // Between frames everything up to the next STX is ignored, an ETX included.
            const auto stx = text.find(kStx, pos);
            if (stx == std::string_view::npos) {
                return;
            }
            rxFrame_.clear();
            rxInFrame_ = true;
            pos = stx + 1;
            continue;
        }
        const auto stop = text.find_first_of(std::string_view("\x02\x03", 2), pos);
        const auto end = stop == std::string_view::npos ? text.size() : stop;
        appendToFrame(text.substr(pos, end - pos));
        pos = end;
        if (!rxInFrame_ || stop == std::string_view::npos) {
            continue;  // a frame that grew too long is gone: look for the next STX from here
        }
        pos = stop + 1;
        if (text[stop] == kStx) {
            rxFrame_.clear();  // a new frame replaces the unfinished one
            continue;
        }
        rxInFrame_ = false;
        // Handled from a copy, so that nothing a handler calls out to can change it underfoot.
        const Bytes frame = rxFrame_;
        processFrame(frame);
    }
}

void RadioParser::forgetUnfinishedFrame() {
    if (rxInFrame_) {
        rxFrame_.clear();
        rxInFrame_ = false;
    }
}

void RadioParser::appendToFrame(std::string_view chars) {
    if (!rxInFrame_ || chars.empty()) {
        return;
    }
    if (rxFrame_.size() + chars.size() > kMaxFrameLength) {
        rxFrame_.clear();
        rxInFrame_ = false;
        frameError("frame of more than " + std::to_string(kMaxFrameLength) +
                   " characters without an end");
        return;
    }
    rxFrame_.append(chars);
}

void RadioParser::processFrame(const Bytes& frame) {
    if (settings_.debugMode) {
        log("<DEBUG> RX=" + frame);
    }
    try {
        dispatchFrame(frame);
    } catch (const std::exception& e) {
        frameError(e.what());
    }
}

void RadioParser::dispatchFrame(const Bytes& frame) {
    // The radio's frames by their first character.
    static constexpr std::array<FrameKind, 7> kFrameKinds{{
        {'$', &RadioParser::onLocation, RadioFrameKind::Location},       // location sentences
        {'E', &RadioParser::onStatusV1, RadioFrameKind::Status},         // status
        {'R', &RadioParser::onSettingsV1, RadioFrameKind::Settings},     // settings report
        {'F', &RadioParser::onShortMessageV1, RadioFrameKind::Message},  // short message
        {'G', &RadioParser::onLongMessageV1, RadioFrameKind::Message},   // long message
        {'g', &RadioParser::onVersion2Frame, RadioFrameKind::Unknown},   // version 2, by 2nd char
        {'f', &RadioParser::onP25Status, RadioFrameKind::P25},           // P25 unit status
    }};
    if (!frame.empty()) {
        const auto* kind = std::find_if(kFrameKinds.begin(), kFrameKinds.end(),
                                        [&](const FrameKind& k) { return k.first == frame[0]; });
        if (kind != kFrameKinds.end()) {
            if (kind->first != 'g') {
                counted(kind->counted);
            }
            (this->*kind->handle)(frame);
            return;
        }
        if (frame[0] >= '0' && frame[0] <= '9') {
            counted(RadioFrameKind::Response);
            responses_.onRadioResponse(frame);  // the answer to a command from the stack
            return;
        }
    }
    counted(RadioFrameKind::Unknown);
    log("<RX> Radio - Response=" + frame);
}

void RadioParser::onVersion2Frame(const Bytes& frame) {
    static constexpr std::array<FrameKind, 4> kVersion2Kinds{{
        {'E', &RadioParser::onStatusV2, RadioFrameKind::Status},
        {'F', &RadioParser::onShortMessageV2, RadioFrameKind::Message},
        {'G', &RadioParser::onLongMessageV2, RadioFrameKind::Message},
        {'R', &RadioParser::onSettingsV2, RadioFrameKind::Settings},
    }};
    if (frame.size() >= 2) {
        const auto* kind = std::find_if(kVersion2Kinds.begin(), kVersion2Kinds.end(),
                                        [&](const FrameKind& k) { return k.first == frame[1]; });
        if (kind != kVersion2Kinds.end()) {
            counted(kind->counted);
            (this->*kind->handle)(frame);
            return;
        }
    }
    counted(RadioFrameKind::Unknown);
    log("<RX> Radio - " + frame);
}

void RadioParser::frameError(const std::string& reason) {
    metrics_.frameError();
    log("<ERROR> ProcessData (" + reason + ")");
}

void RadioParser::log(const std::string& line) {
    log_.addText1(line);
}

void RadioParser::counted(RadioFrameKind kind) {
    frameKind_ = kind;
    metrics_.frameParsed(kind);
}

void RadioParser::send(const UnitAddress& unit, std::string_view type, std::string_view data,
                       bool toEmail, std::optional<int> status, std::string_view statusText) {
    metrics_.unitHeard({unit.who(), frameKind_, status, std::string(statusText)});
    Bytes message = unit.fleet;
    message += ',';
    message += unit.unitId;
    message += ',';
    message += type;
    message += ',';
    message += data;
    host_.InputString(message, toEmail);
}

}  // namespace mvs
