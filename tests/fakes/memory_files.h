#pragma once
// The file calls of a written file kept in memory, with a disk that can be made to fail.

#include <cstddef>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/files/writable_files.h"

namespace mvs::test {

/// What the files hold, shared with the test while a writer owns the calls.
struct MemoryDisk {
    std::mutex mutex;
    std::map<std::filesystem::path, std::string> files;
    /// Bytes the disk still takes before it is full; none: no end.
    std::optional<std::size_t> room;
    bool refusesOpen = false;
    /// Another writer holds this file.
    std::optional<std::filesystem::path> heldByAnother;

    std::string contentOf(const std::filesystem::path& path) {
        const std::scoped_lock lock(mutex);
        const auto file = files.find(path);
        return file == files.end() ? std::string("(missing)") : file->second;
    }
};

class MemoryFiles final : public WritableFiles {
public:
    explicit MemoryFiles(MemoryDisk& disk) : disk_(disk) {}

    std::optional<OpenRefusal> open(const std::filesystem::path& path, bool emptied) override {
        const std::scoped_lock lock(disk_.mutex);
        if (disk_.refusesOpen) {
            return OpenRefusal{"Access is denied."};
        }
        if (disk_.heldByAnother == path) {
            return OpenRefusal{"written by another program", true};
        }
        std::string& file = disk_.files[path];
        if (emptied) {
            file.clear();
        }
        open_ = path;
        return std::nullopt;
    }
    std::optional<std::string> write(std::string_view bytes) override {
        const std::scoped_lock lock(disk_.mutex);
        if (!open_) {
            return std::string("not open");
        }
        if (disk_.room) {
            if (*disk_.room < bytes.size()) {
                return std::string("No space left on device");
            }
            *disk_.room -= bytes.size();
        }
        disk_.files[*open_] += bytes;
        return std::nullopt;
    }
    std::optional<std::string> close() override {
        open_.reset();
        return std::nullopt;
    }
    std::uint64_t sizeOf(const std::filesystem::path& path) override {
        const std::scoped_lock lock(disk_.mutex);
        const auto file = disk_.files.find(path);
        return file == disk_.files.end() ? 0 : file->second.size();
    }
    void remove(const std::filesystem::path& path) override {
        const std::scoped_lock lock(disk_.mutex);
        disk_.files.erase(path);
    }
    void rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
        const std::scoped_lock lock(disk_.mutex);
        const auto file = disk_.files.find(from);
        if (file != disk_.files.end()) {
            disk_.files[to] = std::move(file->second);
            disk_.files.erase(from);
        }
    }

private:
    MemoryDisk& disk_;
    std::optional<std::filesystem::path> open_;
};

}  // namespace mvs::test
