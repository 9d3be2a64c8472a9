#pragma once
// Plain settings set from the command line (mvsource --set SECTION/KEY=VALUE), so a machine
// without a display can be configured. Each value passes the checks the Options dialog makes on
// its field; the passwords have their own command, which reads them without showing them.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings/settings.h"
#include "core/settings/settings_store.h"

namespace mvs {

/// One SECTION/KEY=VALUE as typed: names without surrounding blanks, the value untouched
/// (UTF-8, as a console gives it).
struct SettingAssignment {
    std::string section;
    std::string key;
    std::string value;

    bool operator==(const SettingAssignment&) const = default;
};

/// Splits SECTION/KEY=VALUE at the first '/' and the first '=' after it. nullopt when a
/// separator is missing or a name is blank; the value may be empty.
std::optional<SettingAssignment> parseSettingAssignment(std::string_view text);

/// The keys to write, or why nothing may be written.
struct SettingsChange {
    std::optional<std::vector<SettingEntry>> entries;
    std::string refusal;  ///< set when entries is empty
};

/// Checks every assignment, then (when one of them touches the servers) that a separate e-mail
/// server is not the primary one over again in the settings as they would become. The entries
/// carry the names as the settings file spells them and the values as it holds them: numbers
/// in plain decimal, flags as True or False, texts in the file's code page (the device path as
/// typed, without surrounding blanks; status texts trimmed). The first refusal stops the check.
SettingsChange checkSettingAssignments(const std::vector<SettingAssignment>& assignments,
                                       const Settings& current);

/// Console text (UTF-8) in the settings file's code page (Windows-1252). nullopt for text that
/// is not UTF-8 or holds a character the code page lacks.
std::optional<std::string> settingsTextOf(std::string_view utf8);

}  // namespace mvs
