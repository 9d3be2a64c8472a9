// The server simulator as a program: a plain client speaks to it over 127.0.0.1, and the bytes
// on the wire are compared with fixed vectors.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "fakes/hex.h"
#include "tool_process.h"
#include "wire_client.h"

namespace mvs {
namespace {

using test::hexBytes;
using test::referenceFrame;
using test::toHex;
using test::ToolProcess;
using test::WireClient;
using namespace std::chrono_literals;

/// "K3035:secret", framed: CRC 0x3281.
constexpr const char* kLoginSecret = "C0 4B 33 30 33 35 3A 73 65 63 72 65 74 32 81 C0";
/// "OK", framed: CRC 0x609D.
constexpr const char* kOkFrame = "C0 4F 4B 60 9D C0";
/// "BADPASS", framed: CRC 0x7C7F.
constexpr const char* kBadPassFrame = "C0 42 41 44 50 41 53 53 7C 7F C0";
/// The keep-alive "A", framed: CRC 0x9479.
constexpr const char* kKeepAliveFrame = "C0 41 94 79 C0";

/// The six NUL bytes in front of a source message.
constexpr std::string_view kNulPrefix("\0\0\0\0\0\0", 6);

/// The server simulator, started and listening.
class ServerSim {
public:
    explicit ServerSim(std::vector<std::string> options) {
        options.insert(options.begin(), {"--port", "0"});
        process_ = std::make_unique<ToolProcess>(test::toolPath("mvsource-server-sim"), options);
        const auto first = process_->nextLine();
        const std::string prefix = "listening 127.0.0.1:";
        if (!first || !first->starts_with(prefix)) {
            throw std::runtime_error("the server simulator did not start: " +
                                     first.value_or("(no output)"));
        }
        port_ = std::stoi(first->substr(prefix.size()));
    }

    [[nodiscard]] int port() const { return port_; }
    ToolProcess& process() { return *process_; }

