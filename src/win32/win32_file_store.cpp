/*
 * Reads files up to a limit, replaces them through a temporary file, and sets or checks their
 * access lists. A replacement first writes and flushes the new text beside the target, then swaps
 * it in by one of two calls, depending on whether the target exists and whether its folder's
 * access list is to apply. When the folder or the swap is refused for lack of rights, an existing
 * file is overwritten in place. The access list helpers share one set of three SIDs, so what
 * makePrivateToOwner grants is what isPrivateToOwner accepts.
 */
#include "win32/win32_file_store.h"

#include <windows.h>
// The security calls need windows.h first.
#include <aclapi.h>
#include <sddl.h>

#include <array>
#include <memory>
#include <system_error>
#include <vector>

#include "win32/path_names.h"
#include "win32/system_text.h"
#include "win32/unique_handle.h"

namespace mvs {
namespace {

/// The most read in one ReadFile or written in one WriteFile call.
constexpr DWORD kChunk = 1U << 20;

// The code is a parameter so that callers can save it before a cleanup call overwrites the
// thread's last error. The result reads like "cannot write C:\a\b.ini: Access is denied."
std::string failure(const char* what, const std::filesystem::path& file, DWORD code) {
    return std::string(what) + " " + utf8Of(file.wstring()) + ": " + systemErrorText(code);
}

// A missing folder on the way counts as a missing file too.
bool isMissing(DWORD code) {
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
}

// `wholeOnly` decides what `limit` means: with it a longer file is refused, without it the text is
// cut at the limit. A 5000-byte file with limit 1024 gives TooLarge in the first case and its
// first 1024 bytes in the second.
FileRead readFile(const std::filesystem::path& file, std::size_t limit, bool wholeOnly) {
    FileRead result;
    // Sharing all three kinds of access lets other programs write, rename or delete the file while
    // it is being read.
    const UniqueHandle handle(::CreateFileW(file.wstring().c_str(), GENERIC_READ,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                            nullptr));
    if (!handle.valid()) {
        const DWORD code = ::GetLastError();
        result.outcome = isMissing(code) ? FileRead::Outcome::Missing : FileRead::Outcome::Failed;
        result.reason = systemErrorText(code);
        return result;
    }
    LARGE_INTEGER size{};
    if (::GetFileSizeEx(handle.get(), &size) == 0) {
        result.outcome = FileRead::Outcome::Failed;
        result.reason = systemErrorText(::GetLastError());
        return result;
    }
    const auto fileSize = static_cast<unsigned long long>(size.QuadPart);
    if (wholeOnly && fileSize > limit) {
        result.outcome = FileRead::Outcome::TooLarge;
        return result;
    }
    // The size is taken once, so bytes added to the file after this point are not read.
    const auto wanted = static_cast<std::size_t>(std::min<unsigned long long>(fileSize, limit));
    std::string text(wanted, '\0');
    std::size_t got = 0;
    while (got < wanted) {
        DWORD read = 0;
        const auto ask = static_cast<DWORD>(std::min<std::size_t>(wanted - got, kChunk));
        if (::ReadFile(handle.get(), text.data() + got, ask, &read, nullptr) == 0) {
            result.outcome = FileRead::Outcome::Failed;
            result.reason = systemErrorText(::GetLastError());
            return result;
        }
        if (read == 0) {
            break;  // the file got shorter meanwhile
        }
        got += read;
    }
    // Drops the zero bytes that were laid out but never filled when the file ended early.
    text.resize(got);
    result.outcome = FileRead::Outcome::Read;
    result.text = std::move(text);
    return result;
}

/// Writes all of `text` at the handle's position; the failing call's code, or 0.
DWORD writeAll(HANDLE handle, std::string_view text) {
    while (!text.empty()) {
        DWORD put = 0;
        const auto ask = static_cast<DWORD>(std::min<std::size_t>(text.size(), kChunk));
        if (::WriteFile(handle, text.data(), ask, &put, nullptr) == 0) {
            return ::GetLastError();
        }
        // WriteFile may report fewer bytes than asked for, so only what was really written is
        // taken off and the loop goes on with the rest.
        text.remove_prefix(put);
    }
    return 0;
}

/// The new text in a temporary file beside `file`, flushed to disk; its path, or the code of
/// the failure with nothing left behind.
struct Written {
    // Empty whenever `error` is not 0.
    std::filesystem::path path;
    DWORD error = 0;
};

Written writeTemporary(const std::filesystem::path& file, std::string_view text) {
    std::array<wchar_t, MAX_PATH + 1> name{};
    // The temporary file must be on the target's volume to take its place by a rename, hence the
    // same folder. A bare file name has no parent, and "." stands for the current folder.
    const std::filesystem::path folder =
        file.has_parent_path() ? file.parent_path() : std::filesystem::path(L".");
    // With 0 as its number the call picks a free name and also creates the file, which is why it
    // can be opened with TRUNCATE_EXISTING below.
    if (::GetTempFileNameW(folder.wstring().c_str(), L"mvs", 0, name.data()) == 0) {
        return {{}, ::GetLastError()};
    }
    const std::filesystem::path temporary(name.data());
    // The inner block closes the handle before anything else happens to the file: it is opened
    // without sharing, so deleting or renaming it would fail while the handle is open.
    DWORD error = 0;
    {
        const UniqueHandle handle(::CreateFileW(name.data(), GENERIC_WRITE, 0, nullptr,
                                                TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!handle.valid()) {
            error = ::GetLastError();
        } else if (error = writeAll(handle.get(), text); error == 0) {
            // Flushed before the swap, so that the target's name does not come to stand for text
            // that is still only in the cache.
            if (::FlushFileBuffers(handle.get()) == 0) {
                error = ::GetLastError();
            }
        }
    }
    if (error != 0) {
        ::DeleteFileW(name.data());
        return {{}, error};
    }
    return {temporary, 0};
}

/// Writes over the file itself, for a folder that takes no new file; the old text goes back
/// when the write fails, so a failure leaves it whole.
std::optional<std::string> writeInPlace(const std::filesystem::path& file, std::string_view text) {
    // Read before the file is opened for writing, as this copy is what goes back after a failed
    // write.
    const FileRead old = readFile(file, SIZE_MAX, false);
    // OPEN_EXISTING leaves the old contents alone at opening, where a truncating mode would
    // destroy them before the room for the new text is known to exist. Others may read meanwhile
    // but not write.
    const UniqueHandle handle(::CreateFileW(file.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                            nullptr));
    if (!handle.valid()) {
        return failure("cannot write", file, ::GetLastError());
    }
    // The room for the longer text is taken first: a full disk fails here, before any change.
    LARGE_INTEGER length{};
    // The larger of the two sizes, so the file is never shortened before the write: with 500 old
    // bytes, 300 new ones keep it at 500 and 900 new ones stretch it to 900.
    length.QuadPart = static_cast<LONGLONG>(std::max(text.size(), old.text.size()));
    if (::SetFilePointerEx(handle.get(), length, nullptr, FILE_BEGIN) == 0 ||
        ::SetEndOfFile(handle.get()) == 0) {
        return failure("cannot write", file, ::GetLastError());
    }
    const LARGE_INTEGER start{};
    ::SetFilePointerEx(handle.get(), start, nullptr, FILE_BEGIN);
    DWORD error = writeAll(handle.get(), text);
    if (error == 0) {
        // SetEndOfFile cuts at the current position, so moving there first removes what is left of
        // a longer old text: 300 new bytes over 500 old ones end at 300.
        length.QuadPart = static_cast<LONGLONG>(text.size());
        if (::SetFilePointerEx(handle.get(), length, nullptr, FILE_BEGIN) == 0 ||
            ::SetEndOfFile(handle.get()) == 0 || ::FlushFileBuffers(handle.get()) == 0) {
            error = ::GetLastError();
        }
    }
    // `error` already holds the first failure, so the calls that put the old text back can't
    // change what is reported.
    if (error != 0) {
        ::SetFilePointerEx(handle.get(), start, nullptr, FILE_BEGIN);
        writeAll(handle.get(), old.text);
        length.QuadPart = static_cast<LONGLONG>(old.text.size());
        ::SetFilePointerEx(handle.get(), length, nullptr, FILE_BEGIN);
        ::SetEndOfFile(handle.get());
        return failure("cannot write", file, error);
    }
    return std::nullopt;
}

/// Memory the system allocates (a SID, a list, a descriptor), freed with LocalFree.
struct LocalFreeDeleter {
    void operator()(void* memory) const noexcept { ::LocalFree(memory); }
};
using LocalMemory = std::unique_ptr<void, LocalFreeDeleter>;

/// A file's or folder's access list, in the security descriptor that holds it.
struct AccessList {
    // Owns the memory that `acl` points into, so the list may be used only as long as this
    // descriptor lives.
    LocalMemory descriptor;
    PACL acl = nullptr;  ///< null: there is none, which lets everybody in
    // Carries SE_DACL_PROTECTED, the flag that tells whether inheritance from the parent folder is
    // cut off.
    SECURITY_DESCRIPTOR_CONTROL control = 0;
};

// nullopt means that the list could not be read, which is not the same as a list whose `acl` is
// null.
std::optional<AccessList> accessListOf(const std::filesystem::path& path) {
    AccessList list;
    PSECURITY_DESCRIPTOR rawDescriptor = nullptr;
    std::wstring name = path.wstring();
    if (::GetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                nullptr, &list.acl, nullptr, &rawDescriptor) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    // Ownership is taken before the next call, so the early return below frees the descriptor as
    // well.
    list.descriptor.reset(rawDescriptor);
    DWORD revision = 0;
    if (::GetSecurityDescriptorControl(rawDescriptor, &list.control, &revision) == 0) {
        return std::nullopt;
    }
    return list;
}

/// The SID of the user this process runs as.
std::vector<BYTE> processUserSid() {
    HANDLE rawToken = nullptr;
    if (::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &rawToken) == 0) {
        return {};
    }
    const UniqueHandle token(rawToken);
    // The first call passes no buffer and is expected to fail; it only fills in the size needed
    // for the second.
    DWORD size = 0;
    ::GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    if (size == 0 ||
        ::GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size) == 0) {
        return {};
    }
    const auto* user = reinterpret_cast<const TOKEN_USER*>(buffer.data());
    const DWORD length = ::GetLengthSid(user->User.Sid);
    const auto* first = static_cast<const BYTE*>(user->User.Sid);
    // The SID lies inside `buffer`, which goes away on return, so its bytes are copied into a
    // vector of their own.
    return {first, first + length};
}

std::vector<BYTE> wellKnownSid(WELL_KNOWN_SID_TYPE type) {
    // Starts at the largest size a SID can have; the call then reports the real length, and the
    // vector is cut to it.
    std::vector<BYTE> sid(SECURITY_MAX_SID_SIZE);
    auto size = static_cast<DWORD>(sid.size());
    if (::CreateWellKnownSid(type, nullptr, sid.data(), &size) == 0) {
        return {};
    }
    sid.resize(size);
    return sid;
}

/// The owner, the Administrators and SYSTEM.
std::array<std::vector<BYTE>, 3> trustedSids() {
    // The first entry is the user of this process, whoever owns the file in question. An entry is
    // empty when its lookup failed, and the callers must check for that.
    return {processUserSid(), wellKnownSid(WinBuiltinAdministratorsSid),
            wellKnownSid(WinLocalSystemSid)};
}

}  // namespace

