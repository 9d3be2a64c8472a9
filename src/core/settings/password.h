#pragma once
// Server passwords in the settings file: never stored in clear. A password is cut into blocks of
// 8 bytes (the last one filled with spaces), each block enciphered alone with single DES under
// the password key, and the cipher bytes stored as upper-case hexadecimal digits, 16 per block.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/ports.h"
#include "core/settings/file_store.h"
#include "core/settings/settings_store.h"

namespace mvs {

/// The 8-byte DES key of the stored passwords. Passwords stored under one key read back only
/// under the same key.
class PasswordKey {
public:
    static constexpr std::size_t kSize = 8;

    /// The key of every settings file written without a key file of its own.
    static PasswordKey factoryDefault() { return PasswordKey("Mv5rc#35"); }
    /// The first 8 bytes of the text; nullopt when it is shorter.
    static std::optional<PasswordKey> fromBytes(std::string_view bytes);

    [[nodiscard]] const Bytes& bytes() const { return bytes_; }

private:
    explicit PasswordKey(std::string_view bytes) : bytes_(bytes.substr(0, kSize)) {}
    Bytes bytes_;
};

/// Reads the key from the first 8 bytes of a file. nullopt, with the reason in `error` (which
/// never quotes the file's content), when the file cannot be read or holds fewer than 8 bytes.
std::optional<PasswordKey> readPasswordKeyFile(const FileStore& files,
                                               const std::filesystem::path& file,
                                               std::string& error);

/// The longest password that reads back: the reader takes at most 127 hexadecimal digits, which
/// is 7 whole blocks.
inline constexpr std::size_t kMaxStoredPasswordLength = 56;

/// One block enciphered (or deciphered) with single DES; empty when the block or the key is not
/// exactly 8 bytes long.
Bytes Encrypt(const Bytes& block, const Bytes& key);
Bytes Decrypt(const Bytes& block, const Bytes& key);

/// Two upper-case hexadecimal digits per byte.
std::string StrToHex(const Bytes& text);

/// The 8 bytes of 16 hexadecimal digits (blanks around them ignored, either case); empty when
/// the text is not 16 digits long. A digit pair that is no byte is logged as
/// "<ERROR> HexToStr (...)" and gives an empty result.
Bytes HexToStr(std::string_view hex, LogSink& log);

/// The stored form of a password: trimmed, enciphered block by block, in hexadecimal.
std::string passwordSettingValue(std::string_view password, const PasswordKey& key);

/// The settings file entry of a password, for a save that writes many keys at once. nullopt,
/// after an "<ERROR> WriteSettingPass (...)" line, for a password longer than
/// kMaxStoredPasswordLength after trimming: it could not be read back.
std::optional<SettingEntry> passwordEntry(LogSink& log, const PasswordKey& key,
                                          std::string_view section, std::string_view keyName,
                                          std::string_view password);

/// Stores the password enciphered under section/key. A password longer than
/// kMaxStoredPasswordLength after trimming is refused with an error line, as it could not be
/// read back. Returns false when nothing was written.
bool WriteSettingPass(SettingsStore& store, const PasswordKey& key, std::string_view section,
                      std::string_view keyName, std::string_view password);

/// Reads and deciphers a stored password; the default (trimmed) when the key is missing, empty
/// or deciphers to blanks only.
std::string GetSettingPass(SettingsStore& store, const PasswordKey& key, std::string_view section,
                           std::string_view keyName, std::string_view defaultValue);

}  // namespace mvs
