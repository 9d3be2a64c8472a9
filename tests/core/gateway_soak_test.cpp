// A week in the life of the gateway, in simulated time: the engine with its fake clock, timers,
// serial port and sockets, driven by a scheduler that fires each timer at its interval. Around
// it, a radio that reports, bursts, babbles without end, answers commands late or not at all,
// and is unplugged now and then (the port then comes back through Init); and two servers that
// accept, refuse, stop answering, close, turn down the log-in and send garbage, and flood the
// stack with commands faster than the radio answers them.
//
// Checked throughout: every source message produced while its connection was logged in reaches
// that connection exactly once and in order; no command stays on the stack long past its 10 s;
// buffers and the recent status list stay bounded; a link that lost its server is logged in
// again soon after the server is back.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/gateway.h"
#include "core/radio/radio_parser.h"
#include "core/radio/recent_status.h"
#include "core/server/packet.h"
#include "fakes/fake_scheduler.h"
#include "fakes/gateway_rig.h"

namespace mvs {
namespace {

using std::chrono::duration_cast;
using std::chrono::hours;
using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr auto kSoakLength = hours{24 * 7};
/// A link whose server is back must be logged in again within this time: the longest way back
/// is a refused log-in (60 s), the log-in time-out after it (10 s) and the retry (30 s).
constexpr auto kRecoveryBound = seconds{120};
/// Stack entries are given up after 10 whole seconds; that is noticed within a second or two.
constexpr std::int64_t kMaxPendingSeconds = 12;

constexpr std::string_view kSourcePrefix{"\0\0\0\0\0\0", 6};

// --- The operator's view ------------------------------------------------------------------------

/// A week of log lines does not fit a test: the view counts the lines that matter and keeps the
/// last few for a failure message.
class SoakView final : public GatewayView, public LogLineSink {
public:
    void logLine(const std::string& line) override {
        ++lines;
        const std::string_view text = std::string_view(line).substr(20);
        // The links' story: the radio's many lines would crowd it out.
        if (text.find("Radio") == std::string_view::npos && !text.starts_with("<BUFFER>")) {
            recent.push_back(line);
            if (recent.size() > 40) {
                recent.pop_front();
            }
        }
        if (text == "<WARNING> No connection to Zantor") {
            ++dropWarnings[0];
        } else if (text == "<WARNING> No connection to Email Zantor") {
            ++dropWarnings[1];
        } else if (text == "<RX> Zantor ??") {
            ++badFrames;
        } else if (text == "<BUFFER> Too many packets in memory") {
            ++stackFull;
        } else if (text.starts_with("<ERROR> ProcessData (frame of more than")) {
            ++babbleDropped;
        }
    }
    bool showFirstError(const std::string& /*text*/) override { return false; }
    void beep(Beep /*kind*/) override {}
    void setPanelText(Panel /*panel*/, const std::string& /*text*/) override {}
    void setPanelVisible(Panel /*panel*/, bool /*visible*/) override {}
    void setAlarm(bool /*on*/) override {}
    [[nodiscard]] bool isWarningOpen() const override { return warningOpen; }
    void showWarning(const std::string& /*message*/) override {
        warningOpen = true;
        ++warningsShown;
        if (onWarning) {
            onWarning();
        }
    }
    void closeWarning() override { warningOpen = false; }
    void restoreFromMinimized() override {}

    [[nodiscard]] std::string lastLines() const {
        std::string out;
        for (const std::string& line : recent) {
            out += "  " + line + "\n";
        }
        return out;
    }

