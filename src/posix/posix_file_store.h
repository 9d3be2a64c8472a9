#pragma once
// The settings store's files on a POSIX file system: whole-file reads, and replacement through a
// temporary file in the same folder, flushed to disk and renamed over the old one.

#include "core/settings/file_store.h"

namespace mvs {

/// Mode of a file that a replacement creates: it may hold password cipher text.
inline constexpr unsigned kNewFileMode = 0600;

class PosixFileStore : public FileStore {
public:
    [[nodiscard]] FileRead readWhole(const std::filesystem::path& file,
                                     std::size_t maxBytes) const override;
    [[nodiscard]] FileRead readStart(const std::filesystem::path& file,
                                     std::size_t count) const override;
    [[nodiscard]] std::optional<std::string> replace(const std::filesystem::path& file,
                                                     std::string_view text) override;
};

}  // namespace mvs
