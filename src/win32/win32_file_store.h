#pragma once
// The settings store's files on Windows: whole-file reads, and replacement through a temporary
// file in the same folder, flushed to disk and put in the old one's place in one step
// (ReplaceFileW, which keeps the old file's security and attributes, or MoveFileExW with write
// through for a new file). A file the user may write but not replace (its folder takes no new
// file) is written in place instead, and the old text is put back when that write fails. A file
// it creates is readable only by its owner, the Administrators and SYSTEM.

#include <filesystem>
#include <optional>
#include <string>

#include "core/settings/file_store.h"

namespace mvs {

class Win32FileStore : public FileStore {
public:
    [[nodiscard]] FileRead readWhole(const std::filesystem::path& file,
                                     std::size_t maxBytes) const override;
    [[nodiscard]] FileRead readStart(const std::filesystem::path& file,
                                     std::size_t count) const override;
    [[nodiscard]] std::optional<std::string> replace(const std::filesystem::path& file,
                                                     std::string_view text) override;
};

/// Gives `file` an access list of its own (none inherited from its folder): full control for
/// its owner (the user running the program), the Administrators and SYSTEM, nobody else.
/// Returns the system's words for a failure; nullopt on success.
std::optional<std::string> makePrivateToOwner(const std::filesystem::path& file);

/// Whether `file`'s access list lets in only its owner, the Administrators and SYSTEM, with
/// nothing inherited.
bool isPrivateToOwner(const std::filesystem::path& file);

/// Whether this process may create files in `folder` (tried with a temporary file).
bool folderTakesNewFiles(const std::filesystem::path& folder);

}  // namespace mvs
