#include "posix/posix_file_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

#include "posix/unique_fd.h"

namespace mvs {
namespace {

/// Reads up to `limit` bytes, and one more to tell whether the file goes on.
FileRead readUpTo(const std::filesystem::path& file, std::size_t limit) {
    FileRead result;
    const UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (!fd.valid()) {
        const int error = errno;
        result.outcome = error == ENOENT || error == ENOTDIR ? FileRead::Outcome::Missing
                                                             : FileRead::Outcome::Failed;
        result.reason = std::strerror(error);
        return result;
    }
    std::array<char, 8192> chunk{};
    while (result.text.size() <= limit) {
        const std::size_t wanted = std::min(chunk.size(), limit + 1 - result.text.size());
        const ssize_t got = ::read(fd.get(), chunk.data(), wanted);
        if (got == 0) {
            result.outcome = FileRead::Outcome::Read;
            return result;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            result.outcome = FileRead::Outcome::Failed;
            result.reason = std::strerror(errno);
            result.text.clear();
            return result;
        }
        result.text.append(chunk.data(), static_cast<std::size_t>(got));
    }
    result.outcome = FileRead::Outcome::TooLarge;
    return result;
}

std::string systemError(std::string_view what, const std::filesystem::path& file, int error) {
    return std::string(what) + " " + file.string() + ": " + std::strerror(error);
}

/// A failed step of a replacement: its message names the file and the reason.
struct ReplaceFailure {
    std::string message;
};

/// Removes the temporary file unless it was renamed into place.
class TemporaryFile {
public:
    explicit TemporaryFile(std::filesystem::path path) : path_(std::move(path)) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    TemporaryFile(TemporaryFile&&) = delete;
    TemporaryFile& operator=(TemporaryFile&&) = delete;
    ~TemporaryFile() {
        if (!path_.empty()) {
            ::unlink(path_.c_str());
        }
    }
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    void release() { path_.clear(); }

private:
    std::filesystem::path path_;
};

/// Writes all of `data` at `offset` on.
void writeAllAt(int fd, std::string_view data, off_t offset, const std::filesystem::path& file) {
    while (!data.empty()) {
        const ssize_t written = ::pwrite(fd, data.data(), data.size(), offset);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw ReplaceFailure{systemError("cannot write", file, errno)};
        }
        data.remove_prefix(static_cast<std::size_t>(written));
        offset += static_cast<off_t>(written);
    }
}

/// The whole content of an open file, from its start.
std::string contentOf(int fd, const std::filesystem::path& file) {
    std::string content;
    std::array<char, 8192> chunk{};
    for (;;) {
        const ssize_t got =
            ::pread(fd, chunk.data(), chunk.size(), static_cast<off_t>(content.size()));
        if (got == 0) {
            return content;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw ReplaceFailure{systemError("cannot write", file, errno)};
        }
        content.append(chunk.data(), static_cast<std::size_t>(got));
    }
}

/// Writes `text` over the file itself, for a writer that may change the file but not replace
/// it: one that may not add a file to the folder, or may not give a new file the old one's
/// owner. The room for the new text is taken before any byte changes, so a full disk changes
/// nothing; a write that fails halfway puts the old text back.
void rewriteInPlace(const std::filesystem::path& target, std::string_view text) {
    UniqueFd descriptor(::open(target.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY));
    if (!descriptor.valid()) {
        throw ReplaceFailure{systemError("cannot write", target, errno)};
    }
    const int fd = descriptor.get();
    const std::string old = contentOf(fd, target);
    if (text.size() > old.size()) {
        if (const int error = ::posix_fallocate(fd, 0, static_cast<off_t>(text.size()));
            error != 0) {
            [[maybe_unused]] const int cut = ::ftruncate(fd, static_cast<off_t>(old.size()));
            throw ReplaceFailure{systemError("cannot write", target, error)};
        }
    }
    try {
        writeAllAt(fd, text, 0, target);
        if (::ftruncate(fd, static_cast<off_t>(text.size())) != 0 || ::fsync(fd) != 0) {
            throw ReplaceFailure{systemError("cannot write", target, errno)};
        }
    } catch (const ReplaceFailure&) {
        // Whatever of the old text can be put back is: the error is reported either way.
        try {
            writeAllAt(fd, old, 0, target);
        } catch (const ReplaceFailure&) {
        }
        [[maybe_unused]] const int cut = ::ftruncate(fd, static_cast<off_t>(old.size()));
        ::fsync(fd);
        throw;
    }
    if (descriptor.close() != 0) {
        throw ReplaceFailure{systemError("cannot write", target, errno)};
    }
}

/// The file a write replaces: a symbolic link stays and its target is replaced.
std::filesystem::path replacedFile(const std::filesystem::path& file) {
    std::error_code error;
    if (std::filesystem::is_symlink(file, error)) {
        auto target = std::filesystem::weakly_canonical(file, error);
        if (!error) {
            return target;
        }
    }
    return file;
}

void replaceFile(const std::filesystem::path& file, std::string_view text) {
    const std::filesystem::path target = replacedFile(file);
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists) {
        if (!S_ISREG(existing.st_mode)) {
            throw ReplaceFailure{"cannot write " + target.string() + ": not a regular file"};
        }
        // Like the read-only attribute on Windows, no write bit refuses every writer, root too.
        if ((existing.st_mode & 0222U) == 0 || ::access(target.c_str(), W_OK) != 0) {
            throw ReplaceFailure{systemError("cannot write", target, EACCES)};
        }
    }

