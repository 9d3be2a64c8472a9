#include "launch/demo.h"

#include <array>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>

#include "core/log/log_text.h"
#include "core/text/console_text.h"
#include "core/text/line_splitter.h"
#include "launch/command_line.h"
#include "launch/commands.h"
#include "launch/demo_setup.h"
#include "posix/child_process.h"
#include "posix/local_time.h"
#include "posix/pipe.h"
#include "posix/signal_descriptor.h"
#include "posix/temp_folder.h"

namespace mvs {
namespace {

using std::chrono::steady_clock;

/// How long a simulator may take to print its first line.
constexpr std::chrono::seconds kReadyDeadline{10};

/// One line on standard output, stamped as the gateway stamps its log lines and tagged with who
/// says it, written whole in one call so that it never mixes with the gateway's lines.
void say(std::string_view tag, std::string_view text) {
    std::string line = logTimeStamp(localCalendarTime(std::chrono::system_clock::now())) + " [" +
                       std::string(tag) + "] " + toConsoleText(std::string(text)) + "\n";
    // Nobody may read our output any more; the demo goes on regardless.
    static_cast<void>(writeStandardOutput(line));
}

/// Errors of the settings file, on standard error.
class ComplainingLog : public LogSink {
public:
    void addText1(const std::string& text) override { complain(text); }
};

/// A simulator with the lines of its standard output.
struct Simulated {
    Simulator kind;
    const char* name;
    std::optional<ChildProcess> process;
    LineSplitter lines;
    bool outputOpen = true;
};

class Demo {
public:
    explicit Demo(const DemoOptions& options) : options_(options) {}
    int run();

private:
    /// Reads what a simulator has written: its first line while `first` is not yet filled,
    /// every later line shown or not as isShownLine says.
    void readOutput(Simulated& sim, std::optional<std::string>* first);
    /// Waits for a simulator's first line; nullopt when it ended, took too long or a stop signal
    /// came (then `stopRequested_` is set).
    std::optional<std::string> firstLine(Simulated& sim);
    /// The running demo, until a stop signal or the end of one of the programs.
    int supervise();
    /// Stops the three, the gateway first so that it closes its links while the simulators are
    /// there, then removes the folder.
    int finish(int status);
    struct Ended {
        std::string name;
        int status;
        bool gateway;
    };
    /// The first of the three found to have ended, if any.
    std::optional<Ended> endedProgram();
    /// Reads the signals that came: true when a stop signal was among them (SIGCHLD only
    /// wakes the loop, which then looks for the program that ended).
    bool stopSignalCame();

