#pragma once
// The settings the gateway runs with, held in memory. Loading and saving them through the
// settings file lives beside this struct.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mvs {

inline constexpr int kConnectionCount = 2;    ///< 0 the primary server, 1 the e-mail server
inline constexpr int kStatusTableSize = 227;  ///< status numbers 0..226

/// True for the status numbers that have a text in the table: 1..207 and 224..226.
constexpr bool isStatusTableNumber(int n) {
    return (n >= 1 && n <= 207) || (n >= 224 && n <= 226);
}

/// The defaults of the plain settings are those of the settings schema (settings_schema.h);
/// a new Settings holds them, and the status table's defaults too.
struct Settings {
    Settings();

    std::int16_t comPort = 0;
    bool debugMode = false;
    std::string comSettings;
    bool version2 = false;
    /// Linux: a device path that, when not empty, stands in for the COM port number's device.
    std::string comDevice;
    std::array<std::int32_t, kConnectionCount> serverPort{};
    std::array<std::string, kConnectionCount> serverIP;
    std::array<std::string, kConnectionCount> serverPassword;
    bool separateEmail = false;
    std::int32_t statusTimeout = 0;
    std::array<std::string, kStatusTableSize> statusText;
    std::array<bool, kStatusTableSize> statusHigh{};
    /// Monitoring (Monitor section): off while the port is 0; an empty address is 127.0.0.1.
    std::string monitorAddress;
    std::int32_t monitorPort = 0;
    /// Tracing (Trace section): the pcapng file, empty for none; its size in MB before it is
    /// rotated, and how many files are kept.
    std::string traceFile;
    std::int32_t traceMaxMB = 0;
    std::int32_t traceFiles = 0;
    /// The log's file (Log section): every line in a text file, empty for none (the Windows
    /// service then takes its own); its size in MB before it is rotated, and how many files
    /// are kept.
    std::string logFile;
    std::int32_t logMaxMB = 0;
    std::int32_t logFiles = 0;

    bool operator==(const Settings&) const = default;

    /// The defaults of a run without a settings file, status table included.
    static Settings defaults() { return {}; }

    /// Puts the status table's defaults in place.
    void defaultStatusTable() {
        Settings& s = *this;
        for (int n = 0; n < kStatusTableSize; ++n) {
            if (!isStatusTableNumber(n)) {
                continue;
            }
            const auto i = static_cast<std::size_t>(n);
            s.statusText[i] = "Status=" + std::to_string(n);
            s.statusHigh[i] = n >= 224;
        }
        s.statusText[224] = "Emergency";
        s.statusText[225] = "Man-Down Emergency";
        s.statusText[226] = "Emergency Terminated";
    }
};

class LogSink;
class SettingsStore;
class PasswordKey;
struct SettingEntry;
struct SettingRow;

/// The settings as the program starts with them: every key of the settings file read with its
/// default, passwords deciphered. A COM port number that does not fit 16 bits is logged as
/// "<ERROR> Main (...)" and read as 0.
Settings loadSettings(SettingsStore& store, const PasswordKey& key);

/// Reads the Monitor keys alone: the window opens its monitoring before it loads the rest.
void loadMonitorSettings(SettingsStore& store, Settings& settings);

/// Reads the Log keys alone, without a word: the log's file is opened before the settings load
/// logs anything.
void loadLogFileSettings(SettingsStore& store, Settings& settings);

/// Says whether the settings file already holds the key of a row.
using StoredKeyCheck = std::function<bool(const SettingRow& row)>;

/// Every key a save writes, in order; see saveSettings. A key of this port (COM Device, the
/// Monitor keys) is among them only when it is set or `isStored` says the file holds it. A
/// password that cannot be stored is logged and left out.
std::vector<SettingEntry> settingsFileEntries(const Settings& settings, const PasswordKey& key,
                                              const StoredKeyCheck& isStored, LogSink& log);

/// Writes every setting in the Options dialog's order with one replacement of the file: COM
/// Port, Debug, Settings, [Device], Server IP Address, TCP Port, Password, Server2 IP Address,
/// TCP Port, Password, Server SeparateEmail, Status Timeout, COM Version2, Monitor Address and
/// Port, then Status<n> and Emgc<n> for each status number. Status texts are written
/// trimmed. COM Device and the Monitor keys are written only when set or already present in the
/// file, so files without them stay as they were.
/// Returns false when the file could not be written (the failure is logged).
bool saveSettings(SettingsStore& store, const PasswordKey& key, const Settings& settings);

/// The settings one per line as "Section/Key=value", passwords shown only as "(set)" or
/// "(empty)". The window placement is not part of it.
std::vector<std::string> settingsListing(const Settings& settings);

/// The main window's placement in the settings file, in twips, as read (not yet corrected).
struct WindowPlacement {
    std::int32_t state = 0;
    std::int32_t width = 8175;
    std::int32_t height = 6690;
    std::int32_t x = 105;
    std::int32_t y = 105;
};

WindowPlacement loadWindowPlacement(SettingsStore& store);
/// Writes State, Width, Height, X and Y. Returns false when the file could not be written.
bool saveWindowPlacement(SettingsStore& store, const WindowPlacement& placement);

}  // namespace mvs
