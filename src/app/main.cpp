// mvsource: command line entry of the gateway.

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

#include "launch/commands.h"

namespace {

/// Replaces this process with the headless gateway beside this program, keeping the process id
/// and the arguments, so a service manager sees one process whichever name started it.
int execHeadless(char** argv) {
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        mvs::complain("cannot find the program's folder: " + error.message());
        return mvs::kExitFailure;
    }
    const std::string headless = (self.parent_path() / "mvsource-headless").string();
    argv[0] = const_cast<char*>(headless.c_str());  // NOLINT(cppcoreguidelines-pro-type-const-cast)
    ::execv(headless.c_str(), argv);
    mvs::complain("cannot start " + headless + ": " + std::strerror(errno));
    return mvs::kExitFailure;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
        const auto start = mvs::prepareStart(args);
        if (const int* status = std::get_if<int>(&start)) {
            return *status;
        }
        if (std::get<mvs::GatewayStart>(start).commandLine.headless) {
            return execHeadless(argv);
        }
        mvs::complain("the window is not built yet; run the gateway with --headless");
        return mvs::kExitFailure;
    } catch (const std::exception& error) {
        std::cerr << "mvsource: " << error.what() << '\n';
        return mvs::kExitFailure;
    }
}
