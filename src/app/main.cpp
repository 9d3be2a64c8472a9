// mvsource: command line entry of the gateway.

#include <string>
#include <vector>

#include "app/app.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return mvs::runMvsource(args);
}
