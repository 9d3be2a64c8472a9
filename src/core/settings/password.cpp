#include "core/settings/password.h"

#include "core/settings/des.h"
#include "core/text/text.h"

namespace mvs {
namespace {

constexpr std::size_t kBlockSize = 8;
constexpr std::size_t kHexPerBlock = 2 * kBlockSize;
constexpr std::string_view kBlankBlock = "        ";  ///< eight spaces

Bytes runDes(const Bytes& block, const Bytes& key, bool encipher) {
    if (block.size() != kBlockSize || key.size() != kBlockSize) {
        return {};
    }
    TripleDES cipher;
    cipher.Key1 = key;
    cipher.InitKey();
    cipher.Message = block;
    if (encipher) {
        cipher.Encrypt1();
    } else {
        cipher.Decrypt1();
    }
    return cipher.Message;
}

/// A digit's value as the stored format defines it: its code minus 48, less a further 7 above
/// 9. Only 0-9 and A-F give 0 to 15; other characters give values a pair may not survive.
int digitValue(char digit) {
    int value = static_cast<int>(static_cast<unsigned char>(digit)) - 48;
    if (value > 9) {
        value -= 7;
    }
    return value;
}

}  // namespace

std::optional<PasswordKey> PasswordKey::fromBytes(std::string_view bytes) {
    if (bytes.size() < kSize) {
        return std::nullopt;
    }
    return PasswordKey(bytes);
}

std::optional<PasswordKey> readPasswordKeyFile(const FileStore& files,
                                               const std::filesystem::path& file,
                                               std::string& error) {
    const FileRead read = files.readStart(file, PasswordKey::kSize);
    if (read.outcome != FileRead::Outcome::Read) {
        error = "cannot read the password key file " + file.string() + ": " + read.reason;
        return std::nullopt;
    }
    auto key = PasswordKey::fromBytes(read.text);
    if (!key) {
        error = "the password key file " + file.string() + " holds fewer than 8 bytes";
    }
    return key;
}

Bytes Encrypt(const Bytes& block, const Bytes& key) {
    return runDes(block, key, true);
}

Bytes Decrypt(const Bytes& block, const Bytes& key) {
    return runDes(block, key, false);
}

std::string StrToHex(const Bytes& text) {
    static constexpr std::string_view kDigits = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(2 * text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned byte = byteAt(text, i);
        hex.push_back(kDigits[byte >> 4U]);
        hex.push_back(kDigits[byte & 0xFU]);
    }
    return hex;
}

Bytes HexToStr(std::string_view hex, LogSink& log) {
    const std::string digits = toUpperAscii(trimBlanks(hex));
    if (digits.size() != kHexPerBlock) {
        return {};
    }
    Bytes bytes;
    for (std::size_t i = 0; i < kHexPerBlock; i += 2) {
        const int value = 16 * digitValue(digits[i]) + digitValue(digits[i + 1]);
        if (value < 0 || value > 255) {
            // The digits may be a password stored in clear: they never reach the log.
            log.addText1("<ERROR> HexToStr (invalid hexadecimal digits)");
            return {};
        }
        bytes.push_back(static_cast<char>(value));
    }
    return bytes;
}

std::string passwordSettingValue(std::string_view password, const PasswordKey& key) {
    std::string text = trimBlanks(password);
    std::string stored;
    for (std::size_t from = 0; from < text.size(); from += kBlockSize) {
        std::string block = text.substr(from, kBlockSize);
        block.resize(kBlockSize, ' ');
        Bytes cipher = Encrypt(block, key.bytes());
        if (cipher.size() != kBlockSize) {
            cipher = Bytes(kBlankBlock);
        }
        stored += StrToHex(cipher);
    }
    return stored;
}

std::optional<SettingEntry> passwordEntry(LogSink& log, const PasswordKey& key,
                                          std::string_view section, std::string_view keyName,
                                          std::string_view password) {
    if (trimBlanks(password).size() > kMaxStoredPasswordLength) {
        log.addText1("<ERROR> WriteSettingPass (a password of more than " +
                     std::to_string(kMaxStoredPasswordLength) + " characters for [" +
                     std::string(section) + "] " + std::string(keyName) + " cannot be stored)");
        return std::nullopt;
    }
    return SettingEntry{std::string(section), std::string(keyName),
                        passwordSettingValue(password, key)};
}

bool WriteSettingPass(SettingsStore& store, const PasswordKey& key, std::string_view section,
                      std::string_view keyName, std::string_view password) {
    auto entry = passwordEntry(store.log(), key, section, keyName, password);
    return entry && store.writeEntries({std::move(*entry)}, "WriteSettingPass");
}

std::string GetSettingPass(SettingsStore& store, const PasswordKey& key, std::string_view section,
                           std::string_view keyName, std::string_view defaultValue) {
    const auto raw = store.readRaw(section, keyName, "", "GetSettingPass");
    if (!raw) {
        return trimBlanks(defaultValue);
    }
    std::string_view value = *raw;
    std::string clear;
    while (!value.empty()) {
        const std::string_view piece = value.substr(0, kHexPerBlock);
        value.remove_prefix(piece.size());
        Bytes block = HexToStr(piece, store.log());
        if (block.size() != kBlockSize) {
            block = Bytes(kBlankBlock);
        }
        clear += Decrypt(block, key.bytes());
    }
    clear = trimBlanks(clear);
    return clear.empty() ? trimBlanks(defaultValue) : clear;
}

}  // namespace mvs
