/*
 * Asks the system for the running program's path, with a buffer that grows until the whole name
 * fits.
 */
#include "win32/program_path.h"

#include <windows.h>

#include <string>
#include <system_error>

namespace mvs {

std::filesystem::path programPath() {
    std::wstring name(MAX_PATH, L'\0');
    while (true) {
        const DWORD length =
            ::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (length == 0) {
            throw std::system_error(static_cast<int>(::GetLastError()), std::system_category(),
                                    "the program's own path");
        }
        // A name cut short is reported with the buffer's full size, so only a smaller length
        // proves it whole; otherwise 260 characters become 520 and the call is made again.
        if (length < name.size()) {
            name.resize(length);
            return name;
        }
        name.resize(name.size() * 2);
    }
}

}  // namespace mvs
