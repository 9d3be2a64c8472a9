#pragma once
// The settings store: typed readers of one key with a default, and the writer of one key, each
// going straight to the settings file when called; nothing is cached beyond a SharedRead, in
// which a load's many readers share one read of the file. The readers never fail towards their
// caller: a failure is logged and the default returned.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ports.h"
#include "core/settings/file_store.h"
#include "core/settings/profile.h"

namespace mvs {

/// The part of a text before its first NUL, without leading and trailing spaces.
std::string TrimAtNull(std::string_view text);

/// "True" or "False", as flags are written to the settings file.
inline std::string flagText(bool value) {
    return value ? "True" : "False";
}

/// One key to write.
struct SettingEntry {
    std::string section;
    std::string key;
    std::string value;
};

class SettingsStore {
public:
    /// The settings file `iniPath`, read and written through `files`.
    SettingsStore(std::filesystem::path iniPath, LogSink& log, FileStore& files);

    [[nodiscard]] const std::filesystem::path& iniPath() const { return iniPath_; }
    [[nodiscard]] LogSink& log() const { return log_; }
    [[nodiscard]] FileStore& files() const { return files_; }

    /// False for "false" or "0" in any case, True for any other text, the default when empty.
    bool GetSettingBool(std::string_view section, std::string_view key, bool defaultValue);
    /// The number the value begins with, rounded half to even; the default when empty, and
    /// after an error line when the number does not fit 32 bits.
    std::int32_t GetSettingInt(std::string_view section, std::string_view key,
                               std::int32_t defaultValue);
    /// The value, or the default when empty.
    std::string GetSettingStr(std::string_view section, std::string_view key,
                              std::string_view defaultValue);
    /// Writes one key. Returns false when the file could not be written (the failure is logged).
    bool WriteSetting(std::string_view section, std::string_view key, std::string_view value);

    /// The read every reader shares: the stored value or the default, cut to 127 characters,
    /// then TrimAtNull. nullopt when the file could not be read; that failure is logged as
    /// "<ERROR> " + procedure + " (...)".
    std::optional<std::string> readRaw(std::string_view section, std::string_view key,
                                       std::string_view defaultText, std::string_view procedure);

    /// Writes the keys in order with a single replacement of the file, so a save of hundreds of
    /// keys is all or nothing. A failure is logged as "<ERROR> " + procedure + " (...)" once
    /// until a write succeeds again. Returns false on failure.
    bool writeEntries(const std::vector<SettingEntry>& entries, std::string_view procedure);

    /// True when the key is present in the file (with or without a value).
    [[nodiscard]] bool hasKey(std::string_view section, std::string_view key);

    /// While one lives, the store's readers share one read of the file, and a file that cannot
    /// be read fails them all without being tried again; a write in the meantime becomes what
    /// they read. A load of every setting reads and parses the file once this way.
    class SharedRead {
    public:
        explicit SharedRead(SettingsStore& store);
        ~SharedRead();
        SharedRead(const SharedRead&) = delete;
        SharedRead& operator=(const SharedRead&) = delete;
        SharedRead(SharedRead&&) = delete;
        SharedRead& operator=(SharedRead&&) = delete;

    private:
        SettingsStore& store_;
    };

private:
    void logError(std::string_view procedure, std::string_view description);
    /// The file's document: read now, or the one shared while a SharedRead lives. Throws
    /// ProfileError.
    const ProfileDocument& document();

    std::filesystem::path iniPath_;
    LogSink& log_;
    FileStore& files_;
    // A file that cannot be read or written fails for every key in a row: its error is logged
    // once until an access succeeds again, so a load or save cannot flood the log.
    bool readFailing_ = false;
    bool writeFailing_ = false;
    /// How many SharedReads live, and what they share once read: the document or the error.
    int sharedReads_ = 0;
    std::optional<ProfileDocument> document_;
    std::optional<std::string> sharedError_;
};

}  // namespace mvs