FileRead Win32FileStore::readWhole(const std::filesystem::path& file, std::size_t maxBytes) const {
    return readFile(file, maxBytes, true);
}

FileRead Win32FileStore::readStart(const std::filesystem::path& file, std::size_t count) const {
    return readFile(file, count, false);
}

// Returns nullopt on success and otherwise a message for the user. The failure paths after the
// temporary file is made try to delete it before they return or turn to writeInPlace.
std::optional<std::string> Win32FileStore::replace(const std::filesystem::path& file,
                                                   std::string_view text) {
    const std::wstring target = file.wstring();
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    // Refused before any temporary file is made, so the read-only attribute is respected and does
    // not lead to the in-place fallback.
    if (exists && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        return failure("cannot write", file, ERROR_ACCESS_DENIED);
    }
    if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return failure("cannot write", file, ERROR_DIRECTORY);
    }
    const Written temporary = writeTemporary(file, text);
    if (temporary.error != 0) {
        // The folder takes no new file, but the file itself may still be writable. A file that
        // does not exist yet has no such second way.
        if (exists && temporary.error == ERROR_ACCESS_DENIED) {
            return writeInPlace(file, text);
        }
        return failure("cannot write", file, temporary.error);
    }
    const std::wstring from = temporary.path.wstring();
    const bool shared = sharesFolderList(file);
    // ReplaceFileW would carry the old file's access list over, so a file that is to take its
    // folder's list goes on to MoveFileExW instead.
    if (exists && !shared) {
        // The replaced file keeps its security, attributes and creation time.
        if (::ReplaceFileW(target.c_str(), from.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                           nullptr, nullptr) != 0) {
            return std::nullopt;
        }
        // Saved at once, since DeleteFileW may overwrite the last error.
        const DWORD error = ::GetLastError();
        ::DeleteFileW(from.c_str());
        // After either code the old file still stands under its own name, so it can be written in
        // place.
        if (error == ERROR_ACCESS_DENIED || error == ERROR_UNABLE_TO_REMOVE_REPLACED) {
            return writeInPlace(file, text);
        }
        return failure("cannot replace", file, error);
    }
    // In a shared folder the temporary file was made with the folder's list, and it takes the
    // old file's place with that list.
    if (!shared) {
        // Only a file that did not exist before gets here. It is made private under its temporary
        // name, so it never appears under the final name with the folder's list.
        if (const auto refused = makePrivateToOwner(temporary.path)) {
            ::DeleteFileW(from.c_str());
            return "cannot protect " + utf8Of(file.wstring()) + ": " + *refused;
        }
    }
    if (::MoveFileExW(from.c_str(), target.c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
        const DWORD error = ::GetLastError();
        ::DeleteFileW(from.c_str());
        // The in-place write opens an existing file only, so a refused new file is reported at
        // once.
        if (exists && error == ERROR_ACCESS_DENIED) {
            return writeInPlace(file, text);
        }
        return failure("cannot write", file, error);
    }
    return std::nullopt;
}

