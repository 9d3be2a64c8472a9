#include "core/settings/settings_schema.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <limits>
#include <vector>

#include "core/settings/profile.h"
#include "core/settings/settings_store.h"
#include "core/text/ip_literal.h"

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

constexpr int kFieldHeight = 285;
constexpr int kLabelHeight = 255;
constexpr int kLabelDrop = 45;  ///< a label sits this much lower than the field beside it

/// A field's label at its left, level with the field's text.
constexpr TwipRect labelBeside(int left, int fieldTop, int width) {
    return {left, fieldTop + kLabelDrop, width, kLabelHeight};
}

bool isIpAddressOrEmpty(std::string_view text) {
    return text.empty() || isIpLiteral(text);
}

// In the order --show-settings lists them; saveOrder gives the order a save writes them,
// options.tabIndex the order the Tab key visits them in the Options dialog.
constexpr auto kRows = std::to_array<SettingRow>({
    {.section = "COM",
     .key = "Port",
     .kind = SettingKind::Number,
     .defaultValue = "1",
     .range = NumberRange{1, 255, 0, "Invalid COM Port Number Entered"},
     .required = true,
     .checkOrder = 6,
     .options = {.control = OptionsControl::TextBox,
                 .name = "Text16",
                 .group = OptionsGroup::Com,
                 .tabIndex = 1,
                 .place = {900, 360, 495, kFieldHeight},
                 .label = "Port:",
                 .labelPlace = labelBeside(120, 360, 720)},
     .maxLength = 3,
     .sixteenBits = true,
     .saveOrder = 1,
     .get = getNumber<&Settings::comPort>,
     .set = setNumber<&Settings::comPort>},
    {.section = "COM",
     .key = "Debug",
     .kind = SettingKind::Flag,
     .defaultValue = "False",
     .options = {.control = OptionsControl::CheckBox,
                 .name = "Check4",
                 .group = OptionsGroup::Com,
                 .tabIndex = 4,
                 .place = {120, 1110, 975, kLabelHeight},
                 .label = "Debug"},
     .saveOrder = 2,
     .get = getFlag<&Settings::debugMode>,
     .set = setFlag<&Settings::debugMode>},
    {.section = "COM",
     .key = "Settings",
     .kind = SettingKind::Text,
     .defaultValue = "9600,n,8,2",
     .required = true,
     .checkOrder = 5,
     .options = {.control = OptionsControl::TextBox,
                 .name = "Text1",
                 .group = OptionsGroup::Com,
                 .tabIndex = 3,
                 .place = {900, 720, 1695, kFieldHeight},
                 .label = "Settings:",
                 .labelPlace = labelBeside(120, 720, 780)},
     .maxLength = 15,
     .resetByDefaults = true,
     .saveOrder = 3,
     .get = getText<&Settings::comSettings>,
     .set = setText<&Settings::comSettings>},
    {.section = "COM",
     .key = "Version2",
     .kind = SettingKind::Flag,
     .defaultValue = "True",
     .options = {.control = OptionsControl::CheckBox,
                 .name = "Check2",
                 .group = OptionsGroup::Com,
                 .tabIndex = 5,
                 .place = {1215, 1110, 2640, kLabelHeight},
                 .label = "Marvane Protocol Ver 2"},
     .saveOrder = 13,
     .get = getFlag<&Settings::version2>,
     .set = setFlag<&Settings::version2>},
    {.section = "COM",
     .key = "Device",
     .kind = SettingKind::Path,
     .defaultValue = "",
     .options = {.control = OptionsControl::DeviceList,
                 .name = "Combo1",
                 .group = OptionsGroup::Com,
                 .tabIndex = 2,
                 .place = {2220, 345, 1635, 315},
                 .label = "Device:",
                 .labelPlace = labelBeside(1530, 360, 660),
                 .toolTip = "Serial device; leave empty for the port number's device"},
     .maxLength = 255,
     .writtenOnceSet = true,
     .saveOrder = 4,
     .get = getText<&Settings::comDevice>,
     .set = setText<&Settings::comDevice>},
    {.section = "Server",
     .key = "TCP Port",
     .kind = SettingKind::Number,
     .defaultValue = "3607",
     .range = kTcpPortRange,
     .required = true,
     .checkOrder = 3,
     .options = {.control = OptionsControl::TextBox,
                 .name = "Text7",
                 .group = OptionsGroup::Server,
                 .tabIndex = 7,
                 .place = {1200, 720, 855, kFieldHeight},
                 .label = "Port:",
                 .labelPlace = labelBeside(120, 720, 1035)},
     .maxLength = 5,
     .resetByDefaults = true,
     .saveOrder = 6,
     .identifiesServer = kPrimary,
     .get = getNumberAt<&Settings::serverPort, kPrimary>,
     .set = setNumberAt<&Settings::serverPort, kPrimary>},
    {.section = "Server",
     .key = "IP Address",
     .kind = SettingKind::Text,
     .defaultValue = "127.0.0.1",
     .required = true,
     .checkOrder = 2,
     .options = {.control = OptionsControl::TextBox,
                 .name = "Text2",
                 .group = OptionsGroup::Server,
                 .tabIndex = 6,
                 .place = {1200, 360, 2655, kFieldHeight},
                 .label = "IP Address:",
                 .labelPlace = labelBeside(120, 360, 1035)},
     .maxLength = 255,
     .saveOrder = 5,
     .identifiesServer = kPrimary,
     .get = getTextAt<&Settings::serverIP, kPrimary>,
     .set = setTextAt<&Settings::serverIP, kPrimary>},
    {.section = "Server",
     .key = "Password",
     .kind = SettingKind::Password,
     .defaultValue = "",
     .required = true,
     .checkOrder = 1,
     .options = {.control = OptionsControl::Password,
                 .name = "Text3",
                 .group = OptionsGroup::Server,
                 .tabIndex = 8,
                 .place = {1200, 1080, 1695, kFieldHeight},
                 .label = "Password:",
                 .labelPlace = labelBeside(120, 1080, 1035)},
     .maxLength = 10,
     .saveOrder = 7,
     .identifiesServer = kPrimary,
     .get = getTextAt<&Settings::serverPassword, kPrimary>,
     .set = setTextAt<&Settings::serverPassword, kPrimary>},
    {.section = "Server",
     .key = "SeparateEmail",
     .kind = SettingKind::Flag,
     .defaultValue = "False",
     .options = {.control = OptionsControl::CheckBox,
                 .name = "Check3",
                 .group = OptionsGroup::Email,
                 .tabIndex = 9,
                 .place = {120, 360, 3735, kLabelHeight},
                 .label = "Use separate server for email data"},
     .saveOrder = 11,
     .get = getFlag<&Settings::separateEmail>,
     .set = setFlag<&Settings::separateEmail>},
    // The e-mail server's port is checked even while that server is not in use, so a later
    // switch to it cannot find a broken port; its address and password may stay blank.
    {.section = "Server2",
     .key = "TCP Port",
     .kind = SettingKind::Number,
     .defaultValue = "3607",
     .range = kTcpPortRange,
     .checkOrder = 4,
     .options = {.control = OptionsControl::TextBox,
                 .name = "Text9",
                 .group = OptionsGroup::Email,
                 .tabIndex = 11,
                 .place = {1200, 1080, 855, kFieldHeight},
                 .label = "Port:",
                 .labelPlace = labelBeside(120, 1080, 1035)},
     .maxLength = 5,
     .saveOrder = 9,
     .identifiesServer = kEmail,
     .get = getNumberAt<&Settings::serverPort, kEmail>,
     .set = setNumberAt<&Settings::serverPort, kEmail>},
    {.section = "Server2",
     .key = "IP Address",
     .kind = SettingKind::Text,
     .defaultValue = "127.0.0.1",
     .options = {.control = OptionsControl::TextBox,
                 .name = "Text8",
                 .group = OptionsGroup::Email,
                 .tabIndex = 10,
                 .place = {1200, 720, 2655, kFieldHeight},
                 .label = "IP Address:",
                 .labelPlace = labelBeside(120, 720, 1035)},
     .maxLength = 255,
     .saveOrder = 8,
     .identifiesServer = kEmail,
     .get = getTextAt<&Settings::serverIP, kEmail>,
     .set = setTextAt<&Settings::serverIP, kEmail>},
    {.section = "Server2",
     .key = "Password",
     .kind = SettingKind::Password,
     .defaultValue = "",
     .options = {.control = OptionsControl::Password,
                 .name = "Text6",
                 .group = OptionsGroup::Email,
                 .tabIndex = 12,
                 .place = {1200, 1440, 1695, kFieldHeight},
                 .label = "Password:",
                 .labelPlace = labelBeside(120, 1440, 1035)},
     .maxLength = 10,
     .saveOrder = 10,
     .identifiesServer = kEmail,
     .get = getTextAt<&Settings::serverPassword, kEmail>,
     .set = setTextAt<&Settings::serverPassword, kEmail>},
    {.section = "Status",
     .key = "Timeout",
     .kind = SettingKind::Number,
     .defaultValue = "60",
     .range = NumberRange{0, 999, -1, "Invalid Timeout Entered"},
     .required = true,
     .checkOrder = 7,
     .options = {.control = OptionsControl::TextBox,
                 .name = "Text5",
                 .group = OptionsGroup::Timeout,
                 .tabIndex = 13,
                 .place = {1620, 420, 615, kFieldHeight},
                 .label = "Timeout (sec):",
                 .labelPlace = labelBeside(240, 420, 1320)},
     .maxLength = 3,
     .resetByDefaults = true,
     .saveOrder = 12,
     .get = getNumber<&Settings::statusTimeout>,
     .set = setNumber<&Settings::statusTimeout>},
    // The monitoring's address (empty for 127.0.0.1) and port (0 turns it off), set in the file
    // or with --set.
    {.section = "Monitor",
     .key = "Address",
     .kind = SettingKind::Text,
     .defaultValue = "",
     .textRule = TextRule{isIpAddressOrEmpty, "must be an IP address, such as 127.0.0.1 or ::1"},
     .writtenOnceSet = true,
     .saveOrder = 14,
     .get = getText<&Settings::monitorAddress>,
     .set = setText<&Settings::monitorAddress>},
    {.section = "Monitor",
     .key = "Port",
     .kind = SettingKind::Number,
     .defaultValue = "0",
     .range = NumberRange{0, 65535, -1, "Invalid Port Number Entered"},
     .writtenOnceSet = true,
     .saveOrder = 15,
     .get = getNumber<&Settings::monitorPort>,
     .set = setNumber<&Settings::monitorPort>},
    // The trace of the wires (pcapng): off while File is empty; --trace stands over File.
    {.section = "Trace",
     .key = "File",
     .kind = SettingKind::Path,
     .defaultValue = "",
     .writtenOnceSet = true,
     .saveOrder = 16,
     .get = getText<&Settings::traceFile>,
     .set = setText<&Settings::traceFile>},
    {.section = "Trace",
     .key = "MaxMB",
     .kind = SettingKind::Number,
     .defaultValue = "100",
     .range = NumberRange{1, 100000, 0, "Invalid Trace Size Entered"},
     .writtenOnceSet = true,
     .saveOrder = 17,
     .get = getNumber<&Settings::traceMaxMB>,
     .set = setNumber<&Settings::traceMaxMB>},
    {.section = "Trace",
     .key = "Files",
     .kind = SettingKind::Number,
     .defaultValue = "5",
     .range = NumberRange{1, 100, 0, "Invalid Number of Trace Files Entered"},
     .writtenOnceSet = true,
     .saveOrder = 18,
     .get = getNumber<&Settings::traceFiles>,
     .set = setNumber<&Settings::traceFiles>},
    // Every log line in a text file as well, rotated by size: off while File is empty, except
    // for the Windows service, whose lines have no journal to go to.
    {.section = "Log",
     .key = "File",
     .kind = SettingKind::Path,
     .defaultValue = "",
     .writtenOnceSet = true,
     .saveOrder = 19,
     .get = getText<&Settings::logFile>,
     .set = setText<&Settings::logFile>},
    {.section = "Log",
     .key = "MaxMB",
     .kind = SettingKind::Number,
     .defaultValue = "10",
     .range = NumberRange{1, 100000, 0, "Invalid Log Size Entered"},
     .writtenOnceSet = true,
     .saveOrder = 20,
     .get = getNumber<&Settings::logMaxMB>,
     .set = setNumber<&Settings::logMaxMB>},
    {.section = "Log",
     .key = "Files",
     .kind = SettingKind::Number,
     .defaultValue = "5",
     .range = NumberRange{1, 100, 0, "Invalid Number of Log Files Entered"},
     .writtenOnceSet = true,
     .saveOrder = 21,
     .get = getNumber<&Settings::logFiles>,
     .set = setNumber<&Settings::logFiles>},
});

