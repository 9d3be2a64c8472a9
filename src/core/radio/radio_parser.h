#pragma once
// The radio receive parser: joins the characters of each serial poll into STX/ETX frames and
// hands every complete frame to the decoder of its kind (frame_kinds.h), which turns it into log
// lines and source messages (fleet, unit id, type, data) for the server. Response frames (first
// character a digit) go to the command stack.

#include <string_view>

#include "core/monitor/gateway_metrics.h"
#include "core/ports.h"
#include "core/radio/frame_context.h"
#include "core/radio/radio_framer.h"
#include "core/radio/recent_status.h"
#include "core/settings/settings.h"

namespace mvs {

class RadioParser {
public:
    RadioParser(const Settings& settings, const Clock& clock, RadioHost& host, LogSink& log,
                RadioResponseHandler& responses, GatewayMetrics& metrics = noMetrics());

    /// Takes the characters of one poll. Every frame they complete is handled at once, in order;
    /// a frame that is still open waits for the next poll.
    void ProcessData(std::string_view text);

    /// Forgets a frame still being assembled: bytes from a line that was closed and opened again
    /// must not be joined to what it carried before.
    void forgetUnfinishedFrame() { framer_.forgetUnfinishedFrame(); }

    /// The text of the frame being assembled (or of the last one handled), STX excluded.
    [[nodiscard]] const Bytes& rxFrame() const { return framer_.frame(); }
    /// True between an STX and its ETX.
    [[nodiscard]] bool rxInFrame() const { return framer_.inFrame(); }
    [[nodiscard]] const RecentStatusList& recentStatus() const { return context_.recentStatus(); }

private:
    void processFrame(const Bytes& frame);
    void dispatchFrame(const Bytes& frame);

    const Settings& settings_;
    FrameContext context_;
    RadioFramer framer_;
};

}  // namespace mvs