    std::uint64_t lines = 0;
    std::deque<std::string> recent;
    std::array<std::uint64_t, kConnectionCount> dropWarnings{};
    std::uint64_t badFrames = 0;
    std::uint64_t stackFull = 0;
    std::uint64_t babbleDropped = 0;
    std::uint64_t warningsShown = 0;
    bool warningOpen = false;
    std::function<void()> onWarning;
};

// --- What a server may do -----------------------------------------------------------------------

enum class ServerMode : std::uint8_t {
    Accepting,     ///< logs in, answers keep-alives, sends commands
    Refusing,      ///< down: every connection attempt fails
    SilentLogin,   ///< takes the connection and never answers the log-in
    RefusedLogin,  ///< answers the log-in with "CNTD" or "BADPASS"
    Mute,          ///< logs in, then sends nothing at all
    Closing,       ///< logs in and closes the connection a little later
    Garbage,       ///< logs in and sends garbage between its packets
};
constexpr int kServerModes = 7;

const char* modeName(ServerMode mode) {
    static constexpr std::array<const char*, kServerModes> kNames{
        "accepting", "refusing", "silent at log-in", "refusing the log-in",
        "mute",      "closing",  "sending garbage"};
    return kNames[static_cast<std::size_t>(mode)];
}

struct FaultStats {
    int episodes = 0;
    std::uint64_t dropped = 0;  ///< source messages dropped while not logged in
    std::int64_t worstRecoveryMs = 0;
    std::int64_t totalRecoveryMs = 0;
    int recoveries = 0;
};

/// One server, as the gateway's connection `index` meets it.
struct ServerModel {
    ServerMode mode = ServerMode::Accepting;
    ServerMode lastFault = ServerMode::Accepting;
    SteadyTime modeSince{};
    bool outcomePending = false;  ///< a connect or refusal is on its way
    bool sessionActive = false;
    int closesAtStart = 0;      ///< the socket's close count when the session began
    std::uint64_t session = 0;  ///< counts sessions, so late actions know theirs is over
    bool loggedIn = false;      ///< the server has accepted this session's log-in
    Deframer reader;            ///< the gateway's packets
    Deframer mirror;            ///< what the gateway's deframer makes of this server's bytes
    std::optional<SteadyTime> recoveringSince;
    std::set<Bytes> awaitedAcks;  ///< ACK reports of commands sent, not yet reported
    int nextAckNumber = 1;
    std::array<FaultStats, kServerModes> stats{};
    std::uint64_t commandsSent = 0;
    std::uint64_t acksReceived = 0;
};

/// A frame on its way through the serial line, and what the gateway must make of it.
struct InTransit {
    std::optional<Bytes> message;
    int connection = 0;
    char responseCode = 0;  ///< '0', '1' or '2' for a response to a command, else 0
    int slot = -1;
};

class SoakWorld {
public:
    explicit SoakWorld(unsigned seed)
        : rng_(seed), rig_(settings(), view_), scheduler_(rig_.clock) {
        scheduler_.add(rig_.timer1, [this] { poll(); });
        scheduler_.add(rig_.timer2[0], [this] { rig_.gateway.Timer2_Timer(0); });
        scheduler_.add(rig_.timer2[1], [this] { rig_.gateway.Timer2_Timer(1); });
        scheduler_.add(rig_.timer3, [this] { rig_.gateway.Timer3_Timer(); });
        scheduler_.add(rig_.timer5, [this] { rig_.gateway.Timer5_Timer(); });
        scheduler_.afterEachStep([this] { serversLook(); });
        // The operator clicks the warning away after a while.
        view_.onWarning = [this] {
            scheduler_.after(milliseconds{pick(1000, 600000)}, [this] {
                if (view_.warningOpen) {
                    view_.warningOpen = false;
                    rig_.gateway.warningDismissed();
                }
            });
        };
    }

    void run(std::chrono::milliseconds length) {
        rig_.start();
        lastInit_ = now();
        scheduler_.sync();
        for (int i = 0; i < kConnectionCount; ++i) {
            servers_[static_cast<std::size_t>(i)].modeSince = now();
            scheduleModeChange(i);
            scheduleCommands(i);
            scheduleGarbage(i);
        }
        scheduleRadioTraffic();
        scheduleStatusStorm();
        scheduleUnplug();
        scheduleChecks();
        scheduler_.runFor(length);
        serversLook();
    }

    [[nodiscard]] bool failed() const { return !failure_.empty(); }
    [[nodiscard]] const std::string& failure() const { return failure_; }

    // What the test reads afterwards.
    std::array<std::vector<Bytes>, kConnectionCount> expected;
    std::array<std::vector<Bytes>, kConnectionCount> received;
    std::array<std::uint64_t, kConnectionCount> droppedNotLoggedIn{};
    std::uint64_t framesLostWithThePort = 0;
    std::uint64_t unplugs = 0;
    std::uint64_t storms = 0;
    std::uint64_t droppedAfterInit = 0;
    std::uint64_t failedReplugs = 0;
    std::int64_t worstReplugRecoveryMs = 0;
    std::uint64_t radioFrames = 0;
    std::size_t largestRecentStatus = 0;
    std::int64_t oldestPendingSeconds = 0;
    std::uint64_t radioWrites = 0;

    [[nodiscard]] const SoakView& view() const { return view_; }
    [[nodiscard]] const ServerModel& server(int i) const {
        return servers_[static_cast<std::size_t>(i)];
    }
    [[nodiscard]] std::uint64_t ticks() const { return scheduler_.ticks(); }

private:
    static Settings settings() {
        Settings s = Settings::defaults();
        s.serverPassword = {"secret", "mail"};
        s.separateEmail = true;
        return s;
    }

