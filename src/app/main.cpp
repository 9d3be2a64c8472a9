// mvsource: command line entry of the gateway.

#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "app/app.h"
#include "core/command_line.h"

int main(int argc, char** argv) {
    try {
        const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
        return mvs::runMvsource(args);
    } catch (const std::exception& error) {
        std::cerr << "mvsource: " << error.what() << '\n';
        return mvs::kExitFailure;
    }
}
