// mvsource-radio-sim: plays a base radio on a pseudo-terminal, so that the gateway can be run
// and tested without one.

#include <csignal>
#include <cstdio>
#include <system_error>

#include "common/line_output.h"
#include "common/options.h"
#include "common/tool_main.h"
#include "common/trace_replay.h"
#include "radio/radio_replay.h"
#include "radio/radio_sim.h"

namespace {

constexpr const char* kTool = "mvsource-radio-sim";

constexpr const char* kHelp = R"(Usage: mvsource-radio-sim [options]

Opens a pseudo-terminal and plays a base radio on it. The first line of standard output is the
path of the terminal to give the gateway as its serial device. Reports go out once the gateway
has opened the port (and --settle has passed, and with --wait-for-start the start was given);
the radio answers every command it receives.

Options:
  --script FILE        send the frames of a script (format: docs/simulators.md)
  --periodic SECONDS   a built-in fleet of five units reports every SECONDS: positions in
                       every location sentence kind and, in turn, statuses, messages,
                       settings and P25 reports
  --protocol 1|2       radio protocol version (default 2): how commands are answered, and
                       whether fleet messages end with two extra characters
  --answer LIST        how to answer commands, comma-separated and used in turn:
                       ack, nak, busy, bad, cancelled, stunned, silent (default ack)
  --answer-delay SECONDS
                       answer that much later (default 0)
  --settle SECONDS     wait after the port is opened before sending reports (default 0.25)
  --wait-for-start     the reports also wait for a line "start" on standard input, given
                       when the gateway is ready for them (for instance once it has logged in)
  --unplug-after SECONDS
                       close the line that long after the port was first opened
  --check              read the script, report errors, and exit
  --replay FILE        play back what the radio sent in a trace of the gateway (mvsource
                       --trace), exactly as it came; the radio then answers nothing itself
  --speed N            the replay at N times its recorded pace (default 1)
  --fast               the replay as fast as the gateway takes it
  --help               show this text

Signals: SIGUSR1 closes the line at once ("unplugs the cable") and ends the program;
SIGINT, SIGTERM and SIGHUP end it.

Standard output, one line per event:
  /dev/pts/N            the terminal to open (always the first line)
  port opened           the gateway opened the port
  started               the line "start" came (--wait-for-start)
  port closed           the gateway closed it
  sent BYTES            a report went out (bytes escaped: \xHH for control bytes)
  command BYTES         a command came in, STX and ETX included
  answer BYTES          the response to it went out
  no answer             the response was left out (answer silent)
  noise BYTES           bytes outside any frame came in
  script done           the script has run to its end and all of it has gone out
  unplugged             the line was closed
)";

mvs::tools::RadioOptions parseOptions(int argc, char** argv, bool& help,
                                      mvs::tools::ReplayRequest& replay) {
    using mvs::tools::UsageError;
    mvs::tools::RadioOptions options;
    mvs::tools::ArgumentReader arguments(argc, argv);
    while (arguments.next()) {
        const std::string_view name = arguments.name();
        if (mvs::tools::takeReplayOption(arguments, replay)) {
            continue;
        }
        if (name == "--help" || name == "-h") {
            help = true;
        } else if (name == "--script") {
            options.scriptPath = arguments.value();
        } else if (name == "--periodic") {
            options.periodic = arguments.seconds();
            if (*options.periodic <= mvs::tools::Seconds::zero()) {
                throw UsageError("--periodic needs a time above 0");
            }
        } else if (name == "--protocol") {
            const std::string value = arguments.value();
            if (value != "1" && value != "2") {
                throw UsageError("--protocol is 1 or 2");
            }
            options.protocol = value == "1" ? 1 : 2;
        } else if (name == "--answer") {
            try {
                options.answers = mvs::tools::parseAnswers(arguments.value());
            } catch (const mvs::tools::ScriptError& error) {
                throw UsageError(std::string("--answer: ") + error.what());
            }
        } else if (name == "--answer-delay") {
            options.answerDelay = arguments.seconds();
        } else if (name == "--settle") {
            options.settle = arguments.seconds();
        } else if (name == "--wait-for-start") {
            arguments.noValue();
            options.waitForStart = true;
        } else if (name == "--unplug-after") {
            options.unplugAfter = arguments.seconds();
        } else if (name == "--check") {
            arguments.noValue();
            options.checkOnly = true;
        } else {
            throw UsageError("unknown option " + std::string(name) + " (see --help)");
        }
    }
    mvs::tools::chooseReplayOrScript(replay, options.scriptPath, "--script");
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    mvs::tools::ReplayRequest replay;
    return mvs::tools::toolMain<mvs::tools::RadioSim>(
        kTool, kHelp, "--script", argc, argv,
        [&replay](int count, char** values, bool& help) {
            return parseOptions(count, values, help, replay);
        },
        [](const mvs::tools::RadioOptions& options) -> const std::optional<std::string>& {
            return options.scriptPath;
        },
        [&replay](const std::string& path) {
            return replay.path ? mvs::tools::loadRadioReplay(path, replay.pace)
                               : mvs::tools::loadRadioScript(path);
        });
}