    [[nodiscard]] SteadyTime now() const { return rig_.clock.steadyNow(); }

    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
    bool chance(double p) { return std::bernoulli_distribution(p)(rng_); }

    void fail(const std::string& what) {
        if (failure_.empty()) {
            const auto at = duration_cast<seconds>(now() - start_).count();
            failure_ = "at " + std::to_string(at) + " s: " + what + "\nlast link lines:\n" +
                       view_.lastLines();
        }
    }

    ServerModel& serverAt(int i) { return servers_[static_cast<std::size_t>(i)]; }

    // --- The radio --------------------------------------------------------------------------

    /// A frame that makes one source message, with the message it makes.
    struct Report {
        Bytes frame;
        Bytes message;
        int connection;
    };

    static Bytes fourDigits(int n) {
        char text[8];
        std::snprintf(text, sizeof text, "%04d", n % 10000);
        return text;
    }

    Report nextReport() {
        const std::uint64_t n = ++sequence_;
        const std::string id = std::to_string(n);
        switch (pick(0, 9)) {
            case 0:
            case 1: {
                // A unit's reply to a dispatcher, out of the table's range: only the marker goes.
                const Bytes text = "300 #" + id;
                return {
                    "\x02"
                    "F1001000\xABREPLY:" +
                        text + "ZZ\x03",
                    "100,1000,m,\xAB" + text, 1};
            }
            case 2:
            case 3:
            case 4: {
                // Many units, each reporting a status other than its last, so none is a repeat.
                const int unit = static_cast<int>(n % 10000);
                const int status = 10 + (reportsOfUnit_[unit]++ % 90);
                const Bytes number = std::to_string(status);
                return {
                    "\x02"
                    "E100" +
                        fourDigits(unit) + number + "\x03",
                    "100," + fourDigits(unit) + ",s," + number + ",Status=" + number, 0};
            }
            case 5: {
                const Bytes fields = "," + fourDigits(static_cast<int>(n)) +
                                     "00,A,4920.0564,N,12304.11027,W,001.6,010.0,070110,,";
                unsigned checksum = 0;
                for (const char c : "GPRMC" + fields) {
                    checksum ^= static_cast<unsigned char>(c);
                }
                char hex[4];
                std::snprintf(hex, sizeof hex, "%02X", checksum);
                return {"\x02$PKLDS" + fields + "*00,100,2000\x03",
                        "100,2000,GPS,$GPRMC" + fields + "*" + hex, 0};
            }
            default: {
                const Bytes text = "m#" + id;
                return {"\x02G1001000" + text + "ZZ\x03", "100,1000,M," + text, 0};
            }
        }
    }

    Bytes noise(std::size_t count) {
        Bytes bytes;
        bytes.reserve(count);
        while (bytes.size() < count) {
            const int b = pick(0, 255);
            if (b != kStx && b != kEtx) {
                bytes.push_back(static_cast<char>(b));
            }
        }
        return bytes;
    }

    void pushRaw(const Bytes& bytes) { rig_.serial.incoming += bytes; }

    void pushReport(const Report& report) {
        pushRaw(report.frame);
        inTransit_.push_back({report.message, report.connection, 0, -1});
        ++radioFrames;
    }

    void scheduleRadioTraffic() {
        scheduler_.after(milliseconds{pick(200, 30000)}, [this] {
            radioEvent();
            scheduleRadioTraffic();
        });
    }

    void radioEvent() {
        if (!plugged_ || holdLine_) {
            return;
        }
        const int kind = pick(0, 99);
        if (kind < 70) {
            pushReport(nextReport());
        } else if (kind < 80) {
            // A burst: many reports in one read.
            for (int n = pick(20, 300); n > 0; --n) {
                pushReport(nextReport());
            }
        } else if (kind < 87) {
            // Babble: a frame that never ends, sometimes past the frame limit.
            pushRaw("\x02" + noise(static_cast<std::size_t>(pick(1, 9000))));
        } else if (kind < 93) {
            pushRaw(noise(static_cast<std::size_t>(pick(1, 200))));  // line noise between frames
        } else {
            // One report split over reads: nothing else may come between its halves.
            const Report report = nextReport();
            const auto cut =
                static_cast<std::size_t>(pick(1, static_cast<int>(report.frame.size()) - 1));
            pushRaw(report.frame.substr(0, cut));
            holdLine_ = true;
            const std::uint64_t plug = plugGeneration_;
            scheduler_.after(milliseconds{pick(50, 900)}, [this, report, cut, plug] {
                holdLine_ = false;
                if (plug != plugGeneration_) {
                    ++framesLostWithThePort;
                    return;
                }
                pushRaw(report.frame.substr(cut));
                inTransit_.push_back({report.message, report.connection, 0, -1});
                ++radioFrames;
            });
        }
    }