// The rows are checked as the program is built, so a bad row never reaches a test or a user.
// Function pointers are not compared here: GCC's sanitizers make that no constant expression.

constexpr char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

/// Names as the settings file compares them: ASCII case ignored.
constexpr bool sameFileName(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, {}, asciiLower, asciiLower);
}

constexpr bool hasField(const SettingRow& row) {
    return row.options.control != OptionsControl::None;
}

/// No two rows name the same key of the same section.
constexpr bool rowNamesAreDistinct() {
    for (std::size_t a = 0; a < kRows.size(); ++a) {
        for (std::size_t b = a + 1; b < kRows.size(); ++b) {
            if (sameFileName(kRows[a].section, kRows[b].section) &&
                sameFileName(kRows[a].key, kRows[b].key)) {
                return false;
            }
        }
    }
    return true;
}

/// The rows that `counted` takes hold the places 1, 2, ... up to their number, each once.
template <class Counted, class Place>
constexpr bool placesTakenOnceFrom1(Counted counted, Place place) {
    const auto count = std::ranges::count_if(kRows, counted);
    for (int at = 1; at <= count; ++at) {
        const auto holders = std::ranges::count_if(
            kRows, [&](const SettingRow& row) { return counted(row) && place(row) == at; });
        if (holders != 1) {
            return false;
        }
    }
    return true;
}

