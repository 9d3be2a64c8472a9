#pragma once
// A file kept to a number of files: when it is rotated, the current file becomes the first of
// the older ones ("site.1.pcapng", "mvsource.1.log"), each older one moves up a number, the one
// beyond the number kept is removed, and a new current file begins. The file calls are the
// platform's (WritableFiles); every failure is told as "FILE: reason".

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/files/writable_files.h"

namespace mvs {

/// The name of the n-th older file: "site.pcapng" gives "site.1.pcapng", so that the older
/// files still open by their extension; n 0 is `path` itself.
std::filesystem::path rotatedFilePath(const std::filesystem::path& path, int n);

/// A path as the log shows it: UTF-8 on every system.
std::string pathText(const std::filesystem::path& path);

class RotatingFile {
public:
    /// `files` must outlive the object.
    RotatingFile(WritableFiles& files, std::filesystem::path path);
    RotatingFile(const RotatingFile&) = delete;
    RotatingFile& operator=(const RotatingFile&) = delete;
    RotatingFile(RotatingFile&&) = delete;
    RotatingFile& operator=(RotatingFile&&) = delete;
    ~RotatingFile();

    /// Opens the current file, emptied (a trace begins afresh) or continued after what it holds
    /// (a log's lines follow the last run's); returns why not.
    std::optional<OpenRefusal> open(bool emptied);
    /// Appends to the current file; returns why not.
    std::optional<std::string> write(std::string_view bytes);
    /// The current file becomes the first older one, `keptFiles` files are kept in all (the
    /// current one included, at least one), and a new, empty current file begins.
    std::optional<std::string> rotate(int keptFiles);
    /// Closes the current file; returns why that failed.
    std::optional<std::string> close();

    /// The bytes in the current file, with what it held when it was continued.
    [[nodiscard]] std::uint64_t size() const { return size_; }
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

private:
    [[nodiscard]] std::optional<std::string> failed(const std::optional<std::string>& reason) const;

    WritableFiles& files_;
    std::filesystem::path path_;
    std::uint64_t size_ = 0;
    bool open_ = false;
};

}  // namespace mvs
