#pragma once
// The settings store's files on a POSIX file system: whole-file reads, and replacement through a
// temporary file in the same folder, flushed to disk and renamed over the old one. A file the
// user may write but not replace (its folder takes no new file, or a new file could not get the
// old one's owner) is written in place instead: the room for the new text is taken first, and
// the old text is put back when a write fails, so a failure leaves the old content whole.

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
