/*
 * Keeps a current file and its numbered older ones through the platform's file calls. open() sets
 * the size and the open flag, write() adds to the size only on success, and rotate() closes,
 * shifts the names and opens anew. Failures come back as text led by the path.
 */
#include "core/files/rotating_file.h"

#include <algorithm>
#include <string>
#include <utility>

namespace mvs {

std::filesystem::path rotatedFilePath(const std::filesystem::path& path, int n) {
    if (n == 0) {
        return path;
    }
    std::filesystem::path name = path.stem();
    name += "." + std::to_string(n);
    name += path.extension();
    std::filesystem::path rotated = path;
    rotated.replace_filename(name);
    return rotated;
}

std::string pathText(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

RotatingFile::RotatingFile(WritableFiles& files, std::filesystem::path path)
    : files_(files), path_(std::move(path)) {}

RotatingFile::~RotatingFile() {
    if (open_) {
        files_.close();
    }
}

std::optional<std::string> RotatingFile::failed(const std::optional<std::string>& reason) const {
    if (!reason) {
        return std::nullopt;
    }
    return pathText(path_) + ": " + *reason;
}

std::optional<OpenRefusal> RotatingFile::open(bool emptied) {
    size_ = emptied ? 0 : files_.sizeOf(path_);
    auto refusal = files_.open(path_, emptied);
    open_ = !refusal;
    if (refusal) {
        refusal->reason = pathText(path_) + ": " + refusal->reason;
    }
    return refusal;
}

std::optional<std::string> RotatingFile::write(std::string_view bytes) {
    if (!open_) {
        return failed("the file is not open");
    }
    auto error = files_.write(bytes);
    if (!error) {
        size_ += bytes.size();
    }
    return failed(error);
}

std::optional<std::string> RotatingFile::rotate(int keptFiles) {
    // A failed close ends the rotation before any name changes; write() then refuses until open()
    // succeeds.
    if (auto error = close()) {
        return error;
    }
    keptFiles = std::max(keptFiles, 1);
    // The oldest goes, each older file moves up one, the current one becomes the first.
    files_.remove(rotatedFilePath(path_, keptFiles - 1));
    // Goes from the highest number down, since a rename replaces its target. With keptFiles 3, .2
    // is removed, .1 becomes .2 and the current file .1; with 1, the current file itself is
    // removed and nothing is renamed.
    for (int n = keptFiles - 2; n >= 0; --n) {
        files_.rename(rotatedFilePath(path_, n), rotatedFilePath(path_, n + 1));
    }
    if (auto refusal = open(true)) {
        return std::move(refusal->reason);
    }
    return std::nullopt;
}

std::optional<std::string> RotatingFile::close() {
    if (!open_) {
        return std::nullopt;
    }
    // Cleared before the call, so the destructor does not repeat a close that failed.
    open_ = false;
    return failed(files_.close());
}

}  // namespace mvs