    /// The serial poll, with what the gateway must make of the bytes it reads.
    void poll() {
        if (plugged_ && !holdLine_ && !readyResponses_.empty()) {
            // At most one response per read, so that each meets the stack as it is now.
            const InTransit response = readyResponses_.front();
            readyResponses_.pop_front();
            Bytes text(1, response.responseCode);
            text += static_cast<char>('0' + response.slot / 10);
            text += static_cast<char>('0' + response.slot % 10);
            text += "00";
            pushRaw(radioFrame(text));
            inTransit_.push_back(response);
        }
        if (rig_.serial.CommIsOpen() && rig_.serial.lost.empty() && !inTransit_.empty()) {
            predictProducts();
        }
        rig_.gateway.Timer1_Timer();
        radioAnswers();
    }

    /// Every frame now on the line is read by this poll: each makes its source message, which
    /// goes out when its connection is logged in and is dropped (with a warning) otherwise.
    void predictProducts() {
        std::array<bool, kConnectionCount> loggedIn{};
        for (int i = 0; i < kConnectionCount; ++i) {
            loggedIn[static_cast<std::size_t>(i)] = rig_.gateway.link(i).isLoggedIn();
        }
        const auto produce = [&](const Bytes& message, int connection) {
            const auto i = static_cast<std::size_t>(connection);
            if (loggedIn[i]) {
                expected[i].push_back(message);
                return;
            }
            ++droppedNotLoggedIn[i];
            // Whose doing: the server's fault (or the way back from it), else the restart of
            // the links by Init when the port came back.
            ServerModel& server = servers_[i];
            if (server.mode != ServerMode::Accepting) {
                ++server.stats[static_cast<std::size_t>(server.mode)].dropped;
            } else if (server.recoveringSince) {
                ++server.stats[static_cast<std::size_t>(server.lastFault)].dropped;
            } else {
                ++droppedAfterInit;
            }
        };
        const auto& stack = rig_.gateway.commandStack().cmdStack();
        for (const InTransit& frame : inTransit_) {
            if (frame.message) {
                produce(*frame.message, frame.connection);
                continue;
            }
            const StackEntry& entry = stack[static_cast<std::size_t>(frame.slot)];
            const bool inFlight = slotState(entry) == SlotState::InFlight;
            const bool fresh =
                std::llabs(wholeSecondsBetween(entry.queuedAt, now())) <= kStackExpirySeconds;
            if (frame.responseCode == '0' && inFlight && fresh && entry.ackToServer) {
                Bytes report = entry.fleet + "," + entry.unitId + ",ACK";
                if (entry.ackNumber > 0) {
                    report += std::to_string(entry.ackNumber);
                }
                produce(report, entry.viaEmail ? kEmailConnection : kPrimaryConnection);
            }
        }
        inTransit_.clear();
    }

    /// The radio takes each command written to it and answers most of them.
    void radioAnswers() {
        for (const Bytes& written : rig_.serial.written) {
            ++radioWrites;
            if (written.size() < 3) {
                continue;
            }
            const int slot =
                (written[written.size() - 3] - '0') * 10 + (written[written.size() - 2] - '0');
            const int kind = pick(0, 99);
            char code = '0';
            milliseconds delay{pick(30, 900)};
            if (kind < 75) {
                code = '0';
            } else if (kind < 80) {
                delay = milliseconds{pick(1200, 14000)};  // answers late
            } else if (kind < 85) {
                code = '1';
            } else if (kind < 90) {
                code = '2';
            } else {
                continue;  // never answers
            }
            const std::uint64_t plug = plugGeneration_;
            scheduler_.after(delay, [this, code, slot, plug] {
                if (plug == plugGeneration_ && plugged_) {
                    readyResponses_.push_back({std::nullopt, 0, code, slot});
                }
            });
        }
        rig_.serial.written.clear();
    }

    /// Now and then the whole fleet reports at once: more units within one status timeout than
    /// the recent status list keeps.
    void scheduleStatusStorm() {
        scheduler_.after(milliseconds{pick(24 * 3600 * 1000, 96 * 3600 * 1000)}, [this] {
            ++storms;
            const int status = 10 + static_cast<int>(storms % 90);
            for (int burst = 0; burst < 40; ++burst) {
                scheduler_.after(milliseconds{1500 * burst}, [this, burst, status] {
                    if (!plugged_ || holdLine_) {
                        return;
                    }
                    for (int k = burst * 300; k < (burst + 1) * 300; ++k) {
                        const Bytes address = std::to_string(200 + k / 10000) + fourDigits(k);
                        const Bytes number = std::to_string(status);
                        Bytes frame =
                            "\x02"
                            "E";
                        frame.append(address).append(number).append("\x03");
                        Bytes message = address.substr(0, 3);
                        message.append(",").append(address.substr(3)).append(",s,");
                        message.append(number).append(",Status=").append(number);
                        pushReport({frame, message, 0});
                    }
                });
            }
            scheduleStatusStorm();
        });
    }

