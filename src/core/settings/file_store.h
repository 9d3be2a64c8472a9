#pragma once
// The files the settings store reads and writes, behind an interface: the core names a file and
// hands over its text; opening, flushing and replacing files is the platform layer's work.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace mvs {

/// What a read of a whole file found.
struct FileRead {
    enum class Outcome : std::uint8_t {
        Read,      ///< `text` holds the file (its first bytes when `cut`)
        Missing,   ///< neither the file nor its folder exists
        Failed,    ///< the file exists but could not be read; `reason` says why
        TooLarge,  ///< the file holds more than the most that was asked for; nothing was kept
    };
    Outcome outcome = Outcome::Missing;
    std::string text;
    std::string reason;  ///< the system's words for a failure ("Permission denied")
};

class FileStore {
public:
    virtual ~FileStore() = default;

    /// The whole file, when it holds at most `maxBytes` bytes.
    [[nodiscard]] virtual FileRead readWhole(const std::filesystem::path& file,
                                             std::size_t maxBytes) const = 0;

    /// The first `count` bytes of the file, fewer when it is shorter.
    [[nodiscard]] virtual FileRead readStart(const std::filesystem::path& file,
                                             std::size_t count) const = 0;

    /// Replaces the file's content with `text` so that a reader sees either the old content or
    /// the new, never a part. An existing file keeps its owner and mode; a new one is private
    /// to its owner (it may hold password cipher text). A file without any write permission
    /// counts as read-only and is refused. Returns what went wrong, naming the file ("cannot
    /// write /etc/mvsource/mvSource.ini: Permission denied"); nullopt on success.
    [[nodiscard]] virtual std::optional<std::string> replace(const std::filesystem::path& file,
                                                             std::string_view text) = 0;
};

}  // namespace mvs
