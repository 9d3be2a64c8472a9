#include "posix/posix_writable_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "posix/lock_holder.h"

namespace mvs {
namespace {

std::string systemText(int error) {
    return std::generic_category().message(error);
}

}  // namespace

std::optional<OpenRefusal> PosixWritableFiles::open(const std::filesystem::path& path,
                                                    bool emptied) {
    // Never emptied before the lock is ours: the file may be another gateway's running trace.
    UniqueFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY, 0600));
    if (!file.valid()) {
        return OpenRefusal{systemText(errno)};
    }
    struct stat kind {};
    if (::fstat(file.get(), &kind) != 0) {
        return OpenRefusal{systemText(errno)};
    }
    if (!S_ISREG(kind.st_mode)) {
        file_ = std::move(file);  // a device (/dev/null) is neither shared nor emptied
        return std::nullopt;
    }
    // An advisory lock of the open file (flock): a second gateway's writer is refused, in
    // another process or in this one, and the lock goes with the descriptor.
    if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error != EWOULDBLOCK) {
            return OpenRefusal{systemText(error)};
        }
        const auto holder = lockHolderOf(file.get());
        return OpenRefusal{"written by " + holder.value_or("another program"), true};
    }
    if (emptied && ::ftruncate(file.get(), 0) != 0) {
        return OpenRefusal{systemText(errno)};
    }
    file_ = std::move(file);
    return std::nullopt;
}

std::optional<std::string> PosixWritableFiles::write(std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(file_.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return systemText(n < 0 ? errno : ENOSPC);
        }
        done += static_cast<std::size_t>(n);
    }
    return std::nullopt;
}

std::optional<std::string> PosixWritableFiles::close() {
    if (file_.valid() && file_.close() != 0) {
        return systemText(errno);
    }
    return std::nullopt;
}

std::uint64_t PosixWritableFiles::sizeOf(const std::filesystem::path& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
}

void PosixWritableFiles::remove(const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

void PosixWritableFiles::rename(const std::filesystem::path& from,
                                const std::filesystem::path& to) {
    std::error_code ignored;
    std::filesystem::rename(from, to, ignored);
}

}  // namespace mvs
