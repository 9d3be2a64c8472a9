#pragma once
// Paths compared as Windows names files: without regard to case, after "." and ".." are
// resolved in the names, a trailing separator making no difference.

#include <filesystem>

namespace mvs {

/// Whether `path` is `folder` or lies somewhere under it.
bool liesWithin(const std::filesystem::path& path, const std::filesystem::path& folder);

/// Whether `a` and `b` name the same file or folder.
bool samePlace(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace mvs
