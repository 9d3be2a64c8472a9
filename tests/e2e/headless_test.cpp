// The real `mvsource --headless` between a pseudo-terminal playing the radio and a server on
// 127.0.0.1, as a service would run it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QByteArray>
#include <QHostAddress>
#include <QRegularExpression>
#include <QStringList>
#include <QTcpServer>
#include <cerrno>
#include <csignal>
#include <string>

#include "core/server/packet.h"
#include "e2e/line_process.h"
#include "fakes/temp_dir.h"
#include "posix/trace_file_writer.h"
#include "qt/event_loop_wait.h"
#include "qt/loopback_server.h"
#include "serial/pty.h"
#include "support/gateway_wire.h"

namespace mvs {
namespace {

using test::kLoginFrame;
using test::kOkFrame;
using test::waitUntil;

/// The program's standard output, gathered while the event loop runs.
class RunningProgram {
public:
    explicit RunningProgram(const QStringList& arguments)
        : process_(test::mvsourceProgram(), arguments, {}, ChildProcess::Stream::Pipe) {}

    // Each poll searches the whole output gathered so far, so text printed before the call counts
    // too; false means it did not appear in time.
    bool printed(const QByteArray& text) {
        return waitUntil([&] { return output().contains(text); });
    }
    /// Sends SIGTERM and waits for the end; the exit status, or -1 when it did not end.
    int terminate() {
        process_.signal(SIGTERM);
        return process_.waitForExit();
    }
    // Waits without sending a signal, for runs that must end by themselves.
    int finished() { return process_.waitForExit(); }
    [[nodiscard]] QByteArray output() { return QByteArray::fromStdString(process_.allText()); }
    QByteArray errorOutput() { return QByteArray::fromStdString(process_.errorOutput()); }

private:
    test::LineProcess process_;
};

class HeadlessTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no gateway is started against a
    // port nobody listens on.
    void SetUp() override { ASSERT_TRUE(server.isListening()); }

    // Points the gateway at this fixture's pseudo-terminal and server port; without the password
    // the file serves the configuration error test.
    QString writeSettings(bool withPassword) {
        return test::writeGatewaySettings(dir / "mvSource.ini", pty.name(), server.port(),
                                          withPassword);
    }

    test::TempDir dir;
    test::LoopbackServer server;
    test::Pty pty;
};

TEST_F(HeadlessTest, CarriesAPositionToTheServerAndEndsCleanlyOnSigterm) {
    RunningProgram gateway({"--headless", "--settings", writeSettings(true)});
    QTcpSocket* peer = server.accept();
    ASSERT_NE(peer, nullptr) << gateway.errorOutput().toStdString();
    EXPECT_EQ(test::readExactly(*peer, kLoginFrame.size()), kLoginFrame);
    peer->write(kOkFrame);
    // The position must wait for this line: a report that arrives while there is no connection to
    // the server is dropped, not kept for later.
    ASSERT_TRUE(gateway.printed(" Connected\n")) << gateway.output().toStdString();

    pty.send(test::kPositionFrame);
    QByteArray received;
    EXPECT_TRUE(waitUntil([&] {
        // TCP may deliver the packet in pieces, so the bytes are added up until the whole packet
        // is found.
        received += peer->readAll();
        return received.contains(test::positionPacket());
    }));
    EXPECT_TRUE(gateway.printed("<RX> Radio (100,1000) - GPS\n"));

    EXPECT_EQ(gateway.terminate(), 0);
    // Read after the exit, so that the lines printed during the shutdown are included.
    const QByteArray output = gateway.output();
    // The pattern below is stricter than this search: without the multiline option ^ matches only
    // at the very start, so a stamped <START> has to open the output.
    EXPECT_TRUE(output.contains("<START> Waiting for data...\n"));
    // Each line is stamped "yyyy/mm/dd hh:mm:ss ".
    EXPECT_TRUE(QRegularExpression("^\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d <START>")
                    .match(QString::fromUtf8(output))
                    .hasMatch())
        << output.toStdString();
}

TEST_F(HeadlessTest, AMissingPasswordIsAConfigurationErrorAndTouchesNothing) {
    RunningProgram gateway({"--headless", "--settings", writeSettings(false)});
    EXPECT_EQ(gateway.finished(), 78);
    EXPECT_TRUE(gateway.errorOutput().contains("--set-password primary"));
    EXPECT_TRUE(gateway.output().isEmpty());
    // A connection shows up only once the event loop has handled it, so without this step the next
    // check could pass although the gateway had called.
    test::drainQueuedEvents();
    EXPECT_FALSE(server.hasPendingConnection());
}

TEST_F(HeadlessTest, AMonitoringPortOrTraceFileAnotherHoldsEndsItWith78AndTouchesNothing) {
    // What another gateway would hold: a port listened on, a trace file being written.
    QTcpServer other;
    // Port 0 lets the system choose a free port, which the first case then hands to the gateway as
    // its monitoring port.
    ASSERT_TRUE(other.listen(QHostAddress::LocalHost, 0));
    const auto trace = dir / "site.pcapng";
    // Lives until the end of the test, so the file is still held while the gateway of the second
    // case tries to open it.
    TraceFileWriter otherTrace(trace);
    otherTrace.append("the other gateway's blocks");
    // Waits for the bytes to be in the file, because the last check compares the content with
    // exactly this text.
    ASSERT_TRUE(waitUntil([&] { return test::readFile(trace) == "the other gateway's blocks"; }));
    const QString port = "127.0.0.1:" + QString::number(other.serverPort());
    struct Case {
        const char* name;
        QStringList options;
        std::string said;
    };
    // The trace case monitors on port 0, so the trace file is the only thing that can be refused.
    // The holder its message names is this test process, hence the program name and pid taken from
    // here.
    const Case cases[] = {
        {"port",
         {"--monitor", port},
         "<ERROR> Monitor (" + port.toStdString() +
             ": The bound address is already in use; another program, perhaps another gateway, "
             "listens there: give each gateway a Monitor/Port of its own)\n"},
        {"trace",
         {"--monitor", "127.0.0.1:0", "--trace", QString::fromStdString(trace.string())},
         "<ERROR> Trace (" + trace.string() + ": written by " + program_invocation_short_name +
             " (process " + std::to_string(::getpid()) +
             "): give each gateway a trace file of its own)\n"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        QStringList arguments{"--headless", "--settings", writeSettings(true)};
        arguments += each.options;
        RunningProgram gateway(arguments);
        EXPECT_EQ(gateway.finished(), 78);
        const std::string output = gateway.output().toStdString();
        EXPECT_NE(output.find(each.said), std::string::npos) << output;
        // The log must show no attempt and the server must see no connection: together they show
        // that the gateway gave up before it started the link.
        EXPECT_EQ(output.find("Attempting to connect"), std::string::npos) << "no link started";
        test::drainQueuedEvents();
        EXPECT_FALSE(server.hasPendingConnection());
    }
    // Checked after both runs, so a gateway that emptied or extended the file before noticing its
    // holder would fail here.
    EXPECT_EQ(test::readFile(trace), "the other gateway's blocks") << "left as it was";
}

}  // namespace
}  // namespace mvs
