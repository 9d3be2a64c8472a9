#include "core/radio/radio_parser.h"

#include <exception>
#include <string>

#include "core/radio/frame_kinds.h"

namespace mvs {

RadioParser::RadioParser(const Settings& settings, const Clock& clock, RadioHost& host,
                         LogSink& log, RadioResponseHandler& responses, GatewayMetrics& metrics)
    : settings_(settings), context_(settings, clock, host, log, responses, metrics) {}

void RadioParser::ProcessData(std::string_view text) {
    framer_.feed(
        text,
        [this](std::string_view frame) {
            // Handled from a copy, so that nothing a decoder calls out to can change it
            // underfoot.
            processFrame(Bytes(frame));
        },
        [this] {
            context_.frameError("frame of more than " + std::to_string(kMaxFrameLength) +
                                " characters without an end");
        });
}

void RadioParser::processFrame(const Bytes& frame) {
    if (settings_.debugMode) {
        context_.log("<DEBUG> RX=" + frame);
    }
    try {
        dispatchFrame(frame);
    } catch (const std::exception& e) {
        context_.frameError(e.what());
    }
}

void RadioParser::dispatchFrame(const Bytes& frame) {
    const FrameKind* kind = frameKindOf(frame);
    if (kind == nullptr) {
        context_.counted(RadioFrameKind::Unknown);
        const bool version2 = !frame.empty() && frame[0] == kVersion2Lead;
        context_.log((version2 ? "<RX> Radio - " : "<RX> Radio - Response=") + frame);
        return;
    }
    context_.counted(kind->counted);
    if (frame.size() < kind->minLength) {
        context_.frameError(kind->tooShort);
        return;
    }
    kind->decode(frame, context_);
}

void decodeResponse(const Bytes& frame, FrameContext& context) {
    context.respond(frame);  // the answer to a command from the stack
}

}  // namespace mvs
