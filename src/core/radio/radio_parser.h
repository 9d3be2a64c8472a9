#pragma once
// The radio receive parser: joins the characters of each serial poll into STX/ETX frames and
// turns every complete frame into log lines and source messages (fleet, unit id, type, data) for
// the server. Response frames (first character a digit) go to the command stack.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "core/monitor/gateway_metrics.h"
#include "core/ports.h"
#include "core/radio/radio_parser_fields.h"
#include "core/radio/recent_status.h"
#include "core/settings/settings.h"

namespace mvs {

inline constexpr char kStx = '\x02';
inline constexpr char kEtx = '\x03';

/// The longest frame text kept. A radio that sends more without an ETX is babbling; its frame is
/// dropped so that it cannot fill the memory.
inline constexpr std::size_t kMaxFrameLength = 4096;

class RadioParser {
public:
    RadioParser(const Settings& settings, const Clock& clock, RadioHost& host, LogSink& log,
                RadioResponseHandler& responses, GatewayMetrics& metrics = noMetrics());

    /// Takes the characters of one poll. Every frame they complete is handled at once, in order;
    /// a frame that is still open waits for the next poll.
    void ProcessData(std::string_view text);

    /// Forgets a frame still being assembled: bytes from a line that was closed and opened again
    /// must not be joined to what it carried before.
    void forgetUnfinishedFrame();

    /// The text of the frame being assembled (or of the last one handled), STX excluded.
    [[nodiscard]] const Bytes& rxFrame() const { return rxFrame_; }
    /// True between an STX and its ETX.
    [[nodiscard]] bool rxInFrame() const { return rxInFrame_; }
    [[nodiscard]] const RecentStatusList& recentStatus() const { return recentStatus_; }

private:
    using FrameHandler = void (RadioParser::*)(const Bytes& frame);
    struct FrameKind {
        char first;  ///< the character the frame begins with (or its second, for version 2)
        FrameHandler handle;
        RadioFrameKind counted;  ///< how the frame is counted (version 2: by its second table)
    };
    using SentenceHandler = void (RadioParser::*)(const Bytes& frame, std::size_t tagAt);
    struct LocationTag {
        std::string_view tag;
        SentenceHandler handle;
    };

    void appendToFrame(std::string_view chars);
    void processFrame(const Bytes& frame);
    void dispatchFrame(const Bytes& frame);
    /// Drops the frame being handled with an error line; the rest of the poll is still read.
    void frameError(const std::string& reason);
    void log(const std::string& line);
    /// Passes a unit's report on to the server; the unit counts as heard, with its status
    /// when the report is one.
    void send(const UnitAddress& unit, std::string_view type, std::string_view data,
              bool toEmail = false, std::optional<int> status = std::nullopt,
              std::string_view statusText = {});
    /// Counts a frame as read, of `kind`; reports of units are counted as that kind.
    void counted(RadioFrameKind kind);

    // Location sentences (frames that begin with "$").
    void onLocation(const Bytes& frame);
    void onPkldsSentence(const Bytes& frame, std::size_t tagAt);
    void onPklidSentence(const Bytes& frame, std::size_t tagAt);
    void onPkndsSentence(const Bytes& frame, std::size_t tagAt);
    void onPknidSentence(const Bytes& frame, std::size_t tagAt);
    void onPp25Sentence(const Bytes& frame, std::size_t tagAt);
    /// Sends the position sentence found in the frame, or beeps when there is none.
    void sendPositionSentence(const Bytes& frame, const UnitAddress& unit,
                              std::initializer_list<std::string_view> sentenceTags);

    // Version-2 frames: "g" and the frame letter.
    void onVersion2Frame(const Bytes& frame);

    // Status frames.
    void onStatusV1(const Bytes& frame);
    void onStatusV2(const Bytes& frame);
    void handleStatus(const Bytes& frame, const StatusLayout& layout);

    // Short and long messages.
    void onShortMessageV1(const Bytes& frame);
    void onLongMessageV1(const Bytes& frame);
    void onShortMessageV2(const Bytes& frame);
    void onLongMessageV2(const Bytes& frame);
    void handleMessage(const Bytes& frame, const MessageLayout& layout, bool shortMessage);
    bool takeReplyMarker(Bytes& text) const;

    // Settings reports.
    void onSettingsV1(const Bytes& frame);
    void onSettingsV2(const Bytes& frame);
    void handleSettings(const Bytes& frame, const SettingsLayout& layout);

    // P25 unit status.
    void onP25Status(const Bytes& frame);

    const Settings& settings_;
    const Clock& clock_;
    RadioHost& host_;
    LogSink& log_;
    RadioResponseHandler& responses_;
    GatewayMetrics& metrics_;
    RadioFrameKind frameKind_ = RadioFrameKind::Unknown;  ///< of the frame being handled

    Bytes rxFrame_;
    bool rxInFrame_ = false;
    RecentStatusList recentStatus_;
};

}  // namespace mvs
