#include "core/server/server_link.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/server/packet.h"
#include "fakes/fake_socket.h"
#include "fakes/fake_timer.h"
#include "fakes/recording_link_host.h"

namespace mvs {
namespace {

using Log = std::vector<std::string>;
using Payloads = std::vector<Bytes>;

/// A source message's payload: six NUL bytes, then the text.
Bytes nul6(std::string_view text) {
    return Bytes(6, '\0') + std::string(text);
}

class ServerLinkTest : public ::testing::Test {
protected:
    ServerLinkTest() {
        host.config.serverPassword = {"secret", "mail"};
        host.config.serverIP[1] = "10.0.0.2";
        host.config.serverPort[1] = 4000;
    }

    ServerLink& link(int i) { return links[static_cast<std::size_t>(i)]; }
    test::FakeSocket& socket(int i) { return sockets[static_cast<std::size_t>(i)]; }
    test::FakeTimer& timer(int i) { return timers[static_cast<std::size_t>(i)]; }

    /// The first attempt after a restart: the tick that starts the connect.
    void attempt(int i) {
        link(i).startAttempts(true);
        link(i).Timer2_Timer();
        ASSERT_EQ(socket(i).state(), kSocketConnecting);
    }
    void connect(int i) {
        attempt(i);
        socket(i).setState(kSocketConnected);
        link(i).wsZantor_Connect();
    }
    void serverSends(int i, const Payloads& payloads) {
        for (const Bytes& p : payloads) {
            socket(i).incoming += FormPacket(p);
        }
        link(i).wsZantor_DataArrival();
    }
    void logIn(int i) {
        connect(i);
        link(i).Timer2_Timer();
        serverSends(i, {"OK"});
        ASSERT_EQ(link(i).Tag(), tag::kLoggedIn);
    }
    void ticks(int i, int count) {
        for (int n = 0; n < count; ++n) {
            link(i).Timer2_Timer();
        }
    }
    /// The payloads of every frame the link has sent, in order.
    Payloads sentPayloads(int i) {
        Payloads out;
        Deframer deframer;
        for (const Bytes& frame : socket(i).sent) {
            deframer.feed(
                frame, [&](std::string_view p) { out.emplace_back(p); },
                [] { ADD_FAILURE() << "the link sent a broken frame"; });
        }
        return out;
    }
    void forget() {
        host.clear();
        for (auto& s : sockets) {
            s.sent.clear();
        }
    }

