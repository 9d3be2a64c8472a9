#include "core/settings/settings.h"

#include "core/settings/password.h"
#include "core/settings/settings_store.h"
#include "core/text/text.h"

namespace mvs {
namespace {

constexpr std::array<std::string_view, kConnectionCount> kServerSections = {"Server", "Server2"};

std::string statusKey(int n) {
    return "Status" + std::to_string(n);
}
std::string emgcKey(int n) {
    return "Emgc" + std::to_string(n);
}

/// The status numbers in the order the table is read, written and listed.
std::vector<int> statusTableNumbers() {
    std::vector<int> numbers;
    for (int n = 0; n < kStatusTableSize; ++n) {
        if (isStatusTableNumber(n)) {
            numbers.push_back(n);
        }
    }
    return numbers;
}

}  // namespace

Settings loadSettings(SettingsStore& store, const PasswordKey& key) {
    const SettingsStore::SharedRead oneRead(store);
    const Settings defaults = Settings::defaults();
    Settings s;

    const std::int32_t port = store.GetSettingInt("COM", "Port", defaults.comPort);
    if (const auto port16 = wholeInt16(port)) {
        s.comPort = *port16;
    } else {
        store.log().addText1("<ERROR> Main (Overflow: COM Port " + std::to_string(port) +
                             " does not fit 16 bits)");
        s.comPort = 0;
    }
    s.debugMode = store.GetSettingBool("COM", "Debug", defaults.debugMode);
    s.comSettings = store.GetSettingStr("COM", "Settings", defaults.comSettings);
    for (std::size_t i = 0; i < kConnectionCount; ++i) {
        const std::string_view section = kServerSections[i];
        s.serverPort[i] = store.GetSettingInt(section, "TCP Port", defaults.serverPort[i]);
        s.serverIP[i] = store.GetSettingStr(section, "IP Address", defaults.serverIP[i]);
        s.serverPassword[i] = GetSettingPass(store, key, section, "Password", "");
    }
    s.separateEmail = store.GetSettingBool("Server", "SeparateEmail", defaults.separateEmail);
    s.statusTimeout = store.GetSettingInt("Status", "Timeout", defaults.statusTimeout);
    s.version2 = store.GetSettingBool("COM", "Version2", defaults.version2);
    s.comDevice = store.GetSettingStr("COM", "Device", "");

    for (const int n : statusTableNumbers()) {
        const auto i = static_cast<std::size_t>(n);
        s.statusText[i] = store.GetSettingStr("Messages", statusKey(n), defaults.statusText[i]);
        // Only the exact text "False" marks a status as normal; "false" does not.
        s.statusHigh[i] = store.GetSettingStr("Messages", emgcKey(n),
                                              flagText(defaults.statusHigh[i])) != "False";
    }
    return s;
}

std::vector<SettingEntry> settingsFileEntries(const Settings& settings, const PasswordKey& key,
                                              bool writeDevice, LogSink& log) {
    std::vector<SettingEntry> entries;
    const auto add = [&entries](std::string_view section, std::string_view name,
                                std::string value) {
        entries.push_back({std::string(section), std::string(name), std::move(value)});
    };
    add("COM", "Port", std::to_string(settings.comPort));
    add("COM", "Debug", flagText(settings.debugMode));
    add("COM", "Settings", settings.comSettings);
    if (writeDevice) {
        add("COM", "Device", settings.comDevice);
    }
    for (std::size_t i = 0; i < kConnectionCount; ++i) {
        const std::string_view section = kServerSections[i];
        add(section, "IP Address", settings.serverIP[i]);
        add(section, "TCP Port", std::to_string(settings.serverPort[i]));
        // A password that cannot be stored is logged and left as the file holds it.
        if (auto entry = passwordEntry(log, key, section, "Password", settings.serverPassword[i])) {
            entries.push_back(std::move(*entry));
        }
    }
    add("Server", "SeparateEmail", flagText(settings.separateEmail));
    add("Status", "Timeout", std::to_string(settings.statusTimeout));
    add("COM", "Version2", flagText(settings.version2));
    for (const int n : statusTableNumbers()) {
        const auto i = static_cast<std::size_t>(n);
        add("Messages", statusKey(n), trimBlanks(settings.statusText[i]));
        add("Messages", emgcKey(n), flagText(settings.statusHigh[i]));
    }
    return entries;
}

bool saveSettings(SettingsStore& store, const PasswordKey& key, const Settings& settings) {
    // The Linux-only Device key appears in a file only once it has been set there.
    const bool writeDevice = !settings.comDevice.empty() || store.hasKey("COM", "Device");
    return store.writeEntries(settingsFileEntries(settings, key, writeDevice, store.log()),
                              "WriteSetting");
}

std::string serialDevicePath(const Settings& settings) {
    if (!settings.comDevice.empty()) {
        return settings.comDevice;
    }
    return "/dev/ttyS" + std::to_string(static_cast<int>(settings.comPort) - 1);
}

std::vector<std::string> settingsListing(const Settings& settings) {
    std::vector<std::string> lines;
    const auto add = [&lines](std::string_view name, std::string_view value) {
        lines.push_back(std::string(name) + "=" + std::string(value));
    };
    const auto password = [](const std::string& clear) {
        return clear.empty() ? "(empty)" : "(set)";
    };
    add("COM/Port", std::to_string(settings.comPort));
    add("COM/Debug", flagText(settings.debugMode));
    add("COM/Settings", settings.comSettings);
    add("COM/Version2", flagText(settings.version2));
    add("COM/Device", settings.comDevice);
    for (std::size_t i = 0; i < kConnectionCount; ++i) {
        const std::string section(kServerSections[i]);
        add(section + "/TCP Port", std::to_string(settings.serverPort[i]));
        add(section + "/IP Address", settings.serverIP[i]);
        add(section + "/Password", password(settings.serverPassword[i]));
        if (i == 0) {
            add("Server/SeparateEmail", flagText(settings.separateEmail));
        }
    }
    add("Status/Timeout", std::to_string(settings.statusTimeout));
    for (const int n : statusTableNumbers()) {
        const auto i = static_cast<std::size_t>(n);
        add("Messages/" + statusKey(n), settings.statusText[i]);
        add("Messages/" + emgcKey(n), flagText(settings.statusHigh[i]));
    }
    return lines;
}

WindowPlacement loadWindowPlacement(SettingsStore& store) {
    const SettingsStore::SharedRead oneRead(store);
    const WindowPlacement defaults;
    WindowPlacement placement;
    placement.state = store.GetSettingInt("Window", "State", defaults.state);
    placement.width = store.GetSettingInt("Window", "Width", defaults.width);
    placement.height = store.GetSettingInt("Window", "Height", defaults.height);
    placement.x = store.GetSettingInt("Window", "X", defaults.x);
    placement.y = store.GetSettingInt("Window", "Y", defaults.y);
    return placement;
}

bool saveWindowPlacement(SettingsStore& store, const WindowPlacement& placement) {
    return store.writeEntries({{"Window", "State", std::to_string(placement.state)},
                               {"Window", "Width", std::to_string(placement.width)},
                               {"Window", "Height", std::to_string(placement.height)},
                               {"Window", "X", std::to_string(placement.x)},
                               {"Window", "Y", std::to_string(placement.y)}},
                              "WriteSetting");
}

}  // namespace mvs
