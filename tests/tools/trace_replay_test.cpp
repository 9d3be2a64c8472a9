#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/server/packet.h"
#include "core/trace/trace_recorder.h"
#include "fakes/fake_clock.h"
#include "fakes/recording_log.h"
#include "fakes/temp_dir.h"
#include "posix/trace_file_writer.h"
#include "radio/radio_replay.h"
#include "server/server_replay.h"

namespace mvs::tools {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;

/// What the steps of a replay do, in order: "sleep SECONDS" or the action's index.
std::vector<std::string> stepsOf(const Script& script) {
    std::vector<std::string> steps;
    for (const ScriptStep& step : script.steps) {
        steps.push_back(step.kind == ScriptStep::Kind::Sleep
                            ? "sleep " + std::to_string(step.pause.count()).substr(0, 4)
                            : "act " + std::to_string(step.action));
    }
    return steps;
}

class TraceReplayTest : public ::testing::Test {
protected:
    /// A recorded run: the log-in, the radio's reports 1.5 s apart, and two commands of the
    /// server, one with a header, between keep-alives.
    void SetUp() override {
        TraceFileWriter file(trace);
        TraceRecorder recorder(clock, file, log, TraceLimits{});
        recorder.serverSent(0, FormPacket("K3035:secret"));
        recorder.serverRead(0, FormPacket("OK"));
        recorder.serialRead(
            "\x02"
            "E100100012\x03\x02"
            "E1001");
        clock.advance(1500ms);
        recorder.serialRead("00013\x03");
        recorder.serverRead(0, FormPacket("A"));
        clock.advance(500ms);
        recorder.serverRead(0, FormPacket("\x01"
                                          "1,3,\x02"
                                          "F1001000hi\x03"));
        recorder.serialWritten(
            "\x02"
            "F1001000hi00\x03");
        clock.advance(1000ms);
        recorder.serialRead(
            "\x02"
            "00000\x03");
        recorder.serverRead(0,
                            "\xC0"
                            "A\x94\x78\xC0");  // fails its check: not sent again
        recorder.serverRead(0, FormPacket("\x02"
                                          "gF200001yo\x03") +
                                   FormPacket("A"));
        recorder.serverRead(1, FormPacket("\x02"
                                          "F1001000e-mail\x03"));
    }

    test::TempDir dir;
    std::string trace = (dir.path() / "run.pcapng").string();
    test::FakeClock clock;
    test::RecordingLog log;
};

TEST_F(TraceReplayTest, TheRadioSidePlaysEveryReadAtItsPaceAndAnswersNothingItself) {
    const RadioScript replay = loadRadioReplay(trace, ReplayPace{});
    ASSERT_EQ(replay.actions.size(), 4U);
    EXPECT_EQ(replay.actions[0].kind, RadioAction::Kind::SetAnswers);
    EXPECT_THAT(replay.actions[0].answers, ElementsAre(Answer::Silent));
    EXPECT_EQ(replay.actions[1].bytes,
              "\x02"
              "E100100012\x03\x02"
              "E1001");
    EXPECT_EQ(replay.actions[2].bytes, "00013\x03");
    EXPECT_EQ(replay.actions[3].bytes,
              "\x02"
              "00000\x03");
    EXPECT_THAT(stepsOf(replay.script),
                ElementsAre("act 0", "act 1", "sleep 1.50", "act 2", "sleep 1.50", "act 3"));
}

TEST_F(TraceReplayTest, SpeedShortensThePausesAndFastLeavesThemOut) {
    EXPECT_THAT(stepsOf(loadRadioReplay(trace, ReplayPace{3.0}).script),
                ElementsAre("act 0", "act 1", "sleep 0.50", "act 2", "sleep 0.50", "act 3"));
    EXPECT_THAT(stepsOf(loadRadioReplay(trace, ReplayPace{std::nullopt}).script),
                ElementsAre("act 0", "act 1", "act 2", "act 3"));
}

TEST_F(TraceReplayTest, TheServerSidePlaysThePrimarysCommandsTimedFromTheLogInReply) {
    const ServerScript replay = loadServerReplay(trace, ReplayPace{});
    ASSERT_EQ(replay.actions.size(), 2U);
    EXPECT_EQ(replay.actions[0].kind, ServerAction::Kind::Command);
    EXPECT_EQ(replay.actions[0].payload,
              "\x01"
              "1,3,\x02"
              "F1001000hi\x03");
    EXPECT_FALSE(replay.actions[0].ackNumber.has_value());  // the header is in the payload
    EXPECT_EQ(replay.actions[1].payload,
              "\x02"
              "gF200001yo\x03");
    EXPECT_THAT(stepsOf(replay.script), ElementsAre("sleep 2.00", "act 0", "sleep 1.00", "act 1"));
}

TEST(TraceReplay, AFileThatIsNoTraceIsAScriptError) {
    const test::TempDir dir;
    const std::string path = (dir.path() / "notes.txt").string();
    {
        TraceFileWriter file(path);
        file.append(std::string(64, 'x'));
    }
    EXPECT_THROW(loadRadioReplay(path, ReplayPace{}), ScriptError);
    EXPECT_THROW(loadServerReplay((dir.path() / "missing").string(), ReplayPace{}), ScriptError);
}

}  // namespace
}  // namespace mvs::tools