bool Win32FileStore::sharesFolderList(const std::filesystem::path& file) const {
    // A default-constructed store has neither value, so every file it creates is private.
    if (sharedFolder_.empty() || ownList_ == nullptr) {
        return false;
    }
    std::error_code error;
    // Made absolute first, because a bare name such as "a.ini" has an empty parent. Only the
    // direct parent counts: with D:\s shared, D:\s\a.ini qualifies and D:\s\sub\a.ini does not.
    const std::filesystem::path folder = std::filesystem::absolute(file, error).parent_path();
    return !error && samePlace(folder, sharedFolder_) && ownList_(folder);
}

bool hasOwnAccessList(const std::filesystem::path& folder) {
    const auto list = accessListOf(folder);
    // An unreadable or absent list gives false, which makes sharesFolderList fall back to private
    // files.
    return list && list->acl != nullptr && (list->control & SE_DACL_PROTECTED) != 0;
}

std::optional<std::string> makePrivateToOwner(const std::filesystem::path& file) {
    auto sids = trustedSids();
    std::array<EXPLICIT_ACCESSW, 3> entries{};
    for (std::size_t i = 0; i < sids.size(); ++i) {
        // One missing SID stops the whole call: a shorter list would lock out an account that is
        // meant to have access.
        if (sids.at(i).empty()) {
            return std::string("the account's security identifier is unknown");
        }
        EXPLICIT_ACCESSW& entry = entries.at(i);
        entry.grfAccessPermissions = GENERIC_ALL;
        entry.grfAccessMode = SET_ACCESS;
        entry.grfInheritance = NO_INHERITANCE;
        entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
        entry.Trustee.TrusteeType = TRUSTEE_IS_UNKNOWN;
        // With TRUSTEE_IS_SID this field holds a pointer to the SID and not a name, so `sids` must
        // stay alive until SetEntriesInAclW has run.
        entry.Trustee.ptstrName = reinterpret_cast<LPWSTR>(sids.at(i).data());
    }
    PACL rawAcl = nullptr;
    // The null old list means the new one is built from these entries alone.
    if (const DWORD error = ::SetEntriesInAclW(static_cast<ULONG>(entries.size()), entries.data(),
                                               nullptr, &rawAcl);
        error != ERROR_SUCCESS) {
        return systemErrorText(error);
    }
    const LocalMemory acl(rawAcl);
    std::wstring name = file.wstring();
    // The PROTECTED flag cuts off inheritance; without it the folder's inheritable entries would
    // be added to the three set here.
    const DWORD error =
        ::SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT,
                                DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                nullptr, nullptr, rawAcl, nullptr);
    if (error != ERROR_SUCCESS) {
        return systemErrorText(error);
    }
    return std::nullopt;
}

