#pragma once
// The mvsource program behind main(): parses the command line and runs the chosen mode.

#include <string>
#include <vector>

namespace mvs {

/// Runs the program with the arguments after its name; returns the exit status.
int runMvsource(const std::vector<std::string>& args);

}  // namespace mvs
