#pragma once
// The file calls of a written file (a trace, the log's file) on Windows: one handle, written at
// its end, which others may read (and rename or remove) while it is open. A new file is readable
// by its owner, the Administrators and SYSTEM only, except in the installed copy's data folder
// (%ProgramData%\mvsource) once that has an access list of its own: there it takes the
// folder's, so that the operators' group reads what the service wrote.

#include <filesystem>
#include <memory>

#include "core/files/queued_file_writer.h"
#include "core/files/writable_files.h"
#include "win32/unique_handle.h"

namespace mvs {

class Win32WritableFiles final : public WritableFiles {
public:
    /// A file in `sharedFolder` or below takes its list when that folder has one of its own.
    explicit Win32WritableFiles(std::filesystem::path sharedFolder)
        : sharedFolder_(std::move(sharedFolder)) {}

    std::optional<OpenRefusal> open(const std::filesystem::path& path, bool emptied) override;
    std::optional<std::string> write(std::string_view bytes) override;
    std::optional<std::string> close() override;
    [[nodiscard]] std::uint64_t sizeOf(const std::filesystem::path& path) override;
    void remove(const std::filesystem::path& path) override;
    void rename(const std::filesystem::path& from, const std::filesystem::path& to) override;

private:
    std::filesystem::path sharedFolder_;
    UniqueHandle file_;
};

/// The trace's file, made afresh, written by a thread of its own (QueuedFileWriter); throws
/// std::runtime_error when it cannot be made.
std::unique_ptr<QueuedFileWriter> makeTraceFileWriter(const std::filesystem::path& path);

/// The log's file, continued after what it holds; throws std::runtime_error when it cannot be
/// opened.
std::unique_ptr<QueuedFileWriter> makeLogFileWriter(const std::filesystem::path& path);

}  // namespace mvs
