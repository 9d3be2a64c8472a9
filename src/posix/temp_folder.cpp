#include "posix/temp_folder.h"

#include <cerrno>
#include <cstdlib>
#include <string>

namespace mvs {

TempFolder::TempFolder(std::string_view prefix) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string(prefix) + "XXXXXX")).string();
    // mkdtemp creates the folder with mode 0700 and a name nobody else can have taken.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::system_error(errno, std::generic_category(),
                                "cannot create a temporary folder " + pattern);
    }
    path_ = pattern;
}

TempFolder::~TempFolder() {
    remove();
}

std::error_code TempFolder::remove() {
    std::error_code error;
    if (!removed_) {
        // A folder inside whose write permission was taken away (a test of a refused save)
        // would keep its files: the owner gets it back first.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, error)) {
            if (entry.is_directory(error)) {
                std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::add, error);
            }
        }
        error.clear();
        std::filesystem::remove_all(path_, error);
        removed_ = !error;
    }
    return error;
}

}  // namespace mvs
