#include "posix/posix_writable_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace mvs {
namespace {

std::string systemText(int error) {
    return std::generic_category().message(error);
}

}  // namespace

std::optional<std::string> PosixWritableFiles::open(const std::filesystem::path& path,
                                                    bool emptied) {
    const int flags =
        O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY | (emptied ? O_TRUNC : 0);
    file_ = UniqueFd(::open(path.c_str(), flags, 0600));
    if (!file_.valid()) {
        return systemText(errno);
    }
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
