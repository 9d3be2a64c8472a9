// The radio simulator as a program: the test opens its pseudo-terminal as the gateway would and
// compares the bytes on the line with fixed vectors.

#include <gtest/gtest.h>

#include <cctype>
#include <csignal>
#include <fstream>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "fakes/hex.h"
#include "slave_line.h"
#include "tool_process.h"

namespace mvs {
namespace {

using test::SlaveLine;
using test::toHex;
using test::ToolProcess;
using namespace std::chrono_literals;

/// The radio simulator, started; its first line named the line to open.
class RadioSim {
public:
    explicit RadioSim(const std::vector<std::string>& options)
        : process_(test::toolPath("mvsource-radio-sim"), options) {
        const auto first = process_.nextLine();
        if (!first || !first->starts_with("/dev/")) {
            throw std::runtime_error("the radio simulator did not start: " +
                                     first.value_or("(no output)"));
        }
        path_ = *first;
    }

    [[nodiscard]] const std::string& path() const { return path_; }
    ToolProcess& process() { return process_; }

private:
    ToolProcess process_;
    std::string path_;
};

std::string writeScript(const std::string& name, const std::string& text) {
    std::string path = ::testing::TempDir() + name;
    std::ofstream(path) << text;
    return path;
}

TEST(RadioSimTest, SendsTheScriptByteForByteOnceTheLineIsOpen) {
    const std::string script = writeScript("radio_frames.txt",
                                           "# frames of every form\n"
                                           "E100100012\n"
                                           "  <STX>gE200001000000224<ETX>  \n"
                                           "raw \\xFF~noise\n"
                                           "sleep 0.05\n"
                                           "repeat 2\n"
                                           "  gF200001000000\\xABREPLY:5\\x30\\x30\n"
                                           "end\n"
                                           "<STX>E1001000\n");
    // The settle time is the gateway's margin: it purges the line right after opening it,
    // here only once the simulator has noticed the open. Nothing may go out before then.
    RadioSim sim({"--script", script, "--settle", "0.5"});
    const auto opened = std::chrono::steady_clock::now();
    SlaveLine line(sim.path(), SlaveLine::Purge::No);
    ASSERT_TRUE(sim.process().waitForLine("port opened"));
    line.purge();
    const Bytes first = line.receive(1);
    EXPECT_GE(std::chrono::steady_clock::now() - opened, 500ms);
    const Bytes expected = Bytes(
                               "\x02"
                               "E100100012\x03"
                               "\x02"
                               "gE200001000000224\x03"
                               "\xFF~noise") +
                           "\x02gF200001000000\xAB"
                           "REPLY:500\x03"
                           "\x02gF200001000000\xAB"
                           "REPLY:500\x03"
                           "\x02"
                           "E1001000";

    EXPECT_EQ(toHex(first + line.receive(expected.size() - 1)), toHex(expected));
    EXPECT_TRUE(sim.process().waitForLine("script done"));
    const std::vector<std::string>& lines = sim.process().lines();
    ASSERT_GE(lines.size(), 5U);
    EXPECT_EQ(lines[1], "port opened");
    EXPECT_EQ(lines[2], "sent \\x02E100100012\\x03");
    EXPECT_EQ(lines[4], "sent \\xFF~noise");
}

TEST(RadioSimTest, AReportDueWhileTheLineIsClosedWaitsForTheNextOpen) {
    const std::string script =
        writeScript("radio_reopen.txt", "E100100012\nsleep 0.5\nE100100013\n");
    RadioSim sim({"--script", script});
    {
        SlaveLine line(sim.path());
        EXPECT_EQ(line.receive(12),
                  "\x02"
                  "E100100012\x03");
    }
    ASSERT_TRUE(sim.process().waitForLine("port closed"));
    SlaveLine reopened(sim.path());
    EXPECT_EQ(reopened.receive(12),
              "\x02"
              "E100100013\x03");
}

TEST(RadioSimTest, WaitingForTheStartHoldsTheReportsButNotTheAnswers) {
    RadioSim sim({"--script", writeScript("radio_start.txt", "E100100012\n"), "--settle", "0",
                  "--wait-for-start"});
    SlaveLine line(sim.path(), SlaveLine::Purge::No);
    ASSERT_TRUE(sim.process().waitForLine("port opened"));
    // Without the wait the report would have gone out with the open, ahead of the answer.
    line.write(
        "\x02"
        "F1001000hello07\x03");
    EXPECT_EQ(toHex(line.receive(7)), toHex("\x02"
                                            "00700\x03"));
    sim.process().write("start\n");
    EXPECT_TRUE(sim.process().waitForLine("started"));
    EXPECT_EQ(toHex(line.receive(12)), toHex("\x02"
                                             "E100100012\x03"));
    EXPECT_TRUE(sim.process().waitForLine("script done"));
}

struct AnswerCase {
    const char* name;
    std::vector<std::string> options;
    std::vector<Bytes> writes;
    Bytes response;
};

std::ostream& operator<<(std::ostream& out, const AnswerCase& c) {
    return out << c.name;
}

class RadioAnswerTest : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(RadioAnswerTest, AnswersEachCommand) {
    RadioSim sim(GetParam().options);
    SlaveLine line(sim.path());
    for (const Bytes& bytes : GetParam().writes) {
        line.write(bytes);
    }
    EXPECT_EQ(toHex(line.receive(GetParam().response.size())), toHex(GetParam().response));
}

INSTANTIATE_TEST_SUITE_P(Answers, RadioAnswerTest,
                         ::testing::Values(AnswerCase{"Version2AckEchoesThePacketId",
                                                      {},
                                                      {"\x02"
                                                       "F1001000hello07\x03"},
                                                      "\x02"
                                                      "00700\x03"},
                                           AnswerCase{"Version2Nak",
                                                      {"--answer", "nak"},
                                                      {"\x02"
                                                       "F1001000hello07\x03"},
                                                      "\x02"
                                                      "10700\x03"},
                                           AnswerCase{"Version2Busy",
                                                      {"--answer", "busy"},
                                                      {"\x02gF200001hey99\x03"},
                                                      "\x02"
                                                      "29900\x03"},
                                           AnswerCase{"Version1AckIsTheCodeAlone",
                                                      {"--protocol", "1"},
                                                      {"\x02"
                                                       "F1001000hello\x03"},
                                                      "\x02"
                                                      "0\x03"},
                                           AnswerCase{"Version1Nak",
                                                      {"--protocol", "1", "--answer", "nak"},
                                                      {"\x02"
                                                       "F1001000hello\x03"},
                                                      "\x02"
                                                      "1\x03"},
                                           AnswerCase{"TooShortToHoldAnId",
                                                      {},
                                                      {"\x02X\x03"},
                                                      "\x02"
                                                      "0\x03"},
                                           AnswerCase{"AnswersTakenInTurn",
                                                      {"--answer", "silent,nak,ack"},
                                                      {"\x02"
                                                       "F1001000a01\x03",
                                                       "\x02"
                                                       "F1001000b02\x03",
                                                       "\x02"
                                                       "F1001000c03\x03"},
                                                      "\x02"
                                                      "10200\x03"
                                                      "\x02"
                                                      "00300\x03"},
                                           AnswerCase{"CommandSplitAcrossWritesAfterNoise",
                                                      {},
                                                      {"zz\x02"
                                                       "F100",
                                                       "1000hi12\x03"},
                                                      "\x02"
                                                      "01200\x03"}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(RadioSimTest, PrintsWhatComesAndGoesEscaped) {
    RadioSim sim({});
    SlaveLine line(sim.path());
    line.write(
        "zz\x02"
        "F1001000hello07\x03");
    EXPECT_TRUE(sim.process().waitForLine("noise zz"));
    EXPECT_TRUE(sim.process().waitForLine("command \\x02F1001000hello07\\x03"));
    EXPECT_TRUE(sim.process().waitForLine("answer \\x0200700\\x03"));
}

TEST(RadioSimTest, AnswerDelayHoldsTheAnswerBack) {
    RadioSim sim({"--answer-delay", "0.3"});
    SlaveLine line(sim.path());
    line.write(
        "\x02"
        "F1001000hello07\x03");
    // The delay runs from the moment the command was read, which is after this write.
    EXPECT_EQ(line.receive(7, 100ms), "");
    EXPECT_EQ(line.receive(7),
              "\x02"
              "00700\x03");
}

struct UnplugCase {
    const char* name;
    std::vector<std::string> options;
    bool bySignal;
};

std::ostream& operator<<(std::ostream& out, const UnplugCase& c) {
    return out << c.name;
}

class RadioUnplugTest : public ::testing::TestWithParam<UnplugCase> {};

TEST_P(RadioUnplugTest, HangsUpTheLineAndEnds) {
    RadioSim sim(GetParam().options);
    SlaveLine line(sim.path());
    ASSERT_TRUE(sim.process().waitForLine("port opened"));
    if (GetParam().bySignal) {
        sim.process().signal(SIGUSR1);
    }
    EXPECT_TRUE(line.waitForHangUp());
    EXPECT_TRUE(sim.process().waitForLine("unplugged"));
    EXPECT_EQ(sim.process().waitExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Triggers, RadioUnplugTest,
                         ::testing::Values(UnplugCase{"BySignal", {}, true},
                                           UnplugCase{
                                               "AfterATime", {"--unplug-after", "0.1"}, false}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(RadioSimTest, TheScriptUnplugsOnceItsFramesHaveGoneOut) {
    RadioSim sim({"--script", writeScript("radio_unplug.txt", "E100100012\nunplug\n")});
    SlaveLine line(sim.path());
    EXPECT_TRUE(line.waitForHangUp());
    EXPECT_EQ(sim.process().waitExit(), 0);
    while (sim.process().nextLine()) {
    }
    EXPECT_EQ(sim.process().lines(),
              (std::vector<std::string>{sim.path(), "port opened", "sent \\x02E100100012\\x03",
                                        "unplugged"}));
}

/// The NMEA checksum, computed here on its own: XOR of the bytes between "$" and "*".
std::string checksumOf(std::string_view sentence) {
    unsigned sum = 0;
    for (const char c : sentence.substr(1, sentence.find('*') - 1)) {
        sum ^= static_cast<unsigned char>(c);
    }
    return toHex(std::string(1, static_cast<char>(sum)));
}

/// The kind of a report: its tag for a location, else its first one or two letters.
std::string kindOf(const Bytes& text) {
    if (text.starts_with("$")) {
        return text.substr(0, text.find(','));
    }
    return text.substr(0, text.starts_with("g") || text.starts_with("f") ? 2 : 1);
}

TEST(RadioSimTest, ThePeriodicFleetSendsEveryReportKindWithGoodChecksums) {
    RadioSim sim({"--periodic", "0.01", "--settle", "0"});
    SlaveLine line(sim.path());
    // Twelve rounds of six frames: every other report has come once.
    std::vector<Bytes> frames;
    Bytes stream;
    while (frames.size() < 72) {
        const Bytes more = line.receive(1, 5s);
        ASSERT_FALSE(more.empty()) << "after " << frames.size() << " frames";
        stream += more;
        if (stream.back() == '\x03') {
            ASSERT_EQ(stream.front(), '\x02') << toHex(stream);
            frames.push_back(stream.substr(1, stream.size() - 2));
            stream.clear();
        }
    }

    std::set<std::string> kinds;
    int repeats = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const Bytes& text = frames[i];
        kinds.insert(kindOf(text));
        if (text.starts_with("$")) {
            // Every sentence of the frame, separated by CR, carries a checksum that checks.
            std::size_t start = 0;
            while (start < text.size()) {
                const std::size_t end = std::min(text.find('\r', start), text.size());
                const std::string sentence = text.substr(start, end - start);
                const std::size_t star = sentence.find('*');
                ASSERT_NE(star, std::string::npos) << sentence;
                EXPECT_EQ(sentence.substr(star + 1), checksumOf(sentence)) << sentence;
                start = end + 1;
            }
        }
        if (text.starts_with("F") || text.starts_with("G") || text.starts_with("gF") ||
            text.starts_with("gG")) {
            EXPECT_TRUE(text.ends_with("00")) << text;  // the version-2 radio's ending
        }
        if (text.starts_with("gE") && i >= 6 && frames[i - 6] == text) {
            ++repeats;
        }
    }
    EXPECT_EQ(kinds, (std::set<std::string>{"$PKLDS", "$PKLID", "$PKNDS", "$PKNID", "$PP25", "E",
                                            "gE", "F", "gF", "G", "gG", "R", "gR", "fH"}));
    EXPECT_GE(repeats, 1);
}

struct ScenarioCase {
    const char* file;
    const char* tool;
    const char* option;
};

std::ostream& operator<<(std::ostream& out, const ScenarioCase& c) {
    return out << c.file;
}

class ScenarioFileTest : public ::testing::TestWithParam<ScenarioCase> {};

TEST_P(ScenarioFileTest, ReadsWithoutError) {
    ToolProcess tool(test::toolPath(GetParam().tool),
                     {"--check", GetParam().option,
                      test::sourcePath(std::string("tools/scenarios/") + GetParam().file)});
    EXPECT_EQ(tool.nextLine(), "script ok");
    EXPECT_EQ(tool.waitExit(), 0) << tool.errorOutput();
}

INSTANTIATE_TEST_SUITE_P(
    Scenarios, ScenarioFileTest,
    ::testing::Values(ScenarioCase{"fleet-demo.txt", "mvsource-radio-sim", "--script"},
                      ScenarioCase{"burst.txt", "mvsource-radio-sim", "--script"},
                      ScenarioCase{"babble.txt", "mvsource-radio-sim", "--script"},
                      ScenarioCase{"server-commands.txt", "mvsource-server-sim", "--commands"}),
    [](const auto& row) {
        std::string name;
        for (const char c : std::string_view(row.param.file)) {
            if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
                name += c;
            }
        }
        return name;
    });

TEST(RadioSimTest, ABrokenScriptIsRefusedWithItsLineNumber) {
    ToolProcess sim(test::toolPath("mvsource-radio-sim"),
                    {"--script", writeScript("radio_broken.txt", "E100100012\n\nanswer maybe\n")});
    EXPECT_EQ(sim.waitExit(), 2);
    const std::string error = sim.errorOutput();
    EXPECT_NE(error.find("line 3: unknown answer \"maybe\""), std::string::npos) << error;
}

}  // namespace
}  // namespace mvs