bool isPrivateToOwner(const std::filesystem::path& file) {
    const auto list = accessListOf(file);
    // Without a list everybody has access, and an unreadable list proves nothing, so both count as
    // not private.
    if (!list || list->acl == nullptr) {
        return false;
    }
    PACL acl = list->acl;
    auto trusted = trustedSids();
    for (DWORD i = 0; i < acl->AceCount; ++i) {
        void* ace = nullptr;
        if (::GetAce(acl, i, &ace) == 0) {
            return false;
        }
        const auto* header = static_cast<const ACE_HEADER*>(ace);
        if ((header->AceFlags & INHERITED_ACE) != 0) {
            return false;  // the folder's list reaches in
        }
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) {
            continue;  // a denial lets nobody in
        }
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        // The SID is stored inside the entry itself, beginning at the SidStart field.
        PSID sid = &allowed->SidStart;
        bool known = false;
        // Empty candidates are skipped, so a failed lookup can make the answer false but never
        // lets an unknown SID pass.
        for (auto& candidate : trusted) {
            known = known || (!candidate.empty() && ::EqualSid(sid, candidate.data()) != 0);
        }
        if (!known) {
            return false;
        }
    }
    // A list with no entries lets nobody in, not even the owner, and does not count as private.
    return acl->AceCount > 0;
}

bool folderTakesNewFiles(const std::filesystem::path& folder) {
    std::array<wchar_t, MAX_PATH + 1> name{};
    // The call really creates a file, so the answer reflects this process's rights at this moment.
    // Any failure gives false, a missing folder included.
    if (::GetTempFileNameW(folder.wstring().c_str(), L"mvs", 0, name.data()) == 0) {
        return false;
    }
    ::DeleteFileW(name.data());
    return true;
}

}  // namespace mvs
