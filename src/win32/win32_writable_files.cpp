/*
 * Keeps one file open for appending and reports failures of open(), write() and close() as text.
 * open() decides who may read a newly made file, write() loops until all bytes are taken, and
 * close() may be called with nothing open. sizeOf(), remove() and rename() work on paths, apart
 * from the open handle, and report no failure. The two functions at the end wrap such a file in a
 * QueuedFileWriter.
 */
#include "win32/win32_writable_files.h"

#include <windows.h>

#include <algorithm>
#include <limits>
#include <system_error>
#include <utility>

#include "win32/path_names.h"
#include "win32/settings_place.h"
#include "win32/system_text.h"
#include "win32/win32_file_store.h"

namespace mvs {

std::optional<OpenRefusal> Win32WritableFiles::open(const std::filesystem::path& path,
                                                    bool emptied) {
    // No FILE_SHARE_WRITE: while it is open, a second writer (another gateway given the same
    // file) is refused by the system before anything of the file is emptied.
    file_ = UniqueHandle(
        ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                      emptied ? CREATE_ALWAYS : OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file_.valid()) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_SHARING_VIOLATION) {
            return OpenRefusal{"written by another program", true};
        }
        return OpenRefusal{systemErrorText(error)};
    }
    // After a successful CREATE_ALWAYS or OPEN_ALWAYS the last error tells whether the file was
    // there before. It has to be read before another system call replaces it.
    const bool made = ::GetLastError() != ERROR_ALREADY_EXISTS;
    LARGE_INTEGER none{};
    // OPEN_ALWAYS leaves the position at 0; without this move a continued file would be
    // overwritten from its start.
    if (::SetFilePointerEx(file_.get(), none, nullptr, FILE_END) == 0) {
        const DWORD error = ::GetLastError();
        file_.reset();
        return OpenRefusal{systemErrorText(error)};
    }
    const bool shared = !sharedFolder_.empty() && liesWithin(path, sharedFolder_) &&
                        hasOwnAccessList(sharedFolder_);
    // A file that existed keeps its access list, even when it was emptied. If a new one cannot be
    // made private, the handle is closed and the open refused, so nothing is written to it.
    if (made && !shared) {
        if (auto error = makePrivateToOwner(path)) {
            file_.reset();
            return OpenRefusal{std::move(*error)};
        }
    }
    return std::nullopt;
}

std::optional<std::string> Win32WritableFiles::write(std::string_view bytes) {
    while (!bytes.empty()) {
        // WriteFile counts in 32 bits, so a longer buffer goes in pieces: of 5368709120 bytes the
        // first call is offered 4294967295.
        const auto chunk = static_cast<DWORD>(
            std::min<std::size_t>(bytes.size(), std::numeric_limits<DWORD>::max()));
        DWORD written = 0;
        if (::WriteFile(file_.get(), bytes.data(), chunk, &written, nullptr) == 0) {
            return systemErrorText(::GetLastError());
        }
        // Success with no bytes written would repeat this loop for ever, so it counts as a full
        // disk.
        if (written == 0) {
            return systemErrorText(ERROR_DISK_FULL);
        }
        bytes.remove_prefix(written);
    }
    return std::nullopt;
}

std::optional<std::string> Win32WritableFiles::close() {
    if (!file_.valid()) {
        return std::nullopt;
    }
    // The handle is given up whatever the answer: closing it again would be wrong.
    HANDLE handle = file_.release();
    if (::CloseHandle(handle) == 0) {
        return systemErrorText(::GetLastError());
    }
    return std::nullopt;
}

std::uint64_t Win32WritableFiles::sizeOf(const std::filesystem::path& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    // A missing or unreadable file counts as 0, the same as an empty one.
    return error ? 0 : size;
}

void Win32WritableFiles::remove(const std::filesystem::path& path) {
    ::DeleteFileW(path.c_str());
}

// An existing file at `to` is replaced. A move to another volume fails, as copying is not allowed
// by the flags.
void Win32WritableFiles::rename(const std::filesystem::path& from,
                                const std::filesystem::path& to) {
    ::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING);
}

std::unique_ptr<QueuedFileWriter> makeTraceFileWriter(const std::filesystem::path& path) {
    return std::make_unique<QueuedFileWriter>(
        std::make_unique<Win32WritableFiles>(installedSettingsFolder()), path, true);
}

std::unique_ptr<QueuedFileWriter> makeLogFileWriter(const std::filesystem::path& path) {
    return std::make_unique<QueuedFileWriter>(
        std::make_unique<Win32WritableFiles>(installedSettingsFolder()), path, false);
}

}  // namespace mvs
