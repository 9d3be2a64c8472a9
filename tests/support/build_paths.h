#pragma once
// Where the build put the programs and where the sources are. Only build_paths.cpp is compiled
// with these folders: a test that named them itself would differ from one clone to the next, and
// a clone in another folder could not take its compilation from the compiler cache.

#include <string>
#include <string_view>

namespace mvs::test {

/// A file or folder of the sources, named by its path below the root of the clone.
std::string sourcePath(std::string_view relative);

/// A program in the build's bin folder, where every executable lands.
std::string programPath(std::string_view name);

}  // namespace mvs::test