    void scheduleUnplug() {
        scheduler_.after(milliseconds{pick(2 * 3600 * 1000, 14 * 3600 * 1000)}, [this] {
            unplug();
            const auto outage = milliseconds{pick(5000, 20 * 60 * 1000)};
            if (chance(0.3)) {
                // The operator tries before the device is back: the port stays down.
                scheduler_.after(outage / 2, [this] {
                    rig_.serial.failOpen = "No such file or directory";
                    ++failedReplugs;
                    init();
                    rig_.serial.failOpen.clear();
                });
            }
            scheduler_.after(outage, [this] {
                replug();
                scheduleUnplug();
            });
        });
    }

    void unplug() {
        ++unplugs;
        plugged_ = false;
        ++plugGeneration_;
        rig_.serial.lost = "Input/output error";
        framesLostWithThePort += inTransit_.size();
        inTransit_.clear();
        readyResponses_.clear();
        rig_.serial.incoming.clear();
    }

    void replug() {
        plugged_ = true;
        rig_.serial.lost.clear();
        init();
        // How long the gateway takes to be whole again, when the servers are not down too.
        const bool serversUp =
            serverAt(0).mode == ServerMode::Accepting && serverAt(1).mode == ServerMode::Accepting;
        replugAt_ = serversUp ? std::optional<SteadyTime>(now()) : std::nullopt;
    }

    void init() {
        lastInit_ = now();
        rig_.gateway.Init();
    }

    // --- The servers ------------------------------------------------------------------------

    void scheduleModeChange(int i) {
        ServerModel& server = serverAt(i);
        const bool faulty = server.mode != ServerMode::Accepting;
        const auto stay = faulty ? milliseconds{pick(15 * 1000, 40 * 60 * 1000)}
                                 : milliseconds{pick(20 * 60 * 1000, 6 * 3600 * 1000)};
        scheduler_.after(stay, [this, i] {
            ServerModel& s = serverAt(i);
            if (s.mode != ServerMode::Accepting) {
                s.mode = ServerMode::Accepting;
                s.recoveringSince = now();
            } else {
                s.mode = static_cast<ServerMode>(pick(1, kServerModes - 1));
                s.lastFault = s.mode;
                replugAt_.reset();
                ++s.stats[static_cast<std::size_t>(s.mode)].episodes;
                s.recoveringSince.reset();
                const bool crashes = s.mode == ServerMode::Refusing ||
                                     s.mode == ServerMode::SilentLogin ||
                                     s.mode == ServerMode::RefusedLogin;
                if (crashes) {
                    serverCloses(i);
                } else if (s.mode == ServerMode::Closing) {
                    scheduleClose(i);
                }
            }
            s.modeSince = now();
            scheduleModeChange(i);
        });
    }

    /// The server's look at its connection after every step of the engine.
    void serversLook() {
        for (int i = 0; i < kConnectionCount; ++i) {
            ServerModel& server = serverAt(i);
            test::FakeSocket& socket = rig_.socketAt(i);
            if (server.sessionActive && socket.closes != server.closesAtStart) {
                server.sessionActive = false;  // the gateway closed it
                server.loggedIn = false;
            }
            if (socket.state() == kSocketConnecting && !server.outcomePending) {
                server.outcomePending = true;
                scheduler_.after(milliseconds{pick(5, 400)}, [this, i] { connectOutcome(i); });
            }
            for (const Bytes& chunk : socket.sent) {
                server.reader.feed(
                    chunk, [&](std::string_view payload) { serverReads(i, Bytes(payload)); },
                    [&] { fail("the gateway sent a damaged frame"); });
            }
            socket.sent.clear();
            if (server.recoveringSince && rig_.gateway.link(i).isLoggedIn()) {
                const auto took = duration_cast<milliseconds>(now() - *server.recoveringSince);
                FaultStats& stats = server.stats[static_cast<std::size_t>(server.lastFault)];
                stats.worstRecoveryMs = std::max<std::int64_t>(stats.worstRecoveryMs, took.count());
                stats.totalRecoveryMs += took.count();
                ++stats.recoveries;
                server.recoveringSince.reset();
            }
        }
        if (replugAt_ && rig_.gateway.link(0).isLoggedIn() && rig_.gateway.link(1).isLoggedIn() &&
            !rig_.gateway.comDown()) {
            worstReplugRecoveryMs = std::max<std::int64_t>(
                worstReplugRecoveryMs, duration_cast<milliseconds>(now() - *replugAt_).count());
            replugAt_.reset();
        }
    }

