#pragma once
// Every plain setting of the settings file, once: its section and key, what kind of value it
// holds, its default, the rule a new value must pass, the Options dialog's field that edits it
// (its control, label, place and typing limit) and its place in the save. The load, the save,
// --show-settings, --set, the Options checks and the whole Options dialog (its fields, their
// loading and reading, the focus on a refused value, the Defaults button) read this table, so
// adding a setting is adding a row, which the build checks (settings_schema.cpp). The status
// message table (Messages/Status<n>, Emgc<n>) and the window's placement have rules of their own.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/settings/options_layout.h"
#include "core/settings/settings.h"

namespace mvs {

enum class SettingKind : std::uint8_t {
    Number,    ///< a whole number, written in plain decimal
    Text,      ///< a text in the file's code page
    Path,      ///< a file name: its bytes as the system gives them, without surrounding blanks
    Flag,      ///< True or False
    Password,  ///< enciphered in the file, shown only as set or empty
};

/// The numbers a number setting accepts, and what the operator is told when a value leaves them.
struct NumberRange {
    std::int64_t min = 0;
    std::int64_t max = 0;
    /// What a field text that is no number counts as.
    std::int64_t notNumeric = 0;
    std::string_view message{};
};

/// A rule for a text value beyond being blank or not, and what the operator is told when a value
/// breaks it.
struct TextRule {
    bool (*accepts)(std::string_view text) = nullptr;
    std::string_view message{};
};

struct SettingRow {
    std::string_view section{};
    std::string_view key{};
    SettingKind kind = SettingKind::Text;
    /// As the file holds it; a missing or empty value reads as this.
    std::string_view defaultValue{};
    std::optional<NumberRange> range{};
    std::optional<TextRule> textRule{};
    /// The value may not be blank (blanks alone count as blank).
    bool required = false;
    /// The place of the value among the checks of a whole dialog's worth of values, from 1:
    /// blank values are looked for first, then broken rules, each pass in this order. A row
    /// without a place is checked after those that have one.
    int checkOrder = 0;
    /// The Options dialog's field that edits the setting; none for a setting set only in the file
    /// or with --set.
    OptionsPlacement options{};
    /// How many characters the operator can type into the field; 0 for no limit.
    int maxLength = 0;
    /// The Options dialog's Defaults button puts the default back into the field.
    bool resetByDefaults = false;
    /// Written only once it is set or present in the file, so older files stay as they were.
    bool writtenOnceSet = false;
    /// Read into 16 bits: a larger stored number is an overflow error and reads as 0.
    bool sixteenBits = false;
    /// Its place among the keys a save writes, from 1.
    int saveOrder = 0;
    /// The server connection whose address, port or password this is (0 the primary, 1 the
    /// e-mail server), or -1: a separate e-mail server may not be the primary one over again.
    int identifiesServer = -1;

    /// The value as the file holds it (passwords in clear).
    std::string (*get)(const Settings& settings) = nullptr;
    /// Takes a value as the file holds it; numbers already read as whole numbers.
    void (*set)(Settings& settings, std::string_view value) = nullptr;

    /// "Section/Key", as --show-settings and --set name it.
    [[nodiscard]] std::string name() const { return std::string(section) + "/" + std::string(key); }
};

/// The rows in the order --show-settings lists them.
std::span<const SettingRow> settingRows();
/// The rows in the order a save writes them.
std::span<const SettingRow* const> settingRowsInSaveOrder();
/// The row of Section/Key, names compared as the file compares them (ASCII case ignored).
const SettingRow* findSettingRow(std::string_view section, std::string_view key);
/// The place of a row in settingRows(), from 0.
std::size_t settingRowIndex(const SettingRow& row);
/// The rows the Options dialog edits, in the order the Tab key visits their fields.
std::span<const SettingRow* const> optionsRowsInTabOrder();
/// The rows in the order their values are checked (see SettingRow::checkOrder).
std::span<const SettingRow* const> settingRowsInCheckOrder();

/// Puts every row's default into `settings` (the status table is left alone).
void applySettingDefaults(Settings& settings);

}  // namespace mvs
