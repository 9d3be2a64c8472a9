#pragma once
// A private-profile (INI) file that reads and writes like the Windows profile functions, so a
// settings file moves between Windows and Linux unchanged:
//   [Section]        section line; the name is matched without regard to case
//   Key = value      key line; the name is matched without regard to case, the value is trimmed
//   ; comment        never matched
// Only the line a write touches changes; every other byte of the file stays as it was.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/settings/file_store.h"

namespace mvs {

/// A profile file that cannot be read or replaced; what() says which file and why.
class ProfileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The read buffer of the settings readers: a value reads as at most 127 characters.
inline constexpr std::size_t kProfileBufferSize = 128;

/// A settings file holds a few kilobytes; a larger one than this is refused unread (it is not
/// one, or is /dev/zero), as an unreadable file is.
inline constexpr std::size_t kMaxProfileFileSize = std::size_t{1024} * 1024;

/// The text of one profile file, held as its lines with their own line ends.
class ProfileDocument {
public:
    /// The file's text; a file that does not exist (or a missing folder) is an empty document.
    /// Throws ProfileError when the file exists but cannot be read.
    static ProfileDocument load(const FileStore& files, const std::filesystem::path& file);
    static ProfileDocument fromText(std::string_view text);

    /// The value of the first key of that name in the first section of that name: trimmed, one
    /// pair of matching quotes around it removed. nullopt when the section or the key is
    /// missing, or when the key line has no '='.
    [[nodiscard]] std::optional<std::string> find(std::string_view section,
                                                  std::string_view key) const;

    /// True when the first section of that name holds a line for the key, with or without '='.
    [[nodiscard]] bool contains(std::string_view section, std::string_view key) const;

    /// Replaces the value of an existing key in place, or adds the key at the end of its
    /// section, or adds the section with the key at the end of the file. The value is written
    /// as given. Returns false, changing nothing, for a name or value that would break the
    /// file's lines (a line break or NUL, a key with '=', a section name with ']').
    [[nodiscard]] bool set(std::string_view section, std::string_view key, std::string_view value);

    [[nodiscard]] std::string text() const;

    /// Replaces the file with this document as FileStore::replace does. Throws ProfileError.
    void save(FileStore& files, const std::filesystem::path& file) const;

private:
    enum class LineEnd : std::uint8_t {
        None,  ///< a last line without one
        Lf,
        CrLf,
    };
    struct Line {
        std::string content;  ///< without its line end
        LineEnd end = LineEnd::CrLf;
    };
    /// The line of the first key of each name in the first section of each name, by their
    /// names in lower case: a load looks up every key of a large file without reading it again.
    using KeyLines = std::unordered_map<std::string, std::size_t>;

    [[nodiscard]] std::optional<std::size_t> findKeyLine(std::string_view section,
                                                         std::string_view key) const;
    [[nodiscard]] KeyLines indexKeyLines() const;

    std::string bom_;  ///< a UTF-8 byte order mark in front of the first line, kept as it was
    std::vector<Line> lines_;
    /// Built on the first look-up after a change.
    mutable std::optional<KeyLines> keyLines_;
};

/// Whether two section or key names are one to the file: blanks around them and ASCII case
/// ignored.
bool sameName(std::string_view a, std::string_view b);

/// The value as readProfileString reads it, from a document already read.
std::string profileString(const ProfileDocument& document, std::string_view section,
                          std::string_view key, std::string_view defaultValue,
                          std::size_t bufferSize = kProfileBufferSize);

/// Reads like GetPrivateProfileStringA: the value, or the default (its trailing blanks removed)
/// when the file, the section or the key is missing or the value is empty; cut to bufferSize - 1
/// characters. Throws ProfileError when the file exists but cannot be read.
std::string readProfileString(const FileStore& files, const std::filesystem::path& file,
                              std::string_view section, std::string_view key,
                              std::string_view defaultValue,
                              std::size_t bufferSize = kProfileBufferSize);

/// Writes like WritePrivateProfileStringA, creating the file and the section when missing.
/// Throws ProfileError.
void writeProfileString(FileStore& files, const std::filesystem::path& file,
                        std::string_view section, std::string_view key, std::string_view value);

}  // namespace mvs
