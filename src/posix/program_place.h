#pragma once
// Where the running program lives and whose it is, for the default place of its settings file.

#include <filesystem>
#include <string>

namespace mvs {

/// The folder of the running program; the current folder when the system does not tell.
std::filesystem::path programFolder();

/// Whether this process may create files in `folder`.
bool folderWritable(const std::filesystem::path& folder);

/// $HOME, or the home folder of the user when HOME is unset or empty; empty when neither is
/// known.
std::string homeFolder();

}  // namespace mvs
