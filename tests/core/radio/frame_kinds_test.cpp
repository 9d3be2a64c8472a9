// Every row of the frame table: the parser finds the row, runs the row's own decoder, counts the
// frame as the row's kind, and the metrics export that count under the kind's label.

#include "core/radio/frame_kinds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "core/monitor/gateway_monitor.h"
#include "core/monitor/gateway_status.h"
#include "core/monitor/metrics_text.h"
#include "core/radio/radio_parser_harness.h"

namespace mvs::test {
namespace {

/// The length every sample frame is padded to, so that each decoder finds its fields.
constexpr std::size_t kSampleLength = 24;

/// A frame the row takes: its lead (after "g" for version 2), padded with digits.
Bytes sampleFrame(const FrameKind& kind) {
    Bytes frame = kind.version2 ? Bytes{kVersion2Lead, kind.lead} : Bytes(1, kind.lead);
    frame.resize(std::max(kSampleLength, kind.minLength), '1');
    return frame;
}

struct RowCase {
    std::string name;
    std::size_t row;
};

/// Every row of the table, or only those with a shortest length.
std::vector<RowCase> rowsOfTheTable(bool withMinimumLengthOnly) {
    std::vector<RowCase> rows;
    for (std::size_t i = 0; i < kFrameKinds.size(); ++i) {
        const FrameKind& kind = kFrameKinds.at(i);
        if (withMinimumLengthOnly && kind.minLength == 0) {
            continue;
        }
        std::string name = std::string(labelOf(kind.counted)) + (kind.version2 ? "V2_" : "_");
        name += std::isalnum(static_cast<unsigned char>(kind.lead)) != 0
                    ? std::string(1, kind.lead)
                    : "x" + std::to_string(static_cast<unsigned char>(kind.lead));
        rows.push_back({name, i});
    }
    return rows;
}

/// A parser that reports to a monitor, as a gateway with monitoring on.
struct MonitoredParser {
    ParserHarness parts;
    FakeClock monitorClock;
    GatewayMonitor monitor{monitorClock};
    RadioParser parser{parts.settings, parts.clock,     parts.host,
                       parts.host,     parts.responses, monitor};

