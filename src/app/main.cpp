// mvsource: command line entry of the gateway.

#include <cstdio>
#include <cstring>

#include "core/version.h"

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s\n", mvs::versionText().c_str());
            return 0;
        }
    }
    std::fprintf(stderr, "mvsource: the gateway itself is not built yet\n");
    return 1;
}