    /// A client that has logged in and received the reply `replyHex`.
    std::unique_ptr<WireClient> loggedInClient(const char* replyHex = kOkFrame) {
        auto client = std::make_unique<WireClient>(port_);
        client->send(hexBytes(kLoginSecret));
        const Bytes reply = client->receiveFrame();
        if (toHex(reply) != replyHex) {
            throw std::runtime_error("log-in answered with " + toHex(reply));
        }
        return client;
    }

private:
    std::unique_ptr<ToolProcess> process_;
    int port_ = 0;
};

struct LoginCase {
    const char* name;
    std::vector<std::string> options;
    const char* replyHex;
};

std::ostream& operator<<(std::ostream& out, const LoginCase& c) {
    return out << c.name;
}

class LoginReplyTest : public ::testing::TestWithParam<LoginCase> {};

TEST_P(LoginReplyTest, AnswersTheLogInByteForByteAndHidesThePassword) {
    ServerSim sim(GetParam().options);
    WireClient client(sim.port());
    client.send(hexBytes(kLoginSecret));

    EXPECT_EQ(toHex(client.receiveFrame()), GetParam().replyHex);
    EXPECT_TRUE(sim.process().waitForLine("login 1 K3035:(password hidden)"));
    for (const std::string& line : sim.process().lines()) {
        EXPECT_EQ(line.find("secret"), std::string::npos) << line;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Replies, LoginReplyTest,
    ::testing::Values(
        LoginCase{"OkByDefault", {}, kOkFrame},
        LoginCase{"Update", {"--reply", "UPDATE"}, "C0 55 50 44 41 54 45 43 73 C0"},
        LoginCase{"Inactive", {"--reply", "INACTIVE"}, "C0 49 4E 41 43 54 49 56 45 F1 00 C0"},
        LoginCase{"Cntd", {"--reply", "CNTD"}, "C0 43 4E 54 44 37 C7 C0"},
        LoginCase{"BadPass", {"--reply", "BADPASS"}, kBadPassFrame},
        LoginCase{"RightPassword", {"--password", "secret"}, kOkFrame},
        LoginCase{"WrongPassword", {"--password", "other"}, kBadPassFrame}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(ServerSimTest, WithReplyNoneTheLogInIsLeftUnanswered) {
    ServerSim sim({"--reply", "none", "--keepalive", "0.05"});
    WireClient client(sim.port());
    client.send(hexBytes(kLoginSecret));
    ASSERT_TRUE(sim.process().waitForLine("login 1 K3035:(password hidden)"));
    // The simulator handles packets in order: a reply would have gone out before the message
    // that follows the log-in is printed.
    client.send(referenceFrame(Bytes(kNulPrefix) + "1,2,s,3"));
    ASSERT_TRUE(sim.process().waitForLine("message 1 fleet=1 unit=2 type=s data=3"));

    for (const std::string& line : sim.process().lines()) {
        EXPECT_FALSE(line.starts_with("sent")) << line;
    }
    EXPECT_EQ(toHex(client.receiveWaiting()), "");
}

struct DecodeCase {
    const char* name;
    Bytes payload;
    const char* line;
};

std::ostream& operator<<(std::ostream& out, const DecodeCase& c) {
    return out << c.name;
}

class PacketLineTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(PacketLineTest, PrintsEachPacketDecodedOnOneLine) {
    ServerSim sim({});
    WireClient client(sim.port());
    client.send(referenceFrame(GetParam().payload));
    EXPECT_TRUE(sim.process().waitForLine(GetParam().line))
        << "last line: " << (sim.process().lines().empty() ? "" : sim.process().lines().back());
}

INSTANTIATE_TEST_SUITE_P(
    Payloads, PacketLineTest,
    ::testing::Values(
        DecodeCase{"Location",
                   Bytes(kNulPrefix) +
                       "100,1000,GPS,$GPRMC,174310,A,4920.0564,N,12304.11027,W,001.6,"
                       "010.0,070110,,*37",
                   "message 1 fleet=100 unit=1000 type=GPS data=$GPRMC,174310,A,4920.0564,N,"
                   "12304.11027,W,001.6,010.0,070110,,*37"},
        DecodeCase{"Version2StatusWithoutFleet", Bytes(kNulPrefix) + ",200001,S,224,Emergency",
                   "message 1 fleet= unit=200001 type=S data=224,Emergency"},
        DecodeCase{"AckReportHasNoDataField", Bytes(kNulPrefix) + "100,1000,ACK3",
                   "message 1 fleet=100 unit=1000 type=ACK3"},
        DecodeCase{"ControlAndHighBytesEscaped", Bytes(kNulPrefix) + "100,1000,m,\xABREPLY\\\x02",
                   "message 1 fleet=100 unit=1000 type=m data=\\xABREPLY\\\\\\x02"},
        DecodeCase{"KeepAliveA", "A", "keepalive 1 A"},
        DecodeCase{"KeepAliveB", "B", "keepalive 1 B"},
        DecodeCase{"AnythingElse", "hello\x01", "packet 1 hello\\x01"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(ServerSimTest, ReportsAPacketWithABadCrcAndReadsTheNextOne) {
    ServerSim sim({});
    WireClient client(sim.port());
    Bytes spoiled = referenceFrame("B");
    spoiled[1] = 'C';  // payload changed, CRC left
    client.send(spoiled + referenceFrame("A"));

    EXPECT_TRUE(sim.process().waitForLine("badcrc 1"));
    EXPECT_TRUE(sim.process().waitForLine("keepalive 1 A"));
}

TEST(ServerSimTest, SendsCommandsTypedOnStandardInputFramedAndWithTheirHeader) {
    ServerSim sim({"--keepalive", "0"});
    auto client = sim.loggedInClient();

    sim.process().write("ack=3 <STX>F1001000hello<ETX>\n");
    // SOH "1," "3," then the radio frame; CRC 0x3346.
    EXPECT_EQ(toHex(client->receiveFrame()),
              "C0 01 31 2C 33 2C 02 46 31 30 30 31 30 30 30 68 65 6C 6C 6F 03 33 46 C0");

    sim.process().write("F1001000hi\n");  // framed with STX and ETX, no header
    EXPECT_EQ(toHex(client->receiveFrame()), toHex(referenceFrame("\x02"
                                                                  "F1001000hi\x03")));

    sim.process().write("ack=12 \\x02gF200001\\x03\n");  // the header number counts on
    EXPECT_EQ(toHex(client->receiveFrame()), toHex(referenceFrame("\x01"
                                                                  "2,12,\x02gF200001\x03")));
    EXPECT_TRUE(sim.process().waitForLine("sent 1 \\x012,12,\\x02gF200001\\x03"));
}

TEST(ServerSimTest, ACommandTypedBeforeAnyLogInWaitsForOne) {
    ServerSim sim({"--keepalive", "0"});
    sim.process().write("F1001000early\n");
    auto client = sim.loggedInClient();
    EXPECT_EQ(client->receiveFrame(), referenceFrame("\x02"
                                                     "F1001000early\x03"));
}

TEST(ServerSimTest, SendsKeepAlivesOnceLoggedIn) {
    ServerSim sim({"--keepalive", "0.1"});
    auto client = sim.loggedInClient();
    EXPECT_EQ(toHex(client->receiveFrame()), kKeepAliveFrame);
    EXPECT_EQ(toHex(client->receiveFrame()), kKeepAliveFrame);
}

TEST(ServerSimTest, PlaysACommandFileFromTheFirstLogIn) {
    const std::string path = ::testing::TempDir() + "server_commands.txt";
    {
        std::ofstream file(path);
        file << "# two commands\nsleep 0.05\nF1001000one\nrepeat 2\n  ack=7 F1001000two\nend\n";
    }
    ServerSim sim({"--keepalive", "0", "--commands", path});
    auto client = sim.loggedInClient();

    EXPECT_EQ(client->receiveFrame(), referenceFrame("\x02"
                                                     "F1001000one\x03"));
    EXPECT_EQ(client->receiveFrame(), referenceFrame("\x01"
                                                     "1,7,\x02"
                                                     "F1001000two\x03"));
    EXPECT_EQ(client->receiveFrame(), referenceFrame("\x01"
                                                     "2,7,\x02"
                                                     "F1001000two\x03"));
}

TEST(ServerSimTest, TellsConnectionsApartAndSendsToTheOneNamed) {
    ServerSim sim({"--keepalive", "0"});
    auto first = sim.loggedInClient();
    auto second = sim.loggedInClient();

    first->send(referenceFrame(Bytes(kNulPrefix) + "100,1000,GPS,one"));
    EXPECT_TRUE(sim.process().waitForLine("message 1 fleet=100 unit=1000 type=GPS data=one"));
    second->send(referenceFrame(Bytes(kNulPrefix) + "100,1001,GPS,two"));
    EXPECT_TRUE(sim.process().waitForLine("message 2 fleet=100 unit=1001 type=GPS data=two"));

    sim.process().write("to=1 F1001000first\nF1001000newest\n");
    EXPECT_EQ(first->receiveFrame(), referenceFrame("\x02"
                                                    "F1001000first\x03"));
    EXPECT_EQ(second->receiveFrame(), referenceFrame("\x02"
                                                     "F1001000newest\x03"));
}

TEST(ServerSimFaultTest, ResetMidFrameSendsHalfAPacketThenResets) {
    ServerSim sim({"--keepalive", "0", "--reset-mid-frame"});
    auto client = sim.loggedInClient();
    const Bytes whole = referenceFrame(
        "\x02"
        "F1001000reset\x03");
    const Bytes half = whole.substr(0, whole.size() / 2);

    EXPECT_EQ(toHex(client->receive(half.size())), toHex(half));
    EXPECT_EQ(client->waitForEnd(), ECONNRESET);
    EXPECT_TRUE(sim.process().waitForLine("reset 1"));
}

TEST(ServerSimFaultTest, BadCrcSendsTheKeepAliveWithItsCrcSpoiled) {
    ServerSim sim({"--keepalive", "0", "--bad-crc"});
    auto client = sim.loggedInClient();
    EXPECT_EQ(toHex(client->receiveFrame()), "C0 41 94 78 C0");
}

TEST(ServerSimFaultTest, GarbageHoldsNoDelimiter) {
    ServerSim sim({"--keepalive", "0", "--garbage"});
    auto client = sim.loggedInClient();
    const Bytes garbage = client->receive(64);
    EXPECT_EQ(garbage.size(), 64U);
    EXPECT_EQ(garbage.find('\xC0'), Bytes::npos) << toHex(garbage);
}

TEST(ServerSimFaultTest, CloseAfterEndsTheConnectionInAnOrderlyWay) {
    ServerSim sim({"--close-after", "0.1"});
    WireClient client(sim.port());
    EXPECT_EQ(client.waitForEnd(), 0);
    EXPECT_TRUE(sim.process().waitForLine("disconnected 1"));
}

TEST(ServerSimFaultTest, StopReadingLeavesWhatTheClientSendsUnread) {
    ServerSim sim({"--stop-reading"});
    WireClient client(sim.port());
    ASSERT_TRUE(sim.process().waitForLine("connected 1"));
    // With nobody reading, the connection's buffers fill and a send would block.
    const Bytes block(std::size_t{64} * 1024, 'x');
    bool blocked = false;
    for (int i = 0; i < 1024 && !blocked; ++i) {
        blocked = ::send(client.fd(), block.data(), block.size(), MSG_DONTWAIT | MSG_NOSIGNAL) < 0;
    }
    EXPECT_TRUE(blocked);
}

TEST(ServerSimFaultTest, FaultsActOnTheFirstConnectionsOnly) {
    ServerSim sim({"--close-after", "0.05", "--fault-connections", "1", "--keepalive", "0.2"});
    WireClient first(sim.port());
    ASSERT_EQ(first.waitForEnd(), 0);

    // The second connection outlives the close time: its first keep-alive comes later still.
    auto second = sim.loggedInClient();
    EXPECT_EQ(toHex(second->receiveFrame()), kKeepAliveFrame);
    EXPECT_EQ(second->waitForEnd(0ms), -1);
}

TEST(ServerSimTest, RejectsAnUnknownOption) {
    ToolProcess sim(test::toolPath("mvsource-server-sim"), {"--frobnicate"});
    EXPECT_EQ(sim.waitExit(), 2);
    EXPECT_NE(sim.errorOutput().find("--frobnicate"), std::string::npos);
}

}  // namespace
}  // namespace mvs
