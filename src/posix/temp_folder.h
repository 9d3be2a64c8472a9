#pragma once
// A folder of one's own under the system's temporary folder, readable by its owner only, removed
// with everything in it when it goes: the demo's, and every test's.

#include <filesystem>
#include <string_view>
#include <system_error>

namespace mvs {

class TempFolder {
public:
    /// Creates `prefix` + six random characters under $TMPDIR (or /tmp) with mode 0700. Throws
    /// std::system_error when it cannot.
    explicit TempFolder(std::string_view prefix);
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    TempFolder(TempFolder&&) = delete;
    TempFolder& operator=(TempFolder&&) = delete;
    ~TempFolder();

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    /// Removes the folder now; the error when something could not be removed.
    std::error_code remove();

private:
    std::filesystem::path path_;
    bool removed_ = false;
};

}  // namespace mvs