    [[nodiscard]] std::string metrics() const {
        return metricsText(GatewayStatus{monitor, monitorClock.wallNow(), {}, true, 0, 0});
    }
};

std::string frameSample(RadioFrameKind kind, int count) {
    return "mvsource_radio_frames_total{kind=\"" + std::string(labelOf(kind)) + "\"} " +
           std::to_string(count) + "\n";
}

class FrameKindRowTest : public ::testing::TestWithParam<RowCase> {
protected:
    const FrameKind& kind = kFrameKinds.at(GetParam().row);
};

TEST_P(FrameKindRowTest, TheDispatchRunsTheRowsDecoderAndCountsItsKind) {
    const Bytes frame = sampleFrame(kind);
    ASSERT_EQ(frameKindOf(frame), &kind);

    MonitoredParser through;
    through.parser.ProcessData(radioFrame(frame));

    // The same frame handed straight to the row's decoder does exactly the same.
    ParserHarness direct;
    FrameContext context(direct.settings, direct.clock, direct.host, direct.host, direct.responses,
                         noMetrics());
    kind.decode(frame, context);
    EXPECT_EQ(through.parts.outcome(), direct.outcome());

    for (int k = 0; k < kRadioFrameKindCount; ++k) {
        const auto counted = static_cast<RadioFrameKind>(k);
        const int expected = counted == kind.counted ? 1 : 0;
        EXPECT_EQ(through.monitor.frames(counted), static_cast<std::uint64_t>(expected))
            << labelOf(counted);
        EXPECT_NE(through.metrics().find(frameSample(counted, expected)), std::string::npos)
            << labelOf(counted);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryRow, FrameKindRowTest, ::testing::ValuesIn(rowsOfTheTable(false)),
                         [](const auto& row) { return row.param.name; });

class ShortFrameTest : public FrameKindRowTest {};

TEST_P(ShortFrameTest, AFrameShorterThanTheRowAllowsIsDroppedAsAnErrorOfItsKind) {
    MonitoredParser through;
    through.parser.ProcessData(radioFrame(sampleFrame(kind).substr(0, kind.minLength - 1)));
    EXPECT_EQ(through.parts.host.log,
              std::vector<std::string>{"<ERROR> ProcessData (" + std::string(kind.tooShort) + ")"});
    EXPECT_TRUE(through.parts.host.sent.empty());
    EXPECT_EQ(through.monitor.frames(kind.counted), 1U);
    EXPECT_EQ(through.monitor.frameErrors(), 1U);
}

INSTANTIATE_TEST_SUITE_P(RowsWithAShortestLength, ShortFrameTest,
                         ::testing::ValuesIn(rowsOfTheTable(true)),
                         [](const auto& row) { return row.param.name; });

struct UnknownCase {
    std::string name;
    Bytes frame;
    std::string logLine;
};

class UnknownFrameTest : public ::testing::TestWithParam<UnknownCase> {};

TEST_P(UnknownFrameTest, AFrameNoRowTakesIsLoggedAndCountedUnderItsOwnLabel) {
    EXPECT_EQ(frameKindOf(GetParam().frame), nullptr);
    MonitoredParser through;
    through.parser.ProcessData(radioFrame(GetParam().frame));
    EXPECT_EQ(through.parts.host.log, std::vector<std::string>{GetParam().logLine});
    EXPECT_EQ(through.monitor.frames(RadioFrameKind::Unknown), 1U);
    EXPECT_NE(through.metrics().find("mvsource_radio_frames_total{kind=\"unknown\"} 1\n"),
              std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, UnknownFrameTest,
    ::testing::Values(UnknownCase{"Letter", "Zzz", "<RX> Radio - Response=Zzz"},
                      UnknownCase{"Empty", "", "<RX> Radio - Response="},
                      UnknownCase{"Version2Letter", "gQ123", "<RX> Radio - gQ123"},
                      UnknownCase{"Version2LeadAlone", "g", "<RX> Radio - g"},
                      UnknownCase{"Version2Digit", "g0", "<RX> Radio - g0"}),
    [](const auto& row) { return row.param.name; });

TEST(FrameKindLabels, EveryCountedKindHasItsOwnLabelAndItsOwnSample) {
    MonitoredParser through;
    const std::string metrics = through.metrics();
    std::vector<std::string_view> labels;
    for (int k = 0; k < kRadioFrameKindCount; ++k) {
        const auto kind = static_cast<RadioFrameKind>(k);
        EXPECT_FALSE(labelOf(kind).empty()) << k;
        EXPECT_EQ(std::count(labels.begin(), labels.end(), labelOf(kind)), 0) << labelOf(kind);
        labels.push_back(labelOf(kind));
        EXPECT_NE(metrics.find(frameSample(kind, 0)), std::string::npos) << labelOf(kind);
    }
    std::size_t samples = 0;
    for (std::size_t at = metrics.find("\nmvsource_radio_frames_total{"); at != std::string::npos;
         at = metrics.find("\nmvsource_radio_frames_total{", at + 1)) {
        ++samples;
    }
    EXPECT_EQ(samples, static_cast<std::size_t>(kRadioFrameKindCount));
}

TEST(FrameKindLabels, EveryCountedKindButUnknownHasARow) {
    for (int k = 0; k < kRadioFrameKindCount; ++k) {
        const auto kind = static_cast<RadioFrameKind>(k);
        const bool hasRow =
            std::any_of(kFrameKinds.begin(), kFrameKinds.end(),
                        [kind](const FrameKind& row) { return row.counted == kind; });
        EXPECT_EQ(hasRow, kind != RadioFrameKind::Unknown) << labelOf(kind);
    }
}

}  // namespace
}  // namespace mvs::test
