// Any text as a stored password value, through the hexadecimal decoder and the full protected
// reader; and any text as a password, stored and read back. The reader must never log the
// value (it may be a password kept in clear), and every password that can be stored must read
// back as it was given, blanks around it removed.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/settings/password.h"
#include "core/settings/settings_store.h"
#include "core/text/text.h"
#include "fakes/recording_log.h"
#include "fakes/temp_dir.h"
#include "fuzz_checks.h"
#include "posix/posix_file_store.h"

namespace mvs::fuzz {
namespace {

constexpr std::string_view kHexError = "<ERROR> HexToStr (invalid hexadecimal digits)";

bool allHexDigits(std::string_view text) {
    return text.find_first_not_of("0123456789ABCDEFabcdef") == std::string_view::npos;
}

void checkDecoder(std::string_view value) {
    test::RecordingLog log;
    const Bytes bytes = HexToStr(value, log);
    require(bytes.empty() || bytes.size() == 8, "a block is 8 bytes or nothing");
    const std::string digits = trimBlanks(value);
    if (digits.size() == 16 && allHexDigits(digits)) {
        require(StrToHex(bytes) == toUpperAscii(digits), "16 hex digits do not round-trip");
    }
    for (const std::string& line : log.lines) {
        require(line == kHexError, "the decoder logged something of the value");
    }
}

/// A value of one line: what stands after "Password=" up to the line's end.
std::string oneLine(std::string text) {
    const auto end = text.find_first_of("\r\n");
    if (end != std::string::npos) {
        text.resize(end);
    }
    return text;
}

}  // namespace
}  // namespace mvs::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mvs;
    using namespace mvs::fuzz;
    FuzzedDataProvider input(data, size);
    const std::string password = input.ConsumeRandomLengthString(80);
    const std::string value = oneLine(input.ConsumeRemainingBytesAsString());

    checkDecoder(value);

    const PasswordKey key = PasswordKey::factoryDefault();
    const std::string clear = trimBlanks(password);
    const bool storable = clear.size() <= kMaxStoredPasswordLength;
    const std::string stored = passwordSettingValue(password, key);
    require(stored.size() == 16 * ((clear.size() + 7) / 8), "16 digits per block");

    const test::TempDir folder;
    const auto file = folder / "mvSource.ini";
    test::writeFile(file, "[Server]\r\nPassword=" + value +
                              "\r\n[Server2]\r\nPassword=" + (storable ? stored : "") + "\r\n");
    test::RecordingLog log;
    PosixFileStore files;
    SettingsStore store(file, log, files);

    const std::string read = GetSettingPass(store, key, "Server", "Password", " fallback ");
    require(!read.empty(), "an unreadable value did not give the default");
    require(read.size() <= 64, "more blocks read than the read buffer holds");
    for (const std::string& line : log.lines) {
        require(line == kHexError, "the reader logged something of the value");
    }

    if (storable) {
        const std::string back = GetSettingPass(store, key, "Server2", "Password", "");
        require(back == clear, "a stored password does not read back");
    }
    return 0;
}
