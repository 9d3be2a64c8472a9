#pragma once
// The frame of both simulators' main(): the command line, the optional script, --check, and
// the exit statuses (2 for a bad command line or script, 1 for a failing system call).

#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "common/escape.h"
#include "common/line_output.h"
#include "common/options.h"

namespace mvs::tools {

/// `parse(argc, argv, help)` reads the options, `scriptPathOf(options)` names the script file
/// (if any), `load(path)` reads it, and Sim(options, script).run() plays the peer.
template <class Sim, class Parse, class ScriptPathOf, class Load>
int toolMain(const char* tool, const char* helpText, const char* scriptOption, int argc,
             char** argv, Parse parse, ScriptPathOf scriptPathOf, Load load) {
    // A reader of standard output, or a peer, that goes away must not end the simulation.
    std::signal(SIGPIPE, SIG_IGN);
    try {
        bool help = false;
        auto options = parse(argc, argv, help);
        if (help) {
            std::fputs(helpText, stdout);
            return 0;
        }
        std::optional<decltype(load(std::string()))> script;
        if (const std::optional<std::string>& path = scriptPathOf(options)) {
            script = load(*path);
        }
        if (options.checkOnly) {
            if (!script) {
                throw UsageError(std::string("--check needs ") + scriptOption);
            }
            printLine("script ok");
            return 0;
        }
        Sim sim(std::move(options), std::move(script));
        return sim.run();
    } catch (const UsageError& error) {
        printError(tool, error.what());
        return 2;
    } catch (const ScriptError& error) {
        printError(tool, error.what());
        return 2;
    } catch (const std::system_error& error) {
        printError(tool, error.what());
        return 1;
    }
}

}  // namespace mvs::tools
