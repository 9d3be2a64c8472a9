// A trace taken by the real gateway between the simulators: Wireshark's tshark, with the
// project's dissector, decodes what the simulators sent, the password is nowhere in the file,
// and the radio's side played back gives the server the same messages in the same order.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QStringList>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/gateway_with_simulators.h"

namespace mvs {
namespace {

using namespace std::chrono_literals;
using test::GatewayWithSimulators;
using test::lineContains;
using test::lineIs;
using test::lineStartsWith;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

const std::filesystem::path kDissector = test::sourcePath("packaging/wireshark/mvsource.lua");

/// The simulators' escapes (\xHH, \\) turned back into text as the dissector shows it: bytes
/// above 127 as the Latin-1 characters of the same number, in UTF-8.
std::string asDisplayed(const std::string& escaped) {
    std::string out;
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        if (escaped.compare(i, 2, "\\\\") == 0) {
            out += '\\';
            ++i;
        } else if (escaped.compare(i, 2, "\\x") == 0 && i + 3 < escaped.size() + 1) {
            const auto byte =
                static_cast<unsigned>(std::stoul(escaped.substr(i + 2, 2), nullptr, 16));
            if (byte < 0x80) {
                out += static_cast<char>(byte);
            } else {
                out += static_cast<char>(0xC0U | (byte >> 6U));
                out += static_cast<char>(0x80U | (byte & 0x3FU));
            }
            i += 3;
        } else {
            out += escaped[i];
        }
    }
    return out;
}

/// The bytes an escaped line of the simulators stands for (\xHH and \\ only).
std::string bytesOf(const std::string& escaped) {
    std::string out;
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        if (escaped.compare(i, 2, "\\\\") == 0) {
            out += '\\';
            ++i;
        } else if (escaped.compare(i, 2, "\\x") == 0) {
            out += static_cast<char>(std::stoul(escaped.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            out += escaped[i];
        }
    }
    return out;
}

/// The bytes above 127 of `bytes` written as \xHH, for asDisplayed.
std::string escapedHigh(const std::string& bytes) {
    std::string out;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80 || c == '\\') {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", byte);
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

/// The non-empty frames of a byte stream as the radio's line carries them: STX opens a frame
/// (dropping one not yet ended), ETX ends it.
std::vector<std::string> framesOf(const std::string& bytes) {
    std::vector<std::string> frames;
    std::optional<std::string> frame;
    for (const char c : bytes) {
        if (c == '\x02') {
            frame.emplace();
        } else if (c == '\x03' && frame) {
            if (!frame->empty()) {
                frames.push_back(*frame);
            }
            frame.reset();
        } else if (frame) {
            *frame += c;
        }
    }
    return frames;
}

/// Text as tshark prints a field: a CR as \r.
std::string tsharkText(const std::string& text) {
    std::string out;
    for (const char c : text) {
        out += c == '\r' ? std::string("\\r") : std::string(1, c);
    }
    return out;
}

class TraceTest : public GatewayWithSimulators {
protected:
    /// A run of the fleet's reports (and, with `commands`, two commands of the server)
    /// traced into `trace`; returns once the gateway has ended and the file is whole.
    void recordRun(bool commands) {
        startRadio({"--script",
                    QString::fromStdString((test::kDataDir / "fleet-reports.radio").string()),
                    "--wait-for-start"});
        startServer({});
        gatewayArguments = {"--trace", QString::fromStdString(trace.string())};
        startGateway();
        startRadioReports();
        if (commands) {
            server->write("ack=3 F1001000Please call the office\ngF200001Meet at the depot\n");
            ASSERT_TRUE(server->waitForLine(lineContains(" type=ACK3"))) << server->allText();
            ASSERT_TRUE(server->waitForLine(lineContains(" type=ACK"))) << server->allText();
        }
        ASSERT_TRUE(radio->waitForLine(lineIs("script done"), 10s)) << radio->allText();
        ASSERT_TRUE(server->waitForLine(lineContains(" type=s data=99,"), 10s))
            << server->allText();
        stopGateway();
    }

    void stopGateway() {
        gateway->signal(SIGTERM);
        EXPECT_EQ(gateway->waitForExit(), 0);
        gateway.reset();
    }

    /// tshark's fields `fields` of the packets `filter` selects, one line per packet, fields
    /// separated by tabs and repeated fields by '|'.
    std::vector<std::string> tshark(const QString& filter, const QStringList& fields) {
        QStringList arguments{"-X", "lua_script:" + QString::fromStdString(kDissector.string()),
                              "-r", QString::fromStdString(trace.string()),
                              "-Y", filter,
                              "-T", "fields",
                              "-E", "aggregator=|"};
        for (const QString& field : fields) {
            arguments << "-e" << field;
        }
        QProcess process;
        process.start("tshark", arguments);
        EXPECT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        std::vector<std::string> lines;
        for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
            if (!line.isEmpty()) {
                lines.push_back(line.toStdString());
            }
        }
        return lines;
    }

    std::filesystem::path trace = dir.path() / "site.pcapng";
};

TEST_F(TraceTest, TsharkDecodesEveryPacketAsTheSimulatorsSentAndSawIt) {
    recordRun(true);

    // Each source message the server printed, field by field.
    std::vector<std::string> printed;
    const std::regex message("message 1 fleet=(.*) unit=(.*) type=(\\S*)( data=(.*))?");
    for (const std::string& line : serverMessages()) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, message)) << line;
        printed.push_back(
            asDisplayed(m[1].str() + "\t" + m[2].str() + "\t" + m[3].str() + "\t" + m[5].str()));
    }
    EXPECT_EQ(
        tshark("mvzantor.kind == \"Source message\"", {"mvzantor.msg.fleet", "mvzantor.msg.unit",
                                                       "mvzantor.msg.type", "mvzantor.msg.data"}),
        printed);

    // The log-in, with its password hidden in the file itself, and the server's reply.
    EXPECT_THAT(tshark("mvzantor.kind == \"Log-in\"",
                       {"mvzantor.login.version", "mvzantor.login.password"}),
                ElementsAre("3035\t(password hidden)"));
    EXPECT_THAT(tshark("mvzantor.kind == \"Log-in reply\"", {"mvzantor.reply"}), ElementsAre("OK"));
    std::ifstream file(trace, std::ios::binary);
    std::ostringstream contents;
    contents << file.rdbuf();
    const std::string bytes = contents.str();
    EXPECT_THAT(bytes, Not(HasSubstr(test::kSimulatorPassword)));

    // The server's commands with their header, and as the radio got them with a packet id.
    EXPECT_THAT(tshark("mvzantor.kind == \"Radio command\"",
                       {"mvzantor.cmd.ack_number", "mvradio.code", "mvradio.fleet", "mvradio.unit",
                        "mvradio.text"}),
                ElementsAre("3\tF\t100\t1000\tPlease call the office",
                            "\tgF\t\t200001\tMeet at the depot"));
    std::vector<std::string> commandsSeen;
    for (const std::string& line : radio->linesWhere(lineStartsWith("command \\x02"))) {
        commandsSeen.push_back(line.substr(12, line.size() - 12 - 4));
    }
    EXPECT_EQ(tshark("mvradio.kind == \"Command\" && !mvzantor", {"mvradio.frame"}), commandsSeen);
    std::vector<std::string> answers;
    for (const std::string& line : radio->linesWhere(lineStartsWith("answer \\x02"))) {
        answers.push_back(line.substr(11, 1) + "\t" + line.substr(12, 2));
    }
    EXPECT_EQ(tshark("mvradio.kind == \"Response\"", {"mvradio.response", "mvradio.packet_id"}),
              answers);

    // Every frame the radio sent is one frame of the trace's radio interface, in order, also
    // those split over two reads. The radio's answers go out between its reports (one may cut
    // a report short, as on the real line), so they are part of the stream; the answers
    // themselves are left out on both sides, the commands were compared above.
    std::string line;
    for (const std::string& radioLine : radio->lines()) {
        if (radioLine.starts_with("sent ")) {
            line += radioLine.substr(5);
        } else if (radioLine.starts_with("answer ")) {
            line += radioLine.substr(7);
        }
    }
    std::vector<std::string> sent;
    for (const std::string& frame : framesOf(bytesOf(line))) {
        if (!std::isdigit(static_cast<unsigned char>(frame[0]))) {
            sent.push_back(tsharkText(asDisplayed(escapedHigh(frame))));
        }
    }
    std::vector<std::string> decoded;
    for (const std::string& packet :
         tshark("mvradio && !mvzantor && frame.packet_flags_direction == 1", {"mvradio.frame"})) {
        std::size_t start = 0;
        for (std::size_t bar = packet.find('|');; bar = packet.find('|', start)) {
            const std::string frame = packet.substr(start, bar - start);
            if (!frame.empty() && !std::isdigit(static_cast<unsigned char>(frame[0]))) {
                decoded.push_back(frame);
            }
            if (bar == std::string::npos) {
                break;
            }
            start = bar + 1;
        }
    }
    EXPECT_EQ(decoded, sent);

    // The log is in the trace beside the wires.
    EXPECT_THAT(tshark("mvlog.line contains \"Connected\"", {"mvlog.line"}),
                ::testing::Not(::testing::IsEmpty()));
}

TEST_F(TraceTest, TheRadioSidePlayedBackGivesTheServerTheSameMessagesInOrder) {
    recordRun(false);
    const std::vector<std::string> recorded = serverMessages();
    ASSERT_FALSE(recorded.empty());

    startRadio({"--replay", QString::fromStdString(trace.string()), "--fast", "--wait-for-start"});
    startServer({});
    gatewayArguments.clear();
    startGateway();
    startRadioReports();
    ASSERT_TRUE(radio->waitForLine(lineIs("script done"), 10s)) << radio->allText();
    ASSERT_TRUE(server->waitForLine(lineIs(recorded.back()), 10s)) << server->allText();
    EXPECT_EQ(serverMessages(), recorded);
}

}  // namespace
}  // namespace mvs
