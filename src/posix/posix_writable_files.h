#pragma once
// The file calls of a written file (a trace, the log's file) on POSIX: one descriptor, opened
// for appending, readable by its owner only when it is made, and locked (flock) while it is
// open so that a second writer is refused.

#include "core/files/writable_files.h"
#include "posix/unique_fd.h"

namespace mvs {

class PosixWritableFiles final : public WritableFiles {
public:
    std::optional<OpenRefusal> open(const std::filesystem::path& path, bool emptied) override;
    std::optional<std::string> write(std::string_view bytes) override;
    std::optional<std::string> close() override;
    [[nodiscard]] std::uint64_t sizeOf(const std::filesystem::path& path) override;
    void remove(const std::filesystem::path& path) override;
    void rename(const std::filesystem::path& from, const std::filesystem::path& to) override;

private:
    UniqueFd file_;
};

}  // namespace mvs
