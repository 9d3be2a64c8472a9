#include "support/build_paths.h"

namespace mvs::test {

std::string sourcePath(std::string_view relative) {
    return std::string(MVS_SOURCE_DIR) + "/" + std::string(relative);
}

std::string programPath(std::string_view name) {
    return std::string(MVS_BIN_DIR) + "/" + std::string(name);
}

}  // namespace mvs::test