    std::filesystem::path folder = target.parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    UniqueFd descriptor(::mkostemp(pattern.data(), O_CLOEXEC));
    if (!descriptor.valid()) {
        if (exists && (errno == EACCES || errno == EPERM)) {
            rewriteInPlace(target, text);
            return;
        }
        throw ReplaceFailure{systemError("cannot create a file in", folder, errno)};
    }
    TemporaryFile temporary(pattern);

    const mode_t mode = exists ? (existing.st_mode & 07777U) : kNewFileMode;
    if (exists && (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid()) &&
        ::fchown(descriptor.get(), existing.st_uid, existing.st_gid) != 0) {
        if (errno != EPERM) {
            throw ReplaceFailure{systemError("cannot keep the owner of", target, errno)};
        }
        // A file shared with this user but owned by another (a folder of the service made
        // writable for its operators' group): only writing it in place keeps its owner.
        descriptor.reset();
        ::unlink(temporary.path().c_str());
        temporary.release();
        rewriteInPlace(target, text);
        return;
    }
    if (::fchmod(descriptor.get(), mode) != 0) {
        throw ReplaceFailure{systemError("cannot keep the mode of", target, errno)};
    }
    writeAllAt(descriptor.get(), text, 0, temporary.path());
    if (::fsync(descriptor.get()) != 0 || descriptor.close() != 0) {
        throw ReplaceFailure{systemError("cannot write", temporary.path(), errno)};
    }
    if (::rename(temporary.path().c_str(), target.c_str()) != 0) {
        throw ReplaceFailure{systemError("cannot replace", target, errno)};
    }
    temporary.release();

    // The rename itself reaches the disk only with its folder.
    const UniqueFd folderDescriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folderDescriptor.valid()) {
        ::fsync(folderDescriptor.get());
    }
}

}  // namespace

FileRead PosixFileStore::readWhole(const std::filesystem::path& file, std::size_t maxBytes) const {
    FileRead result = readUpTo(file, maxBytes);
    if (result.outcome == FileRead::Outcome::TooLarge) {
        result.text.clear();
    }
    return result;
}

FileRead PosixFileStore::readStart(const std::filesystem::path& file, std::size_t count) const {
    FileRead result = readUpTo(file, count);
    if (result.outcome == FileRead::Outcome::TooLarge) {
        result.outcome = FileRead::Outcome::Read;
        result.text.resize(count);
    }
    return result;
}

std::optional<std::string> PosixFileStore::replace(const std::filesystem::path& file,
                                                   std::string_view text) {
    try {
        replaceFile(file, text);
        return std::nullopt;
    } catch (const ReplaceFailure& failure) {
        return failure.message;
    }
}

}  // namespace mvs