    test::RecordingLinkHost host;
    std::array<test::FakeSocket, 2> sockets;
    std::array<test::FakeTimer, 2> timers;
    std::array<ServerLink, 2> links{ServerLink{0, sockets[0], timers[0], host, host},
                                    ServerLink{1, sockets[1], timers[1], host, host}};
};

// ---------------------------------------------------------------------------------------------
// The life of one connection: from / event / to / next tick.

enum class From : std::uint8_t {
    Closed,             // after a restart, nothing attempted yet
    Attempting,         // connect started, no outcome yet
    JustConnected,      // connect event handled, log-in sent, Tag 0
    AwaitingTag2,       // two ticks after the connect without a reply
    LoggedIn,           // Tag 100
    LoggedInSilent111,  // eleven ticks after the last good frame
    SocketInError,      // the socket reports state 9 with Tag 0
    ClosedAfterLogIn,   // the socket reports state 0 though the counter says logged in
};

enum class Event : std::uint8_t { Tick, TickConnectFails, Connect, Close, Error, WouldBlock };

struct TransitionCase {
    const char* name;
    int index;
    From from;
    Event event;
    int tag;
    int state;
    int closes;
    int connects;
    std::optional<int> interval;  ///< nullopt: the timer is left as it was
    const char* panel;            ///< nullptr: no panel text written
    Log log;
    Payloads sent;
};

std::ostream& operator<<(std::ostream& out, const TransitionCase& c) {
    return out << c.name;
}

class TransitionTest : public ServerLinkTest, public ::testing::WithParamInterface<TransitionCase> {
protected:
    void driveTo(int i, From from) {
        switch (from) {
            case From::Closed:
                link(i).startAttempts(true);
                break;
            case From::Attempting:
                attempt(i);
                break;
            case From::JustConnected:
                connect(i);
                break;
            case From::AwaitingTag2:
                connect(i);
                ticks(i, 2);
                break;
            case From::LoggedIn:
                logIn(i);
                break;
            case From::LoggedInSilent111:
                logIn(i);
                ticks(i, 11);
                break;
            case From::SocketInError:
                attempt(i);
                socket(i).setState(kSocketError);
                break;
            case From::ClosedAfterLogIn:
                logIn(i);
                socket(i).setState(kSocketClosed);
                break;
        }
    }
    void raise(int i, Event event) {
        switch (event) {
            case Event::Tick:
                link(i).Timer2_Timer();
                break;
            case Event::TickConnectFails:
                socket(i).failConnect = "Host not found";
                link(i).Timer2_Timer();
                break;
            case Event::Connect:
                socket(i).setState(kSocketConnected);
                link(i).wsZantor_Connect();
                break;
            case Event::Close:
                link(i).wsZantor_Close();
                break;
            case Event::Error:
                link(i).wsZantor_Error(10061, "Connection refused");
                break;
            case Event::WouldBlock:
                link(i).wsZantor_Error(kWouldBlockError, "Would block");
                break;
        }
    }
};

TEST_P(TransitionTest, MovesTheLinkAndSetsTheNextTick) {
    const TransitionCase& c = GetParam();
    const int i = c.index;
    host.config.separateEmail = true;
    driveTo(i, c.from);
    forget();
    const int closesBefore = socket(i).closes;
    const std::size_t connectsBefore = socket(i).connects.size();
    const int intervalBefore = timer(i).interval();
    const int restartsBefore = timer(i).restarts;

    raise(i, c.event);

    EXPECT_EQ(link(i).Tag(), c.tag);
    EXPECT_EQ(socket(i).state(), c.state);
    EXPECT_EQ(socket(i).closes - closesBefore, c.closes);
    EXPECT_EQ(socket(i).connects.size() - connectsBefore, static_cast<std::size_t>(c.connects));
    if (c.interval) {
        EXPECT_EQ(timer(i).interval(), *c.interval);
        EXPECT_TRUE(timer(i).isEnabled());
        EXPECT_GT(timer(i).restarts, restartsBefore) << "the countdown starts again";
    } else {
        EXPECT_EQ(timer(i).interval(), intervalBefore);
        EXPECT_EQ(timer(i).restarts, restartsBefore);
    }
    if (c.panel != nullptr) {
        const Panel expectedPanel = i == 0 ? Panel::Net : Panel::Net2;
        EXPECT_EQ(host.panels, (std::vector{std::pair{expectedPanel, std::string(c.panel)}}));
    } else {
        EXPECT_TRUE(host.panels.empty());
    }
    EXPECT_EQ(host.log, c.log);
    EXPECT_EQ(sentPayloads(i), c.sent);
}

constexpr const char* kNotConnected0 = "Not Connected to Zantor ";
constexpr const char* kNotConnected1 = "Not Connected to Email Zantor ";

INSTANTIATE_TEST_SUITE_P(
    Connection, TransitionTest,
    ::testing::Values(
        TransitionCase{"ClosedTickStartsAnAttempt", 0, From::Closed, Event::Tick, 0,
                       kSocketConnecting, 0, 1, 10000, kNotConnected0,
                       Log{"Attempting to connect to Zantor [127.0.0.1]..."}, Payloads{}},
        TransitionCase{"AttemptThatCannotStartRetriesIn30s", 0, From::Closed,
                       Event::TickConnectFails, 0, kSocketClosed, 0, 1, 30000, kNotConnected0,
                       Log{"Attempting to connect to Zantor [127.0.0.1]...",
                           "Could not connect to Server (Host not found)"},
                       Payloads{}},
        TransitionCase{"AttemptingTickWaits", 0, From::Attempting, Event::Tick, 0,
                       kSocketConnecting, 0, 0, std::nullopt, nullptr, Log{}, Payloads{}},
        TransitionCase{"ConnectSendsTheLogInAndTicksAtOnce", 0, From::Attempting, Event::Connect, 0,
                       kSocketConnected, 0, 0, 1, nullptr, Log{}, Payloads{"K3035:secret"}},
        TransitionCase{"AttemptErrorClosesAndRetriesIn30s", 0, From::Attempting, Event::Error, 0,
                       kSocketClosed, 1, 0, 30000, nullptr,
                       Log{"Zantor Connection Error (Connection refused)"}, Payloads{}},
        TransitionCase{"WouldBlockIsIgnoredWhileAttempting", 0, From::Attempting, Event::WouldBlock,
                       0, kSocketConnecting, 0, 0, std::nullopt, nullptr, Log{}, Payloads{}},
        TransitionCase{"FirstTickAfterConnectCountsOne", 0, From::JustConnected, Event::Tick, 1,
                       kSocketConnected, 0, 0, 10000, nullptr, Log{}, Payloads{}},
        TransitionCase{"TickReachingThreeIsTheLogInTimeout", 0, From::AwaitingTag2, Event::Tick, 0,
                       kSocketClosed, 1, 0, 30000, kNotConnected0,
                       Log{"<DISCONNECT> Zantor Timeout"}, Payloads{}},
        TransitionCase{"ServerClosesBeforeLogIn", 0, From::JustConnected, Event::Close, 0,
                       kSocketClosed, 1, 0, 30000, kNotConnected0,
                       Log{"Zantor forced disconnection..."}, Payloads{}},
        TransitionCase{"LoggedInTickSendsTheKeepAlive", 0, From::LoggedIn, Event::Tick, 101,
                       kSocketConnected, 0, 0, 10000, nullptr, Log{}, Payloads{"A"}},
        TransitionCase{"TickReaching112IsTheLinkTimeout", 0, From::LoggedInSilent111, Event::Tick,
                       0, kSocketClosed, 1, 0, 30000, kNotConnected0,
                       Log{"<DISCONNECT> Zantor Timeout"}, Payloads{}},
        TransitionCase{"ServerClosesALoggedInLink", 0, From::LoggedIn, Event::Close, 0,
                       kSocketClosed, 1, 0, 30000, kNotConnected0,
                       Log{"Zantor forced disconnection..."}, Payloads{}},
        TransitionCase{"ErrorOnALoggedInLink", 0, From::LoggedIn, Event::Error, 0, kSocketClosed, 1,
                       0, 30000, nullptr, Log{"Zantor Connection Error (Connection refused)"},
                       Payloads{}},
        TransitionCase{"WouldBlockIsIgnoredWhileLoggedIn", 0, From::LoggedIn, Event::WouldBlock,
                       100, kSocketConnected, 0, 0, std::nullopt, nullptr, Log{}, Payloads{}},
        // An event that finds the socket closed already does not close it again, but the
        // counter no longer claims a log-in.
        TransitionCase{"ErrorOnAClosedSocketOnlyForgetsTheLogIn", 0, From::ClosedAfterLogIn,
                       Event::Error, 0, kSocketClosed, 0, 0, std::nullopt, nullptr,
                       Log{"Zantor Connection Error (Connection refused)"}, Payloads{}},
        TransitionCase{"CloseOnAClosedSocketRetriesWithoutClosingAgain", 0, From::ClosedAfterLogIn,
                       Event::Close, 0, kSocketClosed, 0, 0, 30000, kNotConnected0,
                       Log{"Zantor forced disconnection..."}, Payloads{}},
        TransitionCase{"SocketInErrorIsClosedBeforeTheNextAttempt", 0, From::SocketInError,
                       Event::Tick, 0, kSocketConnecting, 1, 1, 10000, kNotConnected0,
                       Log{"Attempting to connect to Zantor [127.0.0.1]..."}, Payloads{}},
        TransitionCase{"EmailTickStartsAnAttempt", 1, From::Closed, Event::Tick, 0,
                       kSocketConnecting, 0, 1, 10000, kNotConnected1,
                       Log{"Attempting to connect to Email Zantor [10.0.0.2]..."}, Payloads{}},
        TransitionCase{"EmailConnectSendsItsOwnPassword", 1, From::Attempting, Event::Connect, 0,
                       kSocketConnected, 0, 0, 1, nullptr, Log{}, Payloads{"K3035:mail"}},
        TransitionCase{"EmailLinkTimeout", 1, From::LoggedInSilent111, Event::Tick, 0,
                       kSocketClosed, 1, 0, 30000, kNotConnected1,
                       Log{"<DISCONNECT> Email Zantor Timeout"}, Payloads{}},
        TransitionCase{"EmailServerCloses", 1, From::LoggedIn, Event::Close, 0, kSocketClosed, 1, 0,
                       30000, kNotConnected1, Log{"Email Zantor forced disconnection..."},
                       Payloads{}},
        TransitionCase{"EmailError", 1, From::Attempting, Event::Error, 0, kSocketClosed, 1, 0,
                       30000, nullptr, Log{"Email Zantor Connection Error (Connection refused)"},
                       Payloads{}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(ServerLinkTest, AttemptGoesToTheConfiguredAddressAndPort) {
    host.config.separateEmail = true;
    attempt(0);
    attempt(1);
    EXPECT_EQ(socket(0).connects, (std::vector<test::FakeSocket::Endpoint>{{"127.0.0.1", 3607}}));
    EXPECT_EQ(socket(1).connects, (std::vector<test::FakeSocket::Endpoint>{{"10.0.0.2", 4000}}));
}

TEST_F(ServerLinkTest, EmailConnectionIsNeverAttemptedWithoutSeparateEmail) {
    link(1).startAttempts(false);
    EXPECT_FALSE(timer(1).isEnabled());
    ticks(1, 3);  // even a stray tick does nothing
    EXPECT_TRUE(socket(1).connects.empty());
    EXPECT_TRUE(host.log.empty());
    EXPECT_TRUE(host.panels.empty());
}

TEST_F(ServerLinkTest, ServerThatNeverAnswersTimesOutAndIsTriedAgain) {
    connect(0);
    EXPECT_EQ(timer(0).interval(), kTickNow);
    link(0).Timer2_Timer();  // the immediate tick
    EXPECT_EQ(link(0).Tag(), 1);
    link(0).Timer2_Timer();
    EXPECT_EQ(link(0).Tag(), 2);
    EXPECT_EQ(socket(0).state(), kSocketConnected);
    link(0).Timer2_Timer();  // about 20 s after the connect
    EXPECT_EQ(socket(0).state(), kSocketClosed);
    EXPECT_EQ(timer(0).interval(), kRetryInterval);
    link(0).Timer2_Timer();  // 30 s later
    EXPECT_EQ(socket(0).state(), kSocketConnecting);
    EXPECT_EQ(host.log,
              (Log{"Attempting to connect to Zantor [127.0.0.1]...", "<DISCONNECT> Zantor Timeout",
                   "Attempting to connect to Zantor [127.0.0.1]..."}));
    EXPECT_EQ(sentPayloads(0), Payloads{"K3035:secret"});
}

TEST_F(ServerLinkTest, SilentServerIsClosedByTheTwelfthTickAndAFrameRestartsTheCount) {
    logIn(0);
    forget();
    ticks(0, 6);
    serverSends(0, {"A"});  // the server's keep-alive
    EXPECT_EQ(link(0).Tag(), tag::kLoggedIn);
    ticks(0, 11);
    EXPECT_TRUE(link(0).isLoggedIn());
    EXPECT_EQ(sentPayloads(0), Payloads(17, "A"));
    link(0).Timer2_Timer();
    EXPECT_FALSE(link(0).isLoggedIn());
    EXPECT_EQ(host.log, Log{"<DISCONNECT> Zantor Timeout"});
}

TEST_F(ServerLinkTest, KeepAliveSaysBWhileTheComPortIsDown) {
    host.portDown = true;
    logIn(0);
    link(0).Timer2_Timer();
    host.portDown = false;
    link(0).Timer2_Timer();
    EXPECT_EQ(sentPayloads(0), (Payloads{"K3035:secret", "B", "B", "A"}));
}

// ---------------------------------------------------------------------------------------------
// Replies to the log-in.

struct ReplyCase {
    const char* name;
    int index;
    Bytes reply;
    Log log;
    const char* panel;  ///< nullptr: panel left alone
    bool logsIn;
    bool refused;  ///< next tick in 60 s
};

std::ostream& operator<<(std::ostream& out, const ReplyCase& c) {
    return out << c.name;
}

class ReplyTest : public ServerLinkTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(ReplyTest, ActsOnTheLogInReply) {
    const ReplyCase& c = GetParam();
    const int i = c.index;
    host.config.separateEmail = true;
    connect(i);
    link(i).Timer2_Timer();
    forget();
    const int restartsBefore = timer(i).restarts;

    serverSends(i, {c.reply});

    EXPECT_EQ(host.log, c.log);
    if (c.panel != nullptr) {
        const Panel expectedPanel = i == 0 ? Panel::Net : Panel::Net2;
        EXPECT_EQ(host.panels, (std::vector{std::pair{expectedPanel, std::string(c.panel)}}));
    } else {
        EXPECT_TRUE(host.panels.empty());
    }
    EXPECT_EQ(link(i).Tag(), c.logsIn ? tag::kLoggedIn : 1);
    EXPECT_EQ(link(i).isLoggedIn(), c.logsIn);
    EXPECT_EQ(sentPayloads(i), c.logsIn ? Payloads{"A"} : Payloads{});
    EXPECT_EQ(host.goodFrames, c.logsIn ? std::vector{i} : std::vector<int>{});
    EXPECT_TRUE(host.commands.empty());
    EXPECT_EQ(host.backgroundChecks, 1);
    if (c.refused) {
        EXPECT_EQ(timer(i).interval(), kRefusedLoginInterval);
        EXPECT_TRUE(timer(i).isEnabled());
        EXPECT_GT(timer(i).restarts, restartsBefore);
    } else {
        EXPECT_EQ(timer(i).interval(), kTickInterval);
        EXPECT_EQ(timer(i).restarts, restartsBefore);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Replies, ReplyTest,
    ::testing::Values(
        ReplyCase{"Ok", 0, "OK", Log{"Connected"}, "Connected to Zantor ", true, false},
        ReplyCase{"EmailOk", 1, "OK", Log{"Email Connected"}, "Connected to Email Zantor ", true,
                  false},
        ReplyCase{"Update", 0, "UPDATE", Log{"Connected. Source update available!"},
                  "Connected - update available ", true, false},
        ReplyCase{"EmailUpdate", 1, "UPDATE", Log{"Connected. Source update available!"},
                  "Email Connected - update available ", true, false},
        ReplyCase{"Inactive", 0, "INACTIVE",
                  Log{"<WARNING> Zantor has set this source to be inactive"}, "Source Inactive! ",
                  true, false},
        ReplyCase{"EmailInactive", 1, "INACTIVE",
                  Log{"<WARNING> Email Zantor has set this source to be inactive"},
                  "Email Source Inactive! ", true, false},
        ReplyCase{"PasswordInUse", 0, "CNTD", Log{"Password in use by another Source!"}, nullptr,
                  false, true},
        ReplyCase{"EmailPasswordInUse", 1, "CNTD", Log{"Password in use by another Source!"},
                  nullptr, false, true},
        ReplyCase{"BadPassword", 0, "BADPASS", Log{"Invalid Password!"}, nullptr, false, true},
        ReplyCase{"EmailBadPassword", 1, "BADPASS", Log{"Invalid Password!"}, nullptr, false, true},
        ReplyCase{"OtherCaseIsNoReply", 0, "ok", Log{}, nullptr, false, false},
        ReplyCase{"TrailingBlankIsNoReply", 0, "OK ", Log{}, nullptr, false, false},
        ReplyCase{"KeepAliveBeforeLogInIsIgnored", 0, "A", Log{}, nullptr, false, false},
        ReplyCase{"CommandBeforeLogInIsIgnored", 0, nul6("2,100,Hello"), Log{}, nullptr, false,
                  false}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(ServerLinkTest, KeepAliveRightAfterLogInSaysBWhileTheComPortIsDown) {
    host.portDown = true;
    logIn(0);
    EXPECT_EQ(sentPayloads(0), (Payloads{"K3035:secret", "B"}));
}

// A refused log-in is given up by the log-in time-out, 60 to 70 s after the refusal: the tick
// that follows the refusal comes 60 s later, and the ticks counted before it still count, the
// one the refusal cancelled included.
struct RefusalCase {
    const char* name;
    const char* reply;
    int ticksBeforeRefusal;  ///< 0: refused before the tick that follows the connect
    int ticksUntilGivenUp;   ///< the first comes 60 s after the refusal, the rest 10 s apart
};

class RefusedLogInTest : public ServerLinkTest,
                         public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusedLogInTest, IsGivenUpByTheLogInTimeout) {
    const RefusalCase& c = GetParam();
    connect(0);
    ticks(0, c.ticksBeforeRefusal);
    serverSends(0, {c.reply});
    ASSERT_EQ(timer(0).interval(), kRefusedLoginInterval);
    for (int tick = 1; tick < c.ticksUntilGivenUp; ++tick) {
        link(0).Timer2_Timer();
        EXPECT_EQ(socket(0).state(), kSocketConnected) << "given up at tick " << tick;
        EXPECT_EQ(timer(0).interval(), kTickInterval);
    }
    link(0).Timer2_Timer();
    EXPECT_EQ(socket(0).state(), kSocketClosed) << "not given up in time";
    EXPECT_EQ(timer(0).interval(), kRetryInterval);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, RefusedLogInTest,
    ::testing::Values(RefusalCase{"InUseBeforeTheFirstTick", "CNTD", 0, 2},
                      RefusalCase{"BadPasswordBeforeTheFirstTick", "BADPASS", 0, 2},
                      RefusalCase{"InUseAfterTheFirstTick", "CNTD", 1, 2},
                      RefusalCase{"BadPasswordAfterTheFirstTick", "BADPASS", 1, 2},
                      RefusalCase{"InUseAfterTheSecondTick", "CNTD", 2, 1}),
    [](const auto& row) { return std::string(row.param.name); });

// ---------------------------------------------------------------------------------------------
// Frames of a logged-in server.

TEST_F(ServerLinkTest, ServerKeepAliveResetsTheCounterAndNothingElse) {
    logIn(0);
    ticks(0, 5);
    forget();
    serverSends(0, {"A"});
    EXPECT_EQ(link(0).Tag(), tag::kLoggedIn);
    EXPECT_EQ(host.goodFrames, std::vector{0});
    EXPECT_EQ(host.backgroundChecks, 1);
    EXPECT_TRUE(host.commands.empty());
    EXPECT_TRUE(host.log.empty());
    EXPECT_TRUE(socket(0).sent.empty());
}

TEST_F(ServerLinkTest, EveryOtherFrameWhileLoggedInIsACommandLogInRepliesIncluded) {
    host.config.separateEmail = true;
    logIn(1);
    forget();
    serverSends(1, {"OK", nul6("2,100,Hello"), "B"});
    EXPECT_EQ(host.commands,
              (std::vector<std::pair<int, Bytes>>{{1, "OK"}, {1, nul6("2,100,Hello")}, {1, "B"}}));
    EXPECT_EQ(host.goodFrames, (std::vector{1, 1, 1}));
    EXPECT_TRUE(host.log.empty());
}

TEST_F(ServerLinkTest, ChunkWithTheLogInReplyAndACommandTreatsTheCommandAsLoggedInTraffic) {
    connect(0);
    link(0).Timer2_Timer();
    serverSends(0, {"OK", "2,100,Hello"});
    EXPECT_EQ(host.log, (Log{"Attempting to connect to Zantor [127.0.0.1]...", "Connected"}));
    EXPECT_EQ(host.commands, (std::vector<std::pair<int, Bytes>>{{0, "2,100,Hello"}}));
}

TEST_F(ServerLinkTest, BadFrameIsReportedAndTheNextFrameStillArrives) {
    logIn(0);
    forget();
    Bytes broken = FormPacket("2,100,Hello");
    broken[3] = 'X';
    socket(0).incoming = broken + FormPacket("3,100,Again");
    link(0).wsZantor_DataArrival();
    EXPECT_EQ(host.log, Log{"<RX> Zantor ??"});
    EXPECT_EQ(host.commands, (std::vector<std::pair<int, Bytes>>{{0, "3,100,Again"}}));
}

TEST_F(ServerLinkTest, FrameSplitOverSeveralChunksArrivesOnce) {
    logIn(0);
    forget();
    const Bytes frame = FormPacket("2,100,Hello");
    for (const char c : frame) {
        socket(0).incoming = Bytes(1, c);
        link(0).wsZantor_DataArrival();
    }
    EXPECT_EQ(host.commands, (std::vector<std::pair<int, Bytes>>{{0, "2,100,Hello"}}));
}

TEST_F(ServerLinkTest, InterleavedChunksOfTheTwoConnectionsDoNotSpoilEachOther) {
    host.config.separateEmail = true;
    logIn(0);
    logIn(1);
    forget();
    const Bytes first = FormPacket("1,100,ToPrimary");
    socket(0).incoming = first.substr(0, 5);
    link(0).wsZantor_DataArrival();
    serverSends(1, {"1,100,ToEmail"});
    socket(0).incoming = first.substr(5);
    link(0).wsZantor_DataArrival();
    EXPECT_TRUE(host.log.empty());
    EXPECT_EQ(host.commands,
              (std::vector<std::pair<int, Bytes>>{{1, "1,100,ToEmail"}, {0, "1,100,ToPrimary"}}));
}

TEST_F(ServerLinkTest, NewConnectionStartsWithAFreshDeframer) {
    connect(0);
    socket(0).incoming = FormPacket("UPDATE").substr(0, 5);  // the old connection breaks off
    link(0).wsZantor_DataArrival();
    link(0).wsZantor_Close();
    link(0).Timer2_Timer();
    socket(0).setState(kSocketConnected);
    link(0).wsZantor_Connect();
    link(0).Timer2_Timer();
    host.clear();
    serverSends(0, {"OK"});
    EXPECT_EQ(host.log, Log{"Connected"});
    EXPECT_TRUE(link(0).isLoggedIn());
}

TEST_F(ServerLinkTest, FailingCommandIntakeIsLoggedAndTheRestOfTheChunkStillArrives) {
    logIn(0);
    forget();
    host.onCommand = [](int, const Bytes& payload) {
        if (payload == "1,100,First") {
            throw std::runtime_error("stack full");
        }
    };
    serverSends(0, {"1,100,First", "1,100,Second"});
    EXPECT_EQ(host.log, Log{"<ERROR> DataArrival (stack full)"});
    EXPECT_EQ(host.commands.size(), 2U);
    EXPECT_TRUE(link(0).isLoggedIn());
}

TEST_F(ServerLinkTest, FailureInATickIsLoggedWithTheTimersName) {
    host.failBackground = "out of colours";
    attempt(0);
    EXPECT_EQ(host.log, (Log{"Attempting to connect to Zantor [127.0.0.1]...",
                             "<ERROR> Email Connection Timer (out of colours)"}));
}

TEST_F(ServerLinkTest, FailureInACloseEventIsIgnoredSilently) {
    logIn(0);
    forget();
    host.failBackground = "out of colours";
    link(0).wsZantor_Close();
    EXPECT_TRUE(host.log.empty());
    EXPECT_EQ(socket(0).state(), kSocketClosed);
    EXPECT_FALSE(link(0).isLoggedIn());
}

// ---------------------------------------------------------------------------------------------
// Restart, unload, and the bound on unsent data.

TEST_F(ServerLinkTest, UnloadClosesOnlyASocketThatIsNotClosed) {
    link(0).unload();
    EXPECT_EQ(socket(0).closes, 0);
    attempt(0);
    link(0).unload();
    EXPECT_EQ(socket(0).closes, 1);
    EXPECT_EQ(socket(0).state(), kSocketClosed);
    EXPECT_EQ(host.log, Log{"Attempting to connect to Zantor [127.0.0.1]..."})
        << "unload writes nothing to the log";
}

TEST_F(ServerLinkTest, RestartDisconnectsAConnectedLinkAndClosesAnyOther) {
    host.config.separateEmail = true;
    logIn(0);
    attempt(1);
    forget();
    link(0).restart();
    link(1).restart();
    EXPECT_EQ(host.log, Log{"<DISCONNECT> Zantor"});
    EXPECT_EQ(link(0).Tag(), tag::kIdle);
    EXPECT_EQ(socket(0).state(), kSocketClosed);
    EXPECT_EQ(socket(1).state(), kSocketClosed);
    EXPECT_EQ(socket(1).closes, 1);

    logIn(1);
    forget();
    link(1).restart();
    EXPECT_EQ(host.log, Log{"<DISCONNECT> Email Zantor"});
    EXPECT_EQ(link(1).Tag(), tag::kIdle);
}

TEST_F(ServerLinkTest, StartAttemptsTicksAtOnceOrNotAtAll) {
    link(0).startAttempts(true);
    EXPECT_TRUE(timer(0).isEnabled());
    EXPECT_EQ(timer(0).interval(), kTickNow);
    link(0).startAttempts(false);
    EXPECT_FALSE(timer(0).isEnabled());
}

struct BacklogCase {
    const char* name;
    int index;
    bool byKeepAlive;  ///< the send is the tick's keep-alive, else a source message
    std::size_t pending;
    Log log;  ///< empty: the link stays up
};

std::ostream& operator<<(std::ostream& out, const BacklogCase& c) {
    return out << c.name;
}

class BacklogTest : public ServerLinkTest, public ::testing::WithParamInterface<BacklogCase> {};

TEST_P(BacklogTest, TooMuchUnsentDataClosesTheLinkAsTimedOutAndTellsWhatWasLost) {
    const BacklogCase& c = GetParam();
    const int i = c.index;
    const bool closes = !c.log.empty();
    host.config.separateEmail = true;
    logIn(i);
    forget();
    socket(i).pending = c.pending;
    if (c.byKeepAlive) {
        link(i).Timer2_Timer();
    } else {
        InputString(link(0), link(1), true, "1,100,GPS", i == 1);
    }
    EXPECT_EQ(socket(i).sent.size(), 1U) << "the send itself goes out";
    EXPECT_EQ(link(i).isLoggedIn(), !closes);
    EXPECT_EQ(host.log, c.log);
    if (closes) {
        EXPECT_EQ(link(i).Tag(), tag::kIdle);
        EXPECT_EQ(socket(i).state(), kSocketClosed);
        EXPECT_EQ(timer(i).interval(), kRetryInterval);
        EXPECT_TRUE(timer(i).isEnabled());
    }
}

// The fake socket's count stands for everything unsent at the moment of the close, the
// message that overfilled it included.
INSTANTIATE_TEST_SUITE_P(
    UnsentData, BacklogTest,
    ::testing::Values(
        BacklogCase{"OneMebibyteIsStillTolerated", 0, false, 1U << 20U, Log{}},
        BacklogCase{"MoreClosesOnASourceMessageWhichIsWarnedOfAsUnsent", 0, false, (1U << 20U) + 1,
                    Log{"<DISCONNECT> Zantor Timeout (1048577 bytes dropped unsent)",
                        "<WARNING> No connection to Zantor"}},
        BacklogCase{"MoreClosesOnAKeepAlive", 0, true, (1U << 20U) + 1,
                    Log{"<DISCONNECT> Zantor Timeout (1048577 bytes dropped unsent)"}},
        BacklogCase{"EmailLinkToo", 1, false, (1U << 20U) + 2,
                    Log{"<DISCONNECT> Email Zantor Timeout (1048578 bytes dropped unsent)",
                        "<WARNING> No connection to Email Zantor"}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(ServerLinkTest, FramesAfterTheLinkClosedItselfInTheSameChunkAreDropped) {
    connect(0);
    link(0).Timer2_Timer();
    forget();
    socket(0).pending = (1U << 20U) + 1;  // the keep-alive after "OK" overflows the queue
    serverSends(0, {"OK", "UPDATE", "2,100,Hello"});
    EXPECT_EQ(host.log,
              (Log{"Connected", "<DISCONNECT> Zantor Timeout (1048577 bytes dropped unsent)"}));
    EXPECT_TRUE(host.commands.empty());
    EXPECT_TRUE(host.goodFrames.empty());
    EXPECT_EQ(link(0).Tag(), tag::kIdle);
}

// ---------------------------------------------------------------------------------------------
// InputString: which connection a source message takes.

struct RouteCase {
    const char* name;
    bool separateEmail;
    bool toEmail;
    bool primaryUp;
    bool emailUp;
    int sentOn;  ///< -1: dropped
    Log log;
};

std::ostream& operator<<(std::ostream& out, const RouteCase& c) {
    return out << c.name;
}

class RouteTest : public ServerLinkTest, public ::testing::WithParamInterface<RouteCase> {};

TEST_P(RouteTest, SendsOnTheTargetOrWarnsAndDrops) {
    const RouteCase& c = GetParam();
    host.config.separateEmail = true;  // only for bringing the links up
    if (c.primaryUp) {
        logIn(0);
    } else {
        connect(0);  // connected, still awaiting the log-in reply
    }
    if (c.emailUp) {
        logIn(1);
    }
    host.config.separateEmail = c.separateEmail;
    forget();

    InputString(link(0), link(1), c.separateEmail, "3,1234,STATUS,5", c.toEmail);

    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(sentPayloads(i), i == c.sentOn ? Payloads{nul6("3,1234,STATUS,5")} : Payloads{})
            << "connection " << i;
    }
    EXPECT_EQ(host.log, c.log);
}

INSTANTIATE_TEST_SUITE_P(
    Routing, RouteTest,
    ::testing::Values(RouteCase{"PrimaryTraffic", false, false, true, false, 0, Log{}},
                      RouteCase{"EmailTrafficWithoutSeparateEmailGoesToPrimary", false, true, true,
                                true, 0, Log{}},
                      RouteCase{"PrimaryTrafficWithSeparateEmail", true, false, true, true, 0,
                                Log{}},
                      RouteCase{"EmailTrafficWithSeparateEmail", true, true, true, true, 1, Log{}},
                      RouteCase{"EmailDownIsNotReplacedByPrimary", true, true, true, false, -1,
                                Log{"<WARNING> No connection to Email Zantor"}},
                      RouteCase{"PrimaryAwaitingLogIn", false, false, false, false, -1,
                                Log{"<WARNING> No connection to Zantor"}},
                      RouteCase{"EmailTrafficToADownPrimary", false, true, false, true, -1,
                                Log{"<WARNING> No connection to Zantor"}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(ServerLinkTest, LoggedInCounterWithoutAConnectedSocketIsNotLoggedIn) {
    logIn(0);
    socket(0).setState(kSocketPeerClosing);
    forget();
    InputString(link(0), link(1), false, "3,1234,GPS", false);
    EXPECT_TRUE(socket(0).sent.empty());
    EXPECT_EQ(host.log, Log{"<WARNING> No connection to Zantor"});
    EXPECT_FALSE(link(0).sendKeepAlive());
}

}  // namespace
}  // namespace mvs
