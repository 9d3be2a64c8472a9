#include "core/settings/settings_schema.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>

#include "core/settings/settings_store.h"
#include "core/text/text.h"

namespace mvs {
namespace {

std::int64_t wholeNumber(std::string_view text) {
    std::int64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

constexpr NumberRange kTcpPortRange{1, 65535, 0, "Invalid Port Number Entered"};

constexpr std::size_t kPrimary = 0;
constexpr std::size_t kEmail = 1;

/// Accessors of one member, by kind.
template <auto Member>
constexpr std::string (*getNumber)(const Settings&) =
    [](const Settings& s) { return std::to_string(s.*Member); };
template <auto Member>
constexpr void (*setNumber)(Settings&, std::string_view) = [](Settings& s, std::string_view v) {
    using Value = std::remove_cvref_t<decltype(s.*Member)>;
    s.*Member = static_cast<Value>(wholeNumber(v));
};
template <auto Member>
constexpr std::string (*getText)(const Settings&) =
    [](const Settings& s) { return std::string(s.*Member); };
template <auto Member>
constexpr void (*setText)(Settings&, std::string_view) =
    [](Settings& s, std::string_view v) { s.*Member = std::string(v); };
template <auto Member>
constexpr std::string (*getFlag)(const Settings&) =
    [](const Settings& s) { return flagText(s.*Member); };
template <auto Member>
constexpr void (*setFlag)(Settings&, std::string_view) =
    [](Settings& s, std::string_view v) { s.*Member = v == flagText(true); };
/// Element `I` of an array member (the two server connections).
template <auto Member, std::size_t I>
constexpr std::string (*getNumberAt)(const Settings&) =
    [](const Settings& s) { return std::to_string((s.*Member)[I]); };
template <auto Member, std::size_t I>
constexpr void (*setNumberAt)(Settings&, std::string_view) = [](Settings& s, std::string_view v) {
    using Value = std::remove_cvref_t<decltype((s.*Member)[I])>;
    (s.*Member)[I] = static_cast<Value>(wholeNumber(v));
};
template <auto Member, std::size_t I>
constexpr std::string (*getTextAt)(const Settings&) =
    [](const Settings& s) { return std::string((s.*Member)[I]); };
template <auto Member, std::size_t I>
constexpr void (*setTextAt)(Settings&, std::string_view) =
    [](Settings& s, std::string_view v) { (s.*Member)[I] = std::string(v); };

// In the order --show-settings lists them; saveOrder gives the order a save writes them.
const std::array<SettingRow, 15> kRows = {{
    {.section = "COM",
     .key = "Port",
     .kind = SettingKind::Number,
     .defaultValue = "1",
     .range = NumberRange{1, 255, 0, "Invalid COM Port Number Entered"},
     .field = OptionsField::ComPort,
     .sixteenBits = true,
     .saveOrder = 1,
     .get = getNumber<&Settings::comPort>,
     .set = setNumber<&Settings::comPort>},
    {.section = "COM",
     .key = "Debug",
     .kind = SettingKind::Flag,
     .defaultValue = "False",
     .checkBox = &OptionsFields::debugMode,
     .saveOrder = 2,
     .get = getFlag<&Settings::debugMode>,
     .set = setFlag<&Settings::debugMode>},
    {.section = "COM",
     .key = "Settings",
     .kind = SettingKind::Text,
     .defaultValue = "9600,n,8,2",
     .field = OptionsField::ComSettings,
     .resetByDefaults = true,
     .saveOrder = 3,
     .get = getText<&Settings::comSettings>,
     .set = setText<&Settings::comSettings>},
    {.section = "COM",
     .key = "Version2",
     .kind = SettingKind::Flag,
     .defaultValue = "True",
     .checkBox = &OptionsFields::version2,
     .saveOrder = 13,
     .get = getFlag<&Settings::version2>,
     .set = setFlag<&Settings::version2>},
    {.section = "COM",
     .key = "Device",
     .kind = SettingKind::Path,
     .defaultValue = "",
     .field = OptionsField::ComDevice,
     .writtenOnceSet = true,
     .saveOrder = 4,
     .get = getText<&Settings::comDevice>,
     .set = setText<&Settings::comDevice>},
    {.section = "Server",
     .key = "TCP Port",
     .kind = SettingKind::Number,
     .defaultValue = "3607",
     .range = kTcpPortRange,
     .field = OptionsField::PrimaryPort,
     .resetByDefaults = true,
     .saveOrder = 6,
     .get = getNumberAt<&Settings::serverPort, kPrimary>,
     .set = setNumberAt<&Settings::serverPort, kPrimary>},
    {.section = "Server",
     .key = "IP Address",
     .kind = SettingKind::Text,
     .defaultValue = "127.0.0.1",
     .field = OptionsField::PrimaryAddress,
     .saveOrder = 5,
     .get = getTextAt<&Settings::serverIP, kPrimary>,
     .set = setTextAt<&Settings::serverIP, kPrimary>},
    {.section = "Server",
     .key = "Password",
     .kind = SettingKind::Password,
     .defaultValue = "",
     .field = OptionsField::PrimaryPassword,
     .saveOrder = 7,
     .get = getTextAt<&Settings::serverPassword, kPrimary>,
     .set = setTextAt<&Settings::serverPassword, kPrimary>},
    {.section = "Server",
     .key = "SeparateEmail",
     .kind = SettingKind::Flag,
     .defaultValue = "False",
     .checkBox = &OptionsFields::separateEmail,
     .saveOrder = 11,
     .get = getFlag<&Settings::separateEmail>,
     .set = setFlag<&Settings::separateEmail>},
    {.section = "Server2",
     .key = "TCP Port",
     .kind = SettingKind::Number,
     .defaultValue = "3607",
     .range = kTcpPortRange,
     .field = OptionsField::EmailPort,
     .saveOrder = 9,
     .get = getNumberAt<&Settings::serverPort, kEmail>,
     .set = setNumberAt<&Settings::serverPort, kEmail>},
    {.section = "Server2",
     .key = "IP Address",
     .kind = SettingKind::Text,
     .defaultValue = "127.0.0.1",
     .field = OptionsField::EmailAddress,
     .saveOrder = 8,
     .get = getTextAt<&Settings::serverIP, kEmail>,
     .set = setTextAt<&Settings::serverIP, kEmail>},
    {.section = "Server2",
     .key = "Password",
     .kind = SettingKind::Password,
     .defaultValue = "",
     .field = OptionsField::EmailPassword,
     .saveOrder = 10,
     .get = getTextAt<&Settings::serverPassword, kEmail>,
     .set = setTextAt<&Settings::serverPassword, kEmail>},
    {.section = "Status",
     .key = "Timeout",
     .kind = SettingKind::Number,
     .defaultValue = "60",
     .range = NumberRange{0, 999, -1, "Invalid Timeout Entered"},
     .field = OptionsField::StatusTimeout,
     .resetByDefaults = true,
     .saveOrder = 12,
     .get = getNumber<&Settings::statusTimeout>,
     .set = setNumber<&Settings::statusTimeout>},
    // The monitoring's address and port: --set checks them (an IP address, a port 0 to 65535,
    // 0 for off); the Options dialog does not show them.
    {.section = "Monitor",
     .key = "Address",
     .kind = SettingKind::Text,
     .defaultValue = "",
     .writtenOnceSet = true,
     .saveOrder = 14,
     .get = getText<&Settings::monitorAddress>,
     .set = setText<&Settings::monitorAddress>},
    {.section = "Monitor",
     .key = "Port",
     .kind = SettingKind::Number,
     .defaultValue = "0",
     .writtenOnceSet = true,
     .saveOrder = 15,
     .get = getNumber<&Settings::monitorPort>,
     .set = setNumber<&Settings::monitorPort>},
}};

/// The rows by their place in the save, checked once: every place from 1 taken exactly once.
std::array<const SettingRow*, kRows.size()> rowsInSaveOrder() {
    std::array<const SettingRow*, kRows.size()> order{};
    for (const SettingRow& row : kRows) {
        const auto place = static_cast<std::size_t>(row.saveOrder - 1);
        order.at(place) = &row;
    }
    return order;
}

bool sameName(std::string_view a, std::string_view b) {
    return toLowerAscii(a) == toLowerAscii(b);
}

}  // namespace

std::span<const SettingRow> settingRows() {
    return kRows;
}

std::span<const SettingRow* const> settingRowsInSaveOrder() {
    static const std::array<const SettingRow*, kRows.size()> order = rowsInSaveOrder();
    return order;
}

const SettingRow* findSettingRow(std::string_view section, std::string_view key) {
    const auto* row = std::ranges::find_if(kRows, [&](const SettingRow& r) {
        return sameName(r.section, section) && sameName(r.key, key);
    });
    return row == kRows.end() ? nullptr : row;
}

const SettingRow& settingRowOf(OptionsField field) {
    const auto* row =
        std::ranges::find_if(kRows, [field](const SettingRow& r) { return r.field == field; });
    // Every Options text field edits one row; the table test walks them all.
    return *row;
}

void applySettingDefaults(Settings& settings) {
    for (const SettingRow& row : kRows) {
        row.set(settings, row.defaultValue);
    }
}

}  // namespace mvs

namespace mvs {

Settings::Settings() {
    applySettingDefaults(*this);
    defaultStatusTable();
}

}  // namespace mvs