/// Each field of the Options dialog has a control name of its own.
constexpr bool fieldNamesAreDistinct() {
    for (std::size_t a = 0; a < kRows.size(); ++a) {
        for (std::size_t b = a + 1; b < kRows.size(); ++b) {
            if (hasField(kRows[a]) && hasField(kRows[b]) &&
                kRows[a].options.name == kRows[b].options.name) {
                return false;
            }
        }
    }
    return true;
}

/// A field is drawn as its kind asks (a flag by a check box and nothing else, a password by a
/// password field), takes a typing limit unless it is a check box, and has its place in the
/// Tab order; a setting without a field has none.
constexpr bool fieldsAreWhole() {
    return std::ranges::all_of(kRows, [](const SettingRow& row) {
        if (!hasField(row)) {
            return row.options.tabIndex == 0;
        }
        const bool checkBox = row.options.control == OptionsControl::CheckBox;
        return (row.kind == SettingKind::Flag) == checkBox &&
               (row.kind == SettingKind::Password) ==
                   (row.options.control == OptionsControl::Password) &&
               (checkBox || row.maxLength > 0) && !row.options.label.empty();
    });
}

/// A field whose value has a rule is checked in a place of its own, so that a dialog's refusal
/// always names the same field first.
constexpr bool ruledFieldsHaveACheckPlace() {
    return std::ranges::all_of(kRows, [](const SettingRow& row) {
        const bool ruled = row.required || row.range || row.textRule;
        return !(ruled && hasField(row)) || row.checkOrder > 0;
    });
}