    void connectOutcome(int i) {
        ServerModel& server = serverAt(i);
        server.outcomePending = false;
        test::FakeSocket& socket = rig_.socketAt(i);
        if (socket.state() != kSocketConnecting) {
            return;  // the gateway gave the attempt up meanwhile
        }
        if (server.mode == ServerMode::Refusing) {
            rig_.gateway.onError(i, 10061, "Connection refused");
            return;
        }
        socket.setState(kSocketConnected);
        server.sessionActive = true;
        server.closesAtStart = socket.closes;
        ++server.session;
        server.loggedIn = false;
        server.mirror.reset();
        rig_.gateway.onConnect(i);
    }

    void serverReads(int i, const Bytes& payload) {
        ServerModel& server = serverAt(i);
        if (payload.starts_with(kSourcePrefix)) {
            Bytes message = payload.substr(kSourcePrefix.size());
            if (message.find(",ACK") != Bytes::npos) {
                if (server.awaitedAcks.erase(message) == 0) {
                    fail("ACK report for no command of this server: " + message);
                }
                ++server.acksReceived;
            }
            received[static_cast<std::size_t>(i)].push_back(std::move(message));
            return;
        }
        const std::uint64_t session = server.session;
        if (payload.starts_with("K")) {
            if (server.mode == ServerMode::SilentLogin) {
                return;
            }
            const bool refuse = server.mode == ServerMode::RefusedLogin;
            const Bytes reply = refuse ? (chance(0.5) ? "CNTD" : "BADPASS")
                                       : (chance(0.9)   ? "OK"
                                          : chance(0.5) ? "UPDATE"
                                                        : "INACTIVE");
            scheduler_.after(milliseconds{pick(10, 300)}, [this, i, session, reply, refuse] {
                if (serverSends(i, session, FormPacket(reply)) && !refuse) {
                    serverAt(i).loggedIn = true;
                    if (serverAt(i).mode == ServerMode::Closing) {
                        scheduleClose(i);
                    }
                }
            });
        } else if ((payload == "A" || payload == "B") && server.mode != ServerMode::Mute) {
            scheduler_.after(milliseconds{pick(10, 500)},
                             [this, i, session] { serverSends(i, session, FormPacket("A")); });
        }
    }

    /// Sends bytes on the session if it is still the current one; false when it is not.
    bool serverSends(int i, std::uint64_t session, const Bytes& bytes) {
        ServerModel& server = serverAt(i);
        test::FakeSocket& socket = rig_.socketAt(i);
        if (!server.sessionActive || server.session != session ||
            socket.state() != kSocketConnected) {
            return false;
        }
        server.mirror.feed(
            bytes, [](std::string_view) {}, [] {});
        socket.incoming += bytes;
        rig_.gateway.onDataArrival(i);
        return true;
    }

    void serverCloses(int i) {
        ServerModel& server = serverAt(i);
        test::FakeSocket& socket = rig_.socketAt(i);
        if (server.sessionActive && socket.state() == kSocketConnected) {
            socket.setState(kSocketPeerClosing);
            rig_.gateway.onClose(i);
        }
    }

    void scheduleClose(int i) {
        const std::uint64_t session = serverAt(i).session;
        scheduler_.after(milliseconds{pick(1000, 300000)}, [this, i, session] {
            if (serverAt(i).session == session && serverAt(i).mode == ServerMode::Closing) {
                serverCloses(i);
            }
        });
    }

    /// Commands for the radio: one now and then, or a flood far faster than the radio answers.
    void scheduleCommands(int i) {
        scheduler_.after(milliseconds{pick(2000, 90000)}, [this, i] {
            ServerModel& server = serverAt(i);
            const bool talking = server.mode == ServerMode::Accepting ||
                                 server.mode == ServerMode::Garbage ||
                                 server.mode == ServerMode::Closing;
            if (talking && server.loggedIn) {
                const int count = chance(0.1) ? pick(20, 150) : 1;
                const bool oneChunk = chance(0.5);
                Bytes chunk;
                for (int n = 0; n < count; ++n) {
                    const Bytes packet = FormPacket(nextCommand(i));
                    if (oneChunk) {
                        chunk += packet;
                    } else {
                        const std::uint64_t session = server.session;
                        scheduler_.after(milliseconds{20 * n}, [this, i, session, packet] {
                            serverSends(i, session, packet);
                        });
                    }
                }
                if (oneChunk) {
                    serverSends(i, server.session, chunk);
                }
            }
            scheduleCommands(i);
        });
    }

