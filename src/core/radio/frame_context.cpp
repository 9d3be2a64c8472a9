#include "core/radio/frame_context.h"

namespace mvs {

FrameContext::FrameContext(const Settings& settings, const Clock& clock, RadioHost& host,
                           LogSink& log, RadioResponseHandler& responses, GatewayMetrics& metrics)
    : settings_(settings),
      clock_(clock),
      host_(host),
      log_(log),
      responses_(responses),
      metrics_(metrics) {}

void FrameContext::counted(RadioFrameKind kind) {
    kind_ = kind;
    metrics_.frameParsed(kind);
}

void FrameContext::log(const std::string& line) {
    log_.addText1(line);
}

void FrameContext::beep() {
    host_.beep(Beep::Exclamation);
}

void FrameContext::frameError(std::string_view reason) {
    metrics_.frameError();
    log("<ERROR> ProcessData (" + std::string(reason) + ")");
}

void FrameContext::send(const UnitAddress& unit, std::string_view type, std::string_view data,
                        bool toEmail, std::optional<int> status, std::string_view statusText) {
    heard(unit, status, statusText);
    Bytes message = unit.fleet;
    message += ',';
    message += unit.unitId;
    message += ',';
    message += type;
    message += ',';
    message += data;
    host_.InputString(message, toEmail);
}

void FrameContext::heard(const UnitAddress& unit, std::optional<int> status,
                         std::string_view statusText) {
    metrics_.unitHeard({unit.who(), kind_, status, std::string(statusText)});
}

void FrameContext::respond(const Bytes& frame) {
    responses_.onRadioResponse(frame);
}

}  // namespace mvs