/// Each server is told by the same keys, each a field of the dialog: the e-mail server can be
/// compared with the primary one key by key.
constexpr bool serversHaveTheSameKeys() {
    return std::ranges::all_of(kRows, [](const SettingRow& row) {
        if (row.identifiesServer < 0) {
            return true;
        }
        const auto counterparts = std::ranges::count_if(kRows, [&row](const SettingRow& other) {
            return other.identifiesServer >= 0 && other.identifiesServer != row.identifiesServer &&
                   other.key == row.key;
        });
        return row.identifiesServer < kConnectionCount && hasField(row) &&
               counterparts == kConnectionCount - 1;
    });
}

static_assert(rowNamesAreDistinct(), "two settings rows name the same Section/Key");
static_assert(serversHaveTheSameKeys(), "the servers' addresses, ports or passwords do not pair");
static_assert(placesTakenOnceFrom1([](const SettingRow&) { return true; },
                                   [](const SettingRow& row) { return row.saveOrder; }),
              "the save places are not 1 to the number of rows, each taken once");
static_assert(placesTakenOnceFrom1(hasField,
                                   [](const SettingRow& row) { return row.options.tabIndex; }),
              "the Options fields' Tab places are not 1 to the number of fields, each taken once");
static_assert(placesTakenOnceFrom1([](const SettingRow& row) { return row.checkOrder > 0; },
                                   [](const SettingRow& row) { return row.checkOrder; }),
              "the check places are not 1 to the number of checked rows, each taken once");