    Bytes nextCommand(int i) {
        ServerModel& server = serverAt(i);
        const int number = server.nextAckNumber;
        server.nextAckNumber = number % 30000 + 1;
        const Bytes unit = fourDigits(2000 + i * 1000 + pick(0, 999));
        server.awaitedAcks.insert("100," + unit + ",ACK" + std::to_string(number));
        ++server.commandsSent;
        return "\x01"
               "1," +
               std::to_string(number) + ",\x02" + "F100" + unit + "do this\x03";
    }

    /// Garbage between the packets of a server in that mode: never a packet by chance.
    void scheduleGarbage(int i) {
        scheduler_.after(milliseconds{pick(500, 20000)}, [this, i] {
            ServerModel& server = serverAt(i);
            if (server.mode == ServerMode::Garbage && server.sessionActive) {
                Bytes junk;
                bool makesAPacket = true;
                while (makesAPacket) {
                    junk.clear();
                    for (int n = pick(1, 600); n > 0; --n) {
                        junk.push_back(static_cast<char>(pick(0, 255)));
                    }
                    if (chance(0.3)) {
                        Bytes damaged = FormPacket(
                            "\x02"
                            "F1001000x\x03");
                        damaged[damaged.size() - 2] ^= 0x01;
                        junk += damaged;
                    }
                    Deframer probe = server.mirror;
                    makesAPacket = false;
                    probe.feed(
                        junk, [&](std::string_view) { makesAPacket = true; }, [] {});
                }
                serverSends(i, server.session, junk);
            }
            scheduleGarbage(i);
        });
    }

    // --- Checks -----------------------------------------------------------------------------

    void scheduleChecks() {
        scheduler_.after(seconds{1}, [this] {
            check();
            if (!failed()) {
                scheduleChecks();
            }
        });
    }

    void check() {
        const CommandStack& stack = rig_.gateway.commandStack();
        for (std::size_t slot = 0; slot < stack.cmdStack().size(); ++slot) {
            const StackEntry& entry = stack.cmdStack()[slot];
            if (!entry.pending) {
                continue;
            }
            const auto age = wholeSecondsBetween(entry.queuedAt, now());
            oldestPendingSeconds = std::max(oldestPendingSeconds, age);
            if (age > kMaxPendingSeconds) {
                fail("slot " + std::to_string(slot) + " pending for " + std::to_string(age) + " s");
            }
        }
        if (stack.awaitingResponse() && !rig_.timer3.isEnabled()) {
            fail("a response is awaited and no tick will end the wait");
        }
        const RadioParser& parser = rig_.gateway.radioParser();
        largestRecentStatus = std::max(largestRecentStatus, parser.recentStatus().size());
        if (parser.rxFrame().size() > kMaxFrameLength ||
            parser.recentStatus().size() > kRecentStatusLimit + 1) {
            fail("the radio side holds more than its limits");
        }
        for (int i = 0; i < kConnectionCount; ++i) {
            const ServerLink& link = rig_.gateway.link(i);
            if (link.deframer().rxPacket().size() > kMaxPayloadBytes + 2) {
                fail("a server's receive buffer outgrew its limit");
            }
            if (!rig_.timer2At(i).isEnabled()) {
                fail("connection " + std::to_string(i) + " has no timer running");
            }
            const ServerModel& server = serverAt(i);
            const bool settled = server.mode == ServerMode::Accepting &&
                                 now() - server.modeSince > kRecoveryBound &&
                                 now() - lastInit_ > kRecoveryBound;
            if (settled && !link.isLoggedIn()) {
                fail("connection " + std::to_string(i) + " not logged in although its server " +
                     "has been back for " +
                     std::to_string(duration_cast<seconds>(now() - server.modeSince).count()) +
                     " s");
            }
        }
    }

    std::mt19937 rng_;
    SoakView view_;
    test::GatewayRig rig_;
    test::FakeScheduler scheduler_;
    SteadyTime start_ = rig_.clock.steadyNow();
    std::string failure_;

    // Radio.
    bool plugged_ = true;
    std::uint64_t plugGeneration_ = 0;
    bool holdLine_ = false;
    std::uint64_t sequence_ = 0;
    std::map<int, int> reportsOfUnit_;
    std::deque<InTransit> inTransit_;
    std::deque<InTransit> readyResponses_;
    SteadyTime lastInit_{};
    std::optional<SteadyTime> replugAt_;

