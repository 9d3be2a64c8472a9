#pragma once
// The file calls a written file needs (a trace, the log's file), made by the platform's layer so
// that the rules of rotation and of a failing disk live here, tried with fakes. One file is open
// at a time; every call is made from the writer's one thread.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace mvs {

/// Why a file could not be opened for writing.
struct OpenRefusal {
    std::string reason;  ///< the system's words, or who writes the file
    /// Another program writes the file and holds it against a second writer (a lock on Linux,
    /// the share mode on Windows): two gateways were given the same file.
    bool taken = false;
};

/// Thrown when a written file cannot be opened because another program writes it.
class FileTakenError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class WritableFiles {
public:
    virtual ~WritableFiles() = default;
    /// Opens `path` for writing at its end, held against any other writer while it is open; a
    /// new file is readable by its owner only (it holds what the fleet said). With `emptied`,
    /// what it held is dropped, once the file is this writer's. Returns why it could not.
    virtual std::optional<OpenRefusal> open(const std::filesystem::path& path, bool emptied) = 0;
    /// Writes all of `bytes` at the end of the open file; returns why not (a full disk).
    virtual std::optional<std::string> write(std::string_view bytes) = 0;
    /// Closes the open file, if any; returns why that failed.
    virtual std::optional<std::string> close() = 0;
    /// The size of `path`; 0 when it is missing.
    [[nodiscard]] virtual std::uint64_t sizeOf(const std::filesystem::path& path) = 0;
    /// Removes `path` when it is there.
    virtual void remove(const std::filesystem::path& path) = 0;
    /// Gives `from` the name `to`, replacing a file of that name; nothing when `from` is missing.
    virtual void rename(const std::filesystem::path& from, const std::filesystem::path& to) = 0;
};

}  // namespace mvs
