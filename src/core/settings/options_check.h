#pragma once
// The checks a value must pass before it is stored, by the rule of its settings row, and the
// checks of the Options dialog's fields as a whole before it saves. Field texts are bytes as
// typed; nothing here knows about widgets, so the dialog and the command line's --set check a
// value by the same rule and can never disagree.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings/settings.h"

namespace mvs {

struct SettingRow;

/// The Options dialog's fields as the operator left them, one per row the dialog edits: texts as
/// typed, check boxes as checked or not.
class OptionsFields {
public:
    OptionsFields();

    [[nodiscard]] const std::string& text(const SettingRow& row) const;
    std::string& text(const SettingRow& row);
    [[nodiscard]] bool checked(const SettingRow& row) const;
    void setChecked(const SettingRow& row, bool checked);

    /// The field of Section/Key; the name must be a row's.
    [[nodiscard]] const std::string& text(std::string_view section, std::string_view key) const;
    std::string& text(std::string_view section, std::string_view key);
    [[nodiscard]] bool checked(std::string_view section, std::string_view key) const;

private:
    /// One per settings row, in the table's order; a check box holds "True" or "False".
    std::vector<std::string> values_;
};

/// The fields as the dialog shows the running settings: numbers in plain decimal.
OptionsFields optionsFieldsOf(const Settings& settings);

enum class OptionsProblem : std::uint8_t {
    EmptyField,       ///< told by a beep and the focus on the field, no message
    InvalidValue,     ///< the message, then the focus on the field with its text selected
    SameEmailServer,  ///< the message only; the focus stays where it is
};

/// Why a value, or the fields, cannot be saved. For SameEmailServer `row` is the e-mail
/// address's.
struct OptionsRejection {
    OptionsProblem problem;
    const SettingRow* row;
    std::string message;  ///< empty for EmptyField

    bool operator==(const OptionsRejection&) const = default;
};

/// The rule of the row for one value as typed: blank where the row requires a value, a number
/// outside its range, a text its rule refuses, a text longer than the settings file holds.
std::optional<OptionsRejection> checkSettingValue(const SettingRow& row, std::string_view text);

/// The first reason why the fields cannot be saved: a blank field that must not be, then a value
/// its row refuses, each in the rows' check order, then an e-mail server that is the primary one
/// over again. nullopt when they can be saved.
std::optional<OptionsRejection> checkOptions(const OptionsFields& fields);

/// The check across fields alone: with a separate e-mail server, its address, port and password
/// may not all be the primary server's over again.
std::optional<OptionsRejection> checkEmailServerDiffers(const OptionsFields& fields);

/// The number a text of a number row stands for: a numeric text rounded to the nearest whole
/// number (a half to the even neighbour); any other text counts as the row's notNumeric. nullopt
/// for a row that holds no number, or a number too large for 64 bits.
std::optional<std::int64_t> settingNumber(const SettingRow& row, std::string_view text);

/// A value that checkSettingValue accepted as the file holds it: a number in plain decimal, a
/// device path without surrounding blanks, any other text exactly as typed.
std::string storedValueOf(const SettingRow& row, std::string_view text);

/// Copies accepted fields into the running settings, each as storedValueOf gives it. The status
/// table is left alone. Only call it with fields that checkOptions accepted.
void applyOptions(const OptionsFields& fields, Settings& settings);

/// Told when OK could not write the settings file: the settings are in use, but only until the
/// program ends.
inline constexpr const char* kSettingsNotSavedText =
    "The settings could not be saved to the settings file. They are in use now, but will be "
    "lost when the program ends.";

/// The Defaults button: the fields of rows reset by Defaults take their default; the rest stay.
void applyOptionsDefaults(OptionsFields& fields);

}  // namespace mvs
