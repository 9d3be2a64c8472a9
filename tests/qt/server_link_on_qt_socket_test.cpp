// The server link on a real socket, with its tick run in the moment between the socket's own
// news of an end and the event that tells the link of it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QTcpSocket>
#include <algorithm>
#include <memory>
#include <string>

#include "core/server/packet.h"
#include "core/server/server_link.h"
#include "core/version.h"
#include "fakes/fake_timer.h"
#include "fakes/recording_link_host.h"
#include "qt/event_loop_wait.h"
#include "qt/loopback_server.h"
#include "qt/qt_socket.h"

namespace mvs {
namespace {

using test::drainQueuedEvents;
using test::LoopbackServer;
using test::waitUntil;
using ::testing::Contains;
using ::testing::HasSubstr;

class ServerLinkOnQtSocketTest : public ::testing::Test {
protected:
    ServerLinkOnQtSocketTest() {
        host.config.serverIP[0] = "127.0.0.1";
        host.config.serverPassword[0] = "secret";
        SocketEvents events;
        events.onConnect = [this] { link.wsZantor_Connect(); };
        events.onDataArrival = [this] { link.wsZantor_DataArrival(); };
        events.onClose = [this] { link.wsZantor_Close(); };
        events.onError = [this](int number, const std::string& description) {
            link.wsZantor_Error(number, description);
        };
        socket.setEvents(std::move(events));
    }

    void SetUp() override { ASSERT_TRUE(server.isListening()); }

    /// The tick that starts an attempt to `port`.
    void attemptTo(int port) {
        host.config.serverPort[0] = port;
        link.startAttempts(true);
        link.Timer2_Timer();
    }

    [[nodiscard]] long attempts() const {
        return std::count_if(host.log.begin(), host.log.end(), [](const std::string& line) {
            return line.starts_with("Attempting to connect");
        });
    }

    LoopbackServer server;
    test::RecordingLinkHost host;
    test::FakeTimer timer;
    std::unique_ptr<QTcpSocket> ownQt_ = std::make_unique<QTcpSocket>();
    QTcpSocket* qt_ = ownQt_.get();  // the Qt socket inside `socket`, for driving Qt directly
    QtSocket socket{std::move(ownQt_)};
    ServerLink link{kPrimaryConnection, socket, timer, host, host};
};

TEST_F(ServerLinkOnQtSocketTest, ACloseByTheServerBeforeTheFirstTickIsLoggedAndRetriedLater) {
    attemptTo(server.port());
    QTcpSocket* peer = server.accept();
    ASSERT_NE(peer, nullptr);
    ASSERT_TRUE(waitUntil([this] { return timer.interval() == kTickNow; }))
        << "the connect event was not handled";

    // The server reads the log-in, so that its close is an orderly one and not a reset.
    const Bytes login = FormPacket("K" + std::to_string(kLoginVersionNumber) + ":secret");
    ASSERT_EQ(test::readExactly(*peer, static_cast<qsizetype>(login.size())).size(),
              static_cast<qsizetype>(login.size()));

    // The server closes; Qt sees it, and the close event is queued but not yet delivered when
    // the tick that follows the connect runs.
    peer->disconnectFromHost();
    ASSERT_TRUE(qt_->waitForDisconnected(5000));
    link.Timer2_Timer();
    ASSERT_TRUE(drainQueuedEvents());

    EXPECT_THAT(host.log, Contains("Zantor forced disconnection..."));
    EXPECT_EQ(attempts(), 1) << "the tick started a new attempt over the close";
    EXPECT_EQ(timer.interval(), kRetryInterval);
    EXPECT_EQ(link.Tag(), tag::kIdle);
}

TEST_F(ServerLinkOnQtSocketTest, ARefusedAttemptIsLoggedAndRetriedLaterEvenWithATickBetween) {
    attemptTo(LoopbackServer::refusingPort());
    ASSERT_FALSE(qt_->waitForConnected(5000));  // the refusal is queued, not delivered
    link.Timer2_Timer();
    ASSERT_TRUE(drainQueuedEvents());

    EXPECT_THAT(host.log, Contains(HasSubstr("Zantor Connection Error (")));
    EXPECT_EQ(attempts(), 1);
    EXPECT_EQ(timer.interval(), kRetryInterval);
}

}  // namespace
}  // namespace mvs
