#pragma once
// The settings store's files on Windows: whole-file reads, and replacement through a temporary
// file in the same folder, flushed to disk and put in the old one's place in one step
// (ReplaceFileW, which keeps the old file's security and attributes, or MoveFileExW with write
// through for a new file). A file the user may write but not replace (its folder takes no new
// file) is written in place instead, and the old text is put back when that write fails. A file
// it creates is readable only by its owner, the Administrators and SYSTEM, except in a shared
// folder (the installed copy's settings folder) that has an access list of its own: there a
// file takes the folder's list, so the service and the operators' group use one file.

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "core/settings/file_store.h"

namespace mvs {

/// Whether `folder` has an access list of its own, set on purpose and none inherited from the
/// folder above it.
bool hasOwnAccessList(const std::filesystem::path& folder);

class Win32FileStore : public FileStore {
public:
    /// Tells whether a folder's access list is its own; `hasOwnAccessList` but for tests.
    using FolderCheck = bool (*)(const std::filesystem::path& folder);

    /// Every file it creates is private.
    Win32FileStore() = default;
    /// A file created or replaced directly in `sharedFolder` takes that folder's access list
    /// when `ownList` says the folder has one of its own; elsewhere files are private. A folder
    /// that only inherits its list (from ProgramData, which lets every user read) would pass
    /// the server passwords on to everybody, so there the file stays private.
    explicit Win32FileStore(std::filesystem::path sharedFolder,
                            FolderCheck ownList = hasOwnAccessList)
        : sharedFolder_(std::move(sharedFolder)), ownList_(ownList) {}

    [[nodiscard]] FileRead readWhole(const std::filesystem::path& file,
                                     std::size_t maxBytes) const override;
    [[nodiscard]] FileRead readStart(const std::filesystem::path& file,
                                     std::size_t count) const override;
    [[nodiscard]] std::optional<std::string> replace(const std::filesystem::path& file,
                                                     std::string_view text) override;

private:
    /// Whether `file` takes its folder's access list instead of a private one.
    [[nodiscard]] bool sharesFolderList(const std::filesystem::path& file) const;

    std::filesystem::path sharedFolder_;
    FolderCheck ownList_ = nullptr;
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
