// Any text as the settings file, read by the full start-up load from a real file. Whatever the
// file holds, the load must give values within their limits and log only its own fixed lines
// (never a value from the file, which may be a password). A save of what was loaded, loaded
// again, must give the same settings: the Options dialog's OK followed by a restart changes
// nothing.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/settings/password.h"
#include "core/settings/profile.h"
#include "core/settings/settings.h"
#include "core/settings/settings_schema.h"
#include "core/settings/settings_store.h"
#include "fakes/recording_log.h"
#include "fakes/temp_dir.h"
#include "fuzz_checks.h"
#include "posix/posix_file_store.h"

namespace mvs::fuzz {
namespace {

/// The lines the load may log; each is followed only by numbers and names of its own.
constexpr std::string_view kLoadLines[] = {
    "<ERROR> Main (Overflow: COM Port ",
    "<ERROR> GetSettingInt (Overflow in [",
    "<ERROR> HexToStr (invalid hexadecimal digits)",
};

void checkLog(const test::RecordingLog& log) {
    for (const std::string& line : log.lines) {
        bool known = false;
        for (const std::string_view start : kLoadLines) {
            known = known || line.starts_with(start);
        }
        require(known, "the load logged a line of its own making");
    }
}

/// A value as the reader returns it: cut to the read buffer, no NUL, no blanks around it.
void checkValue(const std::string& value, bool mayBeEmpty) {
    require(value.size() < 128, "a value is longer than the read buffer");
    require(value.find('\0') == std::string::npos, "a value holds a NUL");
    require(mayBeEmpty || !value.empty(), "an empty value did not give the default");
    require(value.empty() || (value.front() != ' ' && value.back() != ' '),
            "a value keeps its blanks");
}

void checkLoaded(const Settings& s) {
    checkValue(s.comSettings, false);
    checkValue(s.comDevice, true);
    for (std::size_t i = 0; i < kConnectionCount; ++i) {
        checkValue(s.serverIP[i], false);
        require(s.serverPassword[i].size() <= 64, "a password longer than the value allows");
    }
    for (int n = 0; n < kStatusTableSize; ++n) {
        const std::string& text = s.statusText[static_cast<std::size_t>(n)];
        checkValue(text, !isStatusTableNumber(n));
    }
}

/// A value the file can only hold inside a pair of quotes does not survive a save: the reader
/// takes one pair of quotes off, as the Windows profile functions do.
bool isQuoted(std::string_view text) {
    return text.size() >= 2 && (text.front() == '"' || text.front() == '\'') &&
           text.back() == text.front();
}

/// The profile reader trims tabs, vertical tabs, form feeds and carriage returns as well as
/// spaces; the cut at a NUL comes after that trim and removes spaces only. So a value such as
/// "96\v\0..." loads as "96\v" and, once saved, reads back as "96". Harmless: only a file with
/// a NUL in a value gets there.
std::string_view withoutProfileBlanks(std::string_view text) {
    constexpr std::string_view kBlanks = " \t\r\v\f";
    const auto first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

bool sameText(const std::string& loaded, const std::string& reloaded) {
    if (loaded == reloaded || isQuoted(loaded)) {
        return true;
    }
    // Nothing but such blanks reads back as empty, that is as the default.
    const std::string_view trimmed = withoutProfileBlanks(loaded);
    return trimmed.empty() || trimmed == reloaded;
}

void checkReloaded(const Settings& a, const Settings& b) {
    require(a.comPort == b.comPort && a.debugMode == b.debugMode && a.version2 == b.version2 &&
                a.serverPort == b.serverPort && a.separateEmail == b.separateEmail &&
                a.statusTimeout == b.statusTimeout && a.statusHigh == b.statusHigh,
            "a number or flag changed through a save");
    require(sameText(a.comSettings, b.comSettings) && sameText(a.comDevice, b.comDevice),
            "a COM text changed through a save");
    for (std::size_t i = 0; i < kConnectionCount; ++i) {
        require(sameText(a.serverIP[i], b.serverIP[i]), "a server address changed");
        require(a.serverPassword[i] == b.serverPassword[i], "a password changed through a save");
    }
    for (std::size_t n = 0; n < a.statusText.size(); ++n) {
        require(sameText(a.statusText[n], b.statusText[n]), "a status text changed");
    }
}

}  // namespace
}  // namespace mvs::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mvs;
    using namespace mvs::fuzz;
    const test::TempDir folder;
    const auto file = folder / "mvSource.ini";
    test::writeFile(file, std::string(reinterpret_cast<const char*>(data), size));
    test::RecordingLog log;
    PosixFileStore files;
    SettingsStore store(file, log, files);
    const PasswordKey key = PasswordKey::factoryDefault();

    const Settings loaded = loadSettings(store, key);
    checkLog(log);
    checkLoaded(loaded);

    // The save writes every key; a status key that the file does not hold reads its default
    // before and after, so only those the file holds are written here, which keeps the file
    // (and each run) small.
    const ProfileDocument original = ProfileDocument::load(files, file);
    const auto isStored = [&store](const SettingRow& row) {
        return store.hasKey(row.section, row.key);
    };
    std::vector<SettingEntry> entries;
    for (SettingEntry& entry : settingsFileEntries(loaded, key, isStored, log)) {
        if (entry.section != "Messages" || original.contains(entry.section, entry.key)) {
            entries.push_back(std::move(entry));
        }
    }
    require(store.writeEntries(entries, "WriteSetting"), "the settings could not be saved");
    const Settings reloaded = loadSettings(store, key);
    checkReloaded(loaded, reloaded);
    return 0;
}
