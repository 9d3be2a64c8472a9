// mvsource-server-sim: plays the data server on 127.0.0.1, so that the gateway can be run and
// tested without one.

#include <csignal>
#include <cstdio>
#include <system_error>

#include "common/line_output.h"
#include "common/options.h"
#include "common/tool_main.h"
#include "common/trace_replay.h"
#include "core/text/text.h"
#include "server/server_replay.h"
#include "server/server_sim.h"

namespace {

// Turns the command line into settings for the simulated data server and hands them, with the
// means to load a command script, to the shared tool entry point. The parser fills two objects:
// the server options, which it returns, and a replay request owned by main, which the options have
// no room for. That request is written while parsing and read again when the script is loaded, so
// parsing has to come first. Which loader runs depends on whether the request holds a path.
constexpr const char* kTool = "mvsource-server-sim";

// A raw string, so \xHH and the line breaks reach the terminal as written. Defaults are repeated
// here by hand: port 0, reply OK and keep-alive 10 must be kept in step with the initialisers in
// ServerOptions.
constexpr const char* kHelp = R"(Usage: mvsource-server-sim [options]

Listens on 127.0.0.1 and plays the data server: answers the gateway's log-in, prints every
packet it receives, sends keep-alives, and sends the radio commands typed on standard input
(one a line) or listed in a file. The first line of standard output is "listening
127.0.0.1:PORT".

Options:
  --port N             the port to listen on (default 0: any free port)
  --reply TEXT         the answer to a log-in: OK (default), UPDATE, INACTIVE, CNTD, BADPASS,
                       any other text, or none to leave it unanswered
  --password TEXT      the password expected; any other gets BADPASS
  --keepalive SECONDS  send the keep-alive "A" this often once logged in (default 10; 0: never)
  --commands FILE      send the commands of FILE; its clock starts at the first log-in
  --check              read the --commands file, report errors, and exit
  --replay FILE        play back the commands the primary server sent in a trace of the
                       gateway (mvsource --trace), timed from the log-in reply
  --speed N            the replay at N times its recorded pace (default 1)
  --fast               the replay with no pauses
  --help               show this text

Faults (on every connection, or on the first N with --fault-connections N):
  --stop-reading       accept the connection, then never read from it
  --reset-mid-frame    after the log-in, send half a packet, then reset the connection (RST)
  --garbage            after the log-in and before each keep-alive, send 64 random bytes
                       (never the 0xC0 delimiter; the same bytes every run)
  --bad-crc            after the log-in, send the packet "A" with a wrong CRC
  --close-after SECONDS
                       close the connection that long after accepting it
  --fault-connections N
                       the faults above act on the first N connections only

Command lines (standard input or FILE; escapes \xHH and <STX>, <ETX>, <SOH>, <CR> ...):
  [to=N] [ack=NUMBER] TEXT
                       a radio command, framed with STX and ETX unless it holds either;
                       ack= puts the header SOH, a running number, ",", NUMBER, "," in front;
                       to connection N, else to the newest logged-in connection
  raw [to=N] [ack=NUMBER] TEXT
                       the payload exactly as written
  badcrc [to=N] [TEXT] a packet with a wrong CRC (payload A by default)
  garbage [to=N] [COUNT]
                       COUNT random bytes (64 by default)
  reset [to=N]         half a packet, then reset the connection
  close [to=N]         close the connection
  stop-reading [to=N]  read nothing more from the connection, so that its receive window fills
  resume-reading [to=N]
                       read from it again
  sleep SECONDS, repeat COUNT ... end
                       in FILE only

Standard output, one line per event (N is the connection, counted from 1):
  connected N / closed N [(reason)] / disconnected N / reset N
  login N K3035:(password hidden)
  keepalive N A
  message N fleet=F unit=U type=T [data=D]   (a source message; D escaped, \xHH)
  packet N BYTES                             (any other payload)
  badcrc N                                   (a packet whose CRC failed)
  sent N PAYLOAD / sent-bad-crc N PAYLOAD / sent-garbage N COUNT / sent-half N BYTES
  stopped-reading N / resumed-reading N (B bytes waiting)
)";