    DemoOptions options_;
    /// SIGINT, SIGTERM and SIGCHLD as events of the demo's poll loop: blocked while the demo
    /// runs; the children start with nothing blocked.
    SignalDescriptor signals_{SIGINT, SIGTERM, SIGCHLD};
    std::optional<TempFolder> folder_;
    Simulated radio_{Simulator::Radio, "radio simulator", std::nullopt, {}};
    Simulated server_{Simulator::Server, "server simulator", std::nullopt, {}};
    std::optional<ChildProcess> gateway_;
    bool stopRequested_ = false;
};

void Demo::readOutput(Simulated& sim, std::optional<std::string>* first) {
    if (!sim.process || !sim.outputOpen) {
        return;
    }
    std::array<char, 4096> buffer{};
    while (true) {
        const std::ptrdiff_t got = readSome(sim.process->outputFd(), buffer);
        std::vector<std::string> lines;
        if (got > 0) {
            lines = sim.lines.feed(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
        } else if (got == 0) {
            sim.outputOpen = false;
            lines = sim.lines.finish();
        }
        for (std::string& line : lines) {
            if (first != nullptr && !*first) {
                *first = std::move(line);
            } else if (isShownLine(sim.kind, line)) {
                say(sim.kind == Simulator::Radio ? "radio" : "server", line);
            }
        }
        if (got <= 0) {
            return;
        }
    }
}

std::optional<std::string> Demo::firstLine(Simulated& sim) {
    const auto deadline = steady_clock::now() + kReadyDeadline;
    std::optional<std::string> first;
    while (!first && sim.outputOpen) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - steady_clock::now()).count();
        if (left <= 0) {
            complain(std::string("the ") + sim.name + " printed nothing in " +
                     std::to_string(kReadyDeadline.count()) + " s");
            return std::nullopt;
        }
        waitReadable(std::array{signals_.fd(), sim.process->outputFd()},
                     std::chrono::milliseconds(left));
        if (stopSignalCame()) {
            stopRequested_ = true;
            return std::nullopt;
        }
        readOutput(sim, &first);
    }
    if (!first) {
        complain(std::string("the ") + sim.name + " ended before it was ready");
    }
    return first;
}

bool Demo::stopSignalCame() {
    bool stop = false;
    for (const int number : signals_.takeAll()) {
        stop = stop || number != SIGCHLD;
    }
    return stop;
}

std::optional<Demo::Ended> Demo::endedProgram() {
    if (const auto status = gateway_->ended()) {
        return Ended{"gateway", *status, true};
    }
    for (Simulated* sim : {&radio_, &server_}) {
        if (const auto status = sim->process->ended()) {
            return Ended{sim->name, *status, false};
        }
    }
    return std::nullopt;
}

int Demo::supervise() {
    auto nextCommand = steady_clock::now() + kDemoFirstCommandAfter;
    std::size_t commandsSent = 0;
    bool commandsRefused = false;
    while (true) {
        const auto untilCommand =
            std::chrono::ceil<std::chrono::milliseconds>(nextCommand - steady_clock::now());
        waitReadable(std::array{signals_.fd(), radio_.outputOpen ? radio_.process->outputFd() : -1,
                                server_.outputOpen ? server_.process->outputFd() : -1},
                     untilCommand);
        if (stopSignalCame()) {
            say("demo", "stopping");
            return kExitSuccess;
        }
        readOutput(radio_, nullptr);
        readOutput(server_, nullptr);

        if (const auto ended = endedProgram()) {
            // A gateway that ends by itself with 0 had its window closed: the demo's end too.
            const bool closedByUser = ended->gateway && ended->status == 0;
            say("demo", "the " + ended->name + " has ended" +
                            (closedByUser ? "" : " with status " + std::to_string(ended->status)) +
                            "; stopping");
            return closedByUser ? kExitSuccess : kExitFailure;
        }

        if (steady_clock::now() >= nextCommand) {
            const std::string command = demoFleetCommand(commandsSent++) + "\n";
            if (!server_.process->writeInput(command) && !commandsRefused) {
                commandsRefused = true;
                say("demo", "the server simulator takes no more commands");
            }
            nextCommand += kDemoCommandEvery;
        }
    }
}

int Demo::finish(int status) {
    if (gateway_) {
        gateway_->stop();
    }
    for (Simulated* sim : {&server_, &radio_}) {
        if (sim->process) {
            sim->process->stop();
            readOutput(*sim, nullptr);  // its last lines, up to the end of its output
        }
    }
    if (folder_) {
        const std::string path = folder_->path().string();
        if (const std::error_code error = folder_->remove()) {
            complain("cannot remove " + path + ": " + error.message());
            return kExitFailure;
        }
        say("demo", "stopped; removed " + path);
    }
    return status;
}

int Demo::run() {
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        complain("cannot find the program's folder: " + error.message());
        return kExitFailure;
    }
    const std::filesystem::path programs = self.parent_path();
    const bool onDisplay = displayAvailable(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"));
    // Everything is looked for before anything starts.
    const std::filesystem::path gatewayProgram =
        demoGatewayCommand(programs, {}, onDisplay, options_.forceHeadless).program;
    for (const std::filesystem::path& program :
         {programs / kRadioSimProgram, programs / kServerSimProgram, gatewayProgram}) {
        if (::access(program.c_str(), X_OK) != 0) {
            complain("cannot find " + program.filename().string() + " beside the program in " +
                     programs.string() + "; build it with scripts/build.sh");
            return kExitFailure;
        }
    }

    folder_.emplace("mvsource-demo-");
    say("demo", "temporary folder " + folder_->path().string());

    ChildProcess::Setup outputPiped;
    outputPiped.output = ChildProcess::Stream::Pipe;
    radio_.process.emplace(programs / kRadioSimProgram, radioSimArguments(), outputPiped);
    const auto radioLine = firstLine(radio_);
    const auto device = radioLine ? deviceFromFirstLine(*radioLine) : std::nullopt;
    if (!device) {
        if (radioLine) {
            complain("the radio simulator named no device: " + *radioLine);
        }
        return finish(stopRequested_ ? kExitSuccess : kExitFailure);
    }
    say("demo", "radio simulator (pid " + std::to_string(radio_.process->pid()) + ") on " +
                    *device + ": five units report every " + std::to_string(kDemoReportSeconds) +
                    " s");

    ChildProcess::Setup commandAndReadOutput = outputPiped;
    commandAndReadOutput.input = ChildProcess::Stream::Pipe;
    server_.process.emplace(programs / kServerSimProgram, serverSimArguments(),
                            commandAndReadOutput);
    const auto serverLine = firstLine(server_);
    const auto port = serverLine ? portFromFirstLine(*serverLine) : std::nullopt;
    if (!port) {
        if (serverLine) {
            complain("the server simulator named no port: " + *serverLine);
        }
        return finish(stopRequested_ ? kExitSuccess : kExitFailure);
    }
    say("demo", "server simulator (pid " + std::to_string(server_.process->pid()) +
                    ") on 127.0.0.1:" + std::to_string(*port) + ": a command for the fleet every " +
                    std::to_string(kDemoCommandEvery.count()) + " s");

    const std::filesystem::path ini = folder_->path() / "mvSource.ini";
    ComplainingLog log;
    if (!writeDemoSettings(ini, demoSettings(*device, *port), log)) {
        return finish(kExitFailure);
    }
    const GatewayCommand command =
        demoGatewayCommand(programs, ini, onDisplay, options_.forceHeadless);
    gateway_.emplace(command.program, command.arguments, ChildProcess::Setup{});
    say("demo", "gateway (pid " + std::to_string(gateway_->pid()) + ") " +
                    (command.window ? "in its window; closing it" : "headless; Ctrl+C") +
                    " stops all three");
    return finish(supervise());
}

}  // namespace

int runDemo(const DemoOptions& options) {
    // Our output may be a pipe that closes before we do; the stop must still run.
    std::signal(SIGPIPE, SIG_IGN);
    try {
        Demo demo(options);
        return demo.run();
    } catch (const std::exception& error) {
        complain(error.what());
        return kExitFailure;
    }
}

}  // namespace mvs