static_assert(ruledFieldsHaveACheckPlace(), "an Options field with a rule has no check place");
static_assert(fieldNamesAreDistinct(), "two Options fields share a control name");
static_assert(fieldsAreWhole(),
              "an Options field is drawn by the wrong control, has no typing limit or label, or "
              "a setting without a field has a Tab place");

/// The rows by their place in the save; the places were checked above.
constexpr std::array<const SettingRow*, kRows.size()> kRowsInSaveOrder = [] {
    std::array<const SettingRow*, kRows.size()> order{};
    for (const SettingRow& row : kRows) {
        order.at(static_cast<std::size_t>(row.saveOrder - 1)) = &row;
    }
    return order;
}();

/// The rows sorted by a key of theirs, ties in the table's order.
template <class Key>
std::vector<const SettingRow*> rowsSortedBy(Key key) {
    std::vector<const SettingRow*> rows;
    rows.reserve(kRows.size());
    for (const SettingRow& row : kRows) {
        rows.push_back(&row);
    }
    std::ranges::stable_sort(rows, {}, [&key](const SettingRow* row) { return key(*row); });
    return rows;
}

}  // namespace

std::span<const SettingRow> settingRows() {
    return kRows;
}

std::span<const SettingRow* const> settingRowsInSaveOrder() {
    return kRowsInSaveOrder;
}

const SettingRow* findSettingRow(std::string_view section, std::string_view key) {
    const auto* row = std::ranges::find_if(kRows, [&](const SettingRow& r) {
        return sameName(r.section, section) && sameName(r.key, key);
    });
    return row == kRows.end() ? nullptr : row;
}

std::size_t settingRowIndex(const SettingRow& row) {
    return static_cast<std::size_t>(&row - kRows.data());
}

std::span<const SettingRow* const> optionsRowsInTabOrder() {
    static const std::vector<const SettingRow*> order = [] {
        std::vector<const SettingRow*> rows =
            rowsSortedBy([](const SettingRow& row) { return row.options.tabIndex; });
        std::erase_if(rows, [](const SettingRow* row) {
            return row->options.control == OptionsControl::None;
        });
        return rows;
    }();
    return order;
}

std::span<const SettingRow* const> settingRowsInCheckOrder() {
    // A row without a place is checked last: a new rule is never skipped for want of one.
    static const std::vector<const SettingRow*> order = rowsSortedBy([](const SettingRow& row) {
        return row.checkOrder > 0 ? row.checkOrder : std::numeric_limits<int>::max();
    });
    return order;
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