// Reads the arguments from left to right, starting from the defaults of ServerOptions. Replay
// settings and the help flag go out through the reference parameters. Throws UsageError for a bad
// port or an unknown name. Asking for help doesn't end the loop, so an unknown option after --help
// still throws.
mvs::tools::ServerOptions parseOptions(int argc, char** argv, bool& help,
                                       mvs::tools::ReplayRequest& replay) {
    using mvs::tools::UsageError;
    mvs::tools::ServerOptions options;
    mvs::tools::ArgumentReader arguments(argc, argv);
    while (arguments.next()) {
        const std::string_view name = arguments.name();
        // The replay options are offered to their own parser first. Without the continue, a name
        // taken there would fall through the chain below and be reported as unknown.
        if (mvs::tools::takeReplayOption(arguments, replay)) {
            continue;
        }
        if (name == "--help" || name == "-h") {
            help = true;
        } else if (name == "--port") {
            const auto port = mvs::portNumber(arguments.value());
            // This tests whether there is a number, not its value, so port 0 passes and leaves the
            // choice of port to the system. The narrowing cast below relies on portNumber keeping
            // to 16 bits.
            if (!port) {
                throw UsageError("--port needs a number from 0 to 65535");
            }
            options.port = static_cast<std::uint16_t>(*port);
        } else if (name == "--reply") {
            std::string reply = arguments.value();
            // No value means that log-ins go unanswered, which differs from an empty text. The
            // match is exact: "none" clears the default OK, while "NONE" is stored as the reply.
            // The explicit optional type gives both branches of the conditional a common type.
            options.reply =
                reply == "none" ? std::nullopt : std::optional<std::string>(std::move(reply));
        } else if (name == "--password") {
            options.password = arguments.value();
        } else if (name == "--keepalive") {
            options.keepalive = arguments.seconds();
        } else if (name == "--commands") {
            options.commandsPath = arguments.value();
        } else if (name == "--check") {
            arguments.noValue();
            options.checkOnly = true;
        } else if (name == "--stop-reading") {
            arguments.noValue();
            options.stopReading = true;
        } else if (name == "--reset-mid-frame") {
            arguments.noValue();
            options.resetMidFrame = true;
        } else if (name == "--garbage") {
            arguments.noValue();
            options.garbage = true;
        } else if (name == "--bad-crc") {
            arguments.noValue();
            options.badCrc = true;
        } else if (name == "--close-after") {
            options.closeAfter = arguments.seconds();
        } else if (name == "--fault-connections") {
            // Left unset, the faults act on all connections; with 2, only connections 1 and 2 are
            // faulty.
            options.faultyConnections = arguments.count();
        } else {
            throw UsageError("unknown option " + std::string(name) + " (see --help)");
        }
    }
    // Runs after the loop, when both settings are known, so --replay and --commands may come in
    // either order.
    mvs::tools::chooseReplayOrScript(replay, options.commandsPath, "--commands");
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    // Declared before the call because two of the lambdas below hold it by reference: the parser
    // writes it and the loader reads it.
    mvs::tools::ReplayRequest replay;
    return mvs::tools::toolMain<mvs::tools::ServerSim>(
        kTool, kHelp, "--commands", argc, argv,
        [&replay](int count, char** values, bool& help) {
            return parseOptions(count, values, help, replay);
        },
        [](const mvs::tools::ServerOptions& options) -> const std::optional<std::string>& {
            // The declared return type makes this a reference into the options; without it the
            // lambda would return a copy.
            return options.commandsPath;
        },
        [&replay](const std::string& path) {
            // Both kinds of source arrive through the same path argument, so the replay request
            // decides how the file is read. The pace applies to a recorded trace only.
            return replay.path ? mvs::tools::loadServerReplay(path, replay.pace)
                               : mvs::tools::loadServerScript(path);
        });
}
