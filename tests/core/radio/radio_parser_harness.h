#pragma once
// A radio parser wired to recording fakes, and the rows of the frame tables.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/radio/radio_parser.h"
#include "core/settings/settings.h"
#include "fakes/fake_clock.h"
#include "fakes/recording_radio_host.h"
#include "fakes/recording_response_handler.h"

namespace mvs::test {

/// Source messages print with their control bytes escaped, so a failing row reads clearly.
inline void PrintTo(const RecordingRadioHost::Sent& sent, std::ostream* out) {
    *out << '{' << ::testing::PrintToString(sent.message) << (sent.toEmail ? ", e-mail}" : "}");
}

/// Everything the parser did, in a form two runs can be compared by.
struct ParserOutcome {
    std::vector<std::string> log;
    std::vector<RecordingRadioHost::Sent> sent;
    std::vector<Beep> beeps;
    std::vector<Bytes> responses;
    bool operator==(const ParserOutcome&) const = default;
};

struct ParserHarness {
    Settings settings = Settings::defaults();
    FakeClock clock;
    RecordingRadioHost host;
    RecordingResponseHandler responses;
    RadioParser parser{settings, clock, host, host, responses};

    void feedFrame(std::string_view text) { parser.ProcessData(radioFrame(text)); }
    [[nodiscard]] ParserOutcome outcome() const {
        return {host.log, host.sent, host.beeps, responses.frames};
    }
};

/// One frame and what must come of it: its log lines, its source messages, whether it beeps.
struct FrameCase {
    std::string name;
    Bytes frame;
    std::vector<std::string> log;
    std::vector<RecordingRadioHost::Sent> sent;
    bool beeps = false;
    bool version2 = true;
};

inline std::ostream& operator<<(std::ostream& out, const FrameCase& c) {
    return out << c.name;
}

inline std::string frameCaseName(const ::testing::TestParamInfo<FrameCase>& info) {
    return info.param.name;
}

/// Feeds the row's frame to a fresh parser and checks every effect of it.
inline void expectFrameCase(const FrameCase& c, Settings settings = Settings::defaults()) {
    settings.version2 = c.version2;
    FakeClock clock;
    RecordingRadioHost host;
    RecordingResponseHandler responses;
    RadioParser parser(settings, clock, host, host, responses);
    parser.ProcessData(radioFrame(c.frame));
    EXPECT_EQ(host.log, c.log);
    EXPECT_EQ(host.sent, c.sent);
    EXPECT_EQ(host.beeps, c.beeps ? std::vector<Beep>{Beep::Exclamation} : std::vector<Beep>{});
    EXPECT_TRUE(responses.frames.empty());
}

}  // namespace mvs::test