    // Servers.
    std::array<ServerModel, kConnectionCount> servers_;
};

/// Where two message streams part, for a readable failure.
std::string firstDifference(const std::vector<Bytes>& expected, const std::vector<Bytes>& got) {
    std::size_t i = 0;
    while (i < expected.size() && i < got.size() && expected[i] == got[i]) {
        ++i;
    }
    if (i == expected.size() && i == got.size()) {
        return {};
    }
    const auto at = [](const std::vector<Bytes>& v, std::size_t k) {
        return k < v.size() ? "\"" + v[k] + "\"" : std::string("(none)");
    };
    return "message " + std::to_string(i) + " of " + std::to_string(expected.size()) +
           " expected, " + std::to_string(got.size()) + " received: expected " + at(expected, i) +
           ", received " + at(got, i);
}

void printSummary(const SoakWorld& world) {
    std::printf("soak: %llu ticks, %llu log lines, %llu radio frames, %llu writes to the radio\n",
                static_cast<unsigned long long>(world.ticks()),
                static_cast<unsigned long long>(world.view().lines),
                static_cast<unsigned long long>(world.radioFrames),
                static_cast<unsigned long long>(world.radioWrites));
    for (int i = 0; i < kConnectionCount; ++i) {
        const ServerModel& server = world.server(i);
        std::printf(
            "connection %d: %zu messages delivered, %llu dropped while not logged in, "
            "%llu commands sent, %llu ACK reports\n",
            i, world.received[static_cast<std::size_t>(i)].size(),
            static_cast<unsigned long long>(world.droppedNotLoggedIn[static_cast<std::size_t>(i)]),
            static_cast<unsigned long long>(server.commandsSent),
            static_cast<unsigned long long>(server.acksReceived));
        for (int m = 1; m < kServerModes; ++m) {
            const FaultStats& stats = server.stats[static_cast<std::size_t>(m)];
            std::printf(
                "  %-20s %3d episodes, %6llu dropped, back in %.1f s at worst, %.1f s on "
                "average\n",
                modeName(static_cast<ServerMode>(m)), stats.episodes,
                static_cast<unsigned long long>(stats.dropped),
                static_cast<double>(stats.worstRecoveryMs) / 1000.0,
                stats.recoveries == 0
                    ? 0.0
                    : static_cast<double>(stats.totalRecoveryMs) / 1000.0 / stats.recoveries);
        }
    }
    std::printf(
        "radio: %llu unplugs (%llu replugs tried too early), %llu frames lost with the "
        "port, %llu messages dropped while Init logged in again, back in %.1f s at "
        "worst; %llu babbling frames dropped; %llu status storms\n",
        static_cast<unsigned long long>(world.unplugs),
        static_cast<unsigned long long>(world.failedReplugs),
        static_cast<unsigned long long>(world.framesLostWithThePort),
        static_cast<unsigned long long>(world.droppedAfterInit),
        static_cast<double>(world.worstReplugRecoveryMs) / 1000.0,
        static_cast<unsigned long long>(world.view().babbleDropped),
        static_cast<unsigned long long>(world.storms));
    std::printf(
        "bad server frames %llu, stack full %llu, warnings shown %llu, recent status "
        "list at most %zu slots, oldest pending entry %lld s\n",
        static_cast<unsigned long long>(world.view().badFrames),
        static_cast<unsigned long long>(world.view().stackFull),
        static_cast<unsigned long long>(world.view().warningsShown), world.largestRecentStatus,
        static_cast<long long>(world.oldestPendingSeconds));
}

class GatewaySoak : public ::testing::TestWithParam<unsigned> {};

TEST_P(GatewaySoak, AWeekOfFaultsLosesNothingThatCouldBeDelivered) {
    SoakWorld world(GetParam());
    world.run(kSoakLength);
    printSummary(world);
    ASSERT_FALSE(world.failed()) << world.failure();
    for (int i = 0; i < kConnectionCount; ++i) {
        const auto k = static_cast<std::size_t>(i);
        EXPECT_EQ(firstDifference(world.expected[k], world.received[k]), "") << "connection " << i;
        EXPECT_EQ(world.view().dropWarnings[k], world.droppedNotLoggedIn[k])
            << "connection " << i << ": every message dropped is one warning";
        EXPECT_GT(world.expected[k].size(), 1000U) << "the week carried little traffic";
    }
    EXPECT_GT(world.unplugs, 0U);
}

INSTANTIATE_TEST_SUITE_P(Seeds, GatewaySoak, ::testing::Values(1U));

}  // namespace
}  // namespace mvs
