/*
 * Moves the settings between the settings file and a Settings object by walking the schema's rows,
 * whose get and set functions carry each value as text. The status table has no rows there, so
 * loading, saving and listing each handle it in a second loop over the same status numbers. A save
 * first collects every entry in memory and then hands them to the store in one call. The quiet
 * partial loads fill a few keys of an existing object before the full load runs, and the window
 * placement travels on its own, outside Settings.
 */
#include "core/settings/settings.h"

#include <initializer_list>

#include "core/settings/password.h"
#include "core/settings/settings_schema.h"
#include "core/settings/settings_store.h"
#include "core/text/text.h"

namespace mvs {
namespace {

// Number 224 gives "Status224" for the text, and emgcKey gives "Emgc224" for its flag; load, save
// and listing share both, so their names cannot drift apart.
std::string statusKey(int n) {
    return "Status" + std::to_string(n);
}
std::string emgcKey(int n) {
    return "Emgc" + std::to_string(n);
}

/// The status numbers in the order the table is read, written and listed.
std::vector<int> statusTableNumbers() {
    // Yields 210 numbers: 1 to 207, then 224 to 226. Number 0 and 208 to 223 have array slots but
    // are never read, written or listed.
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
    // Both objects start with the schema and status table defaults; this one stays unchanged as
    // the source of fallbacks while s is overwritten.
    const Settings defaults = Settings::defaults();
    Settings s;
    for (const SettingRow& row : settingRows()) {
        switch (row.kind) {
            case SettingKind::Number: {
                const std::int32_t value = store.GetSettingInt(
                    row.section, row.key, static_cast<std::int32_t>(std::stol(row.get(defaults))));
                // The row's setter narrows with a plain cast, so 40000 would silently become
                // -25536 in the 16-bit comPort. Testing here stores 0 instead and leaves a log
                // line.
                if (row.sixteenBits && !wholeInt16(value)) {
                    store.log().addText1("<ERROR> Main (Overflow: " + std::string(row.section) +
                                         " " + std::string(row.key) + " " + std::to_string(value) +
                                         " does not fit 16 bits)");
                    row.set(s, "0");
                } else {
                    row.set(s, std::to_string(value));
                }
                break;
            }
            case SettingKind::Flag:
                row.set(s, flagText(store.GetSettingBool(row.section, row.key,
                                                         row.defaultValue == flagText(true))));
                break;
            case SettingKind::Text:
            case SettingKind::Path:
                row.set(s, store.GetSettingStr(row.section, row.key, row.defaultValue));
                break;
            case SettingKind::Password:
                row.set(s, GetSettingPass(store, key, row.section, row.key, row.defaultValue));
                break;
        }
    }

    for (const int n : statusTableNumbers()) {
        const auto i = static_cast<std::size_t>(n);
        // The fallback is the number's own default, such as "Status=5" for 5 or "Emergency" for
        // 224.
        s.statusText[i] = store.GetSettingStr("Messages", statusKey(n), defaults.statusText[i]);
        // Only the exact text "False" marks a status as normal; "false" does not.
        s.statusHigh[i] = store.GetSettingStr("Messages", emgcKey(n),
                                              flagText(defaults.statusHigh[i])) != "False";
    }
    return s;
}

namespace {

/// Reads the keys of one section without a word: the full load that follows reports a bad
/// value, and once is enough.
void loadSectionQuietly(SettingsStore& store, Settings& settings, const char* section,
                        std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        // Each key must name a row of the schema, since findSettingRow returns nullptr for any
        // other and the row is used at once.
        const SettingRow* row = findSettingRow(section, key);
        const std::string value =
            store.readRaw(row->section, row->key, row->defaultValue, "GetSettingStr")
                .value_or(std::string(row->defaultValue));
        if (row->kind == SettingKind::Number) {
            // Text that gives no 32-bit number becomes 0, which for the Monitor port means
            // monitoring stays off.
            row->set(settings, std::to_string(wholeInt32(leadingNumber(value)).value_or(0)));
        } else {
            // The text goes in exactly as the file holds it, without deciphering, so this path
            // suits Text and Path rows but not passwords.
            row->set(settings, value);
        }
    }
}

}  // namespace

void loadMonitorSettings(SettingsStore& store, Settings& settings) {
    loadSectionQuietly(store, settings, "Monitor", {"Address", "Port"});
}

void loadLogFileSettings(SettingsStore& store, Settings& settings) {
    loadSectionQuietly(store, settings, "Log", {"File", "MaxMB", "Files"});
}

std::vector<SettingEntry> settingsFileEntries(const Settings& settings, const PasswordKey& key,
                                              const StoredKeyCheck& isStored, LogSink& log) {
    std::vector<SettingEntry> entries;
    const auto add = [&entries](std::string_view section, std::string_view name,
                                std::string value) {
        entries.push_back({std::string(section), std::string(name), std::move(value)});
    };
    for (const SettingRow* row : settingRowsInSaveOrder()) {
        // Keys of this port appear in a file only once set there, so older files stay as they were.
        if (row->writtenOnceSet && row->get(settings) == row->defaultValue && !isStored(*row)) {
            // Leaving a default out works only while the file lacks the key. If it held Monitor
            // Port 8080 and the setting went back to 0, skipping the entry would keep 8080 in the
            // file.
            continue;
        }
        if (row->kind == SettingKind::Password) {
            // A password that cannot be stored is logged and left as the file holds it.
            if (auto entry = passwordEntry(log, key, row->section, row->key, row->get(settings))) {
                entries.push_back(std::move(*entry));
            }
        } else {
            add(row->section, row->key, row->get(settings));
        }
    }
    for (const int n : statusTableNumbers()) {
        const auto i = static_cast<std::size_t>(n);
        // Only the written copy is trimmed; the Settings object and its listing keep the blanks.
        add("Messages", statusKey(n), trimBlanks(settings.statusText[i]));
        add("Messages", emgcKey(n), flagText(settings.statusHigh[i]));
    }
    return entries;
}

bool saveSettings(SettingsStore& store, const PasswordKey& key, const Settings& settings) {
    const auto isStored = [&store](const SettingRow& row) {
        return store.hasKey(row.section, row.key);
    };
    // The entries are complete before writeEntries starts, so isStored sees the file's keys as
    // they were before this save.
    return store.writeEntries(settingsFileEntries(settings, key, isStored, store.log()),
                              "WriteSetting");
}

std::vector<std::string> settingsListing(const Settings& settings) {
    std::vector<std::string> lines;
    for (const SettingRow& row : settingRows()) {
        std::string value = row.get(settings);
        if (row.kind == SettingKind::Password) {
            // Only whether a password exists is shown, so the listing can be printed without
            // revealing it.
            value = value.empty() ? "(empty)" : "(set)";
        }
        lines.push_back(row.name() + "=" + value);
    }
    for (const int n : statusTableNumbers()) {
        const auto i = static_cast<std::size_t>(n);
        lines.push_back("Messages/" + statusKey(n) + "=" + settings.statusText[i]);
        lines.push_back("Messages/" + emgcKey(n) + "=" + flagText(settings.statusHigh[i]));
    }
    return lines;
}

WindowPlacement loadWindowPlacement(SettingsStore& store) {
    const SettingsStore::SharedRead oneRead(store);
    const WindowPlacement defaults;
    WindowPlacement placement;
    // Each value falls back separately: a file holding only Width still gets height 6690 and
    // position 105, 105. No range is checked here.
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
