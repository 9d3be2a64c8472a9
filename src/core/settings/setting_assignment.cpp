#include "core/settings/setting_assignment.h"

#include <array>
#include <cstdint>

#include "core/settings/options_check.h"
#include "core/settings/profile.h"
#include "core/settings/settings_schema.h"
#include "core/text/text.h"
#include "core/text/windows1252.h"

namespace mvs {
namespace {

constexpr std::string_view kNameBlanks = " \t";
/// The status editor's fields take this many characters.
constexpr std::size_t kMaxStatusTextLength = 32;

bool breaksLines(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

/// What a check of one assignment gives: the entry, or why it is refused.
struct Checked {
    std::optional<SettingEntry> entry;
    std::string refusal;
};

class AssignmentCheck {
public:
    explicit AssignmentCheck(const SettingAssignment& assignment) : assignment_(assignment) {}

    Checked run() {
        if (sameName(assignment_.section, "Window")) {
            return refuse(assignment_.section + "/" + assignment_.key +
                          ": the window's place and size are kept by the window itself");
        }
        if (sameName(assignment_.section, "Messages")) {
            return statusTable();
        }
        if (const SettingRow* row = findSettingRow(assignment_.section, assignment_.key)) {
            return byRow(*row);
        }
        return unknown();
    }

    [[nodiscard]] const SettingRow* row() const { return row_; }

private:
    static Checked refuse(std::string message) { return {std::nullopt, std::move(message)}; }

    Checked refuseValue(std::string_view why) {
        return refuse(name_ + "=" + assignment_.value + ": " + std::string(why));
    }

    Checked accept(std::string value) {
        const auto slash = name_.find('/');
        return {SettingEntry{name_.substr(0, slash), name_.substr(slash + 1), std::move(value)},
                {}};
    }

    Checked unknown() {
        return refuse("unknown setting " + assignment_.section + "/" + assignment_.key +
                      " (mvsource --show-settings lists them)");
    }

    Checked byRow(const SettingRow& row) {
        row_ = &row;
        name_ = row.name();
        switch (row.kind) {
            case SettingKind::Password:
                return refuse(name_ + " is set with mvsource --set-password " +
                              (row.section == "Server" ? "primary" : "email") +
                              ", which reads it without showing it");
            case SettingKind::Flag:
                return flag();
            case SettingKind::Number:
            case SettingKind::Text:
            case SettingKind::Path:
                return field(row);
        }
        return unknown();  // not reached: every kind is handled above
    }

    Checked flag() {
        const std::string value = toLowerAscii(trimAny(assignment_.value, kNameBlanks));
        if (value != "true" && value != "false") {
            return refuseValue("must be True or False");
        }
        return accept(flagText(value == "true"));
    }

    Checked field(const SettingRow& row) {
        if (breaksLines(assignment_.value)) {
            return refuseValue("a setting cannot hold a line break");
        }
        // A file name's bytes stay as the system gave them.
        const std::optional<std::string> text = row.kind == SettingKind::Path
                                                    ? trimBlanks(assignment_.value)
                                                    : settingsTextOf(assignment_.value);
        if (!text) {
            return refuseValue("holds a character the settings file cannot store");
        }
        // The very rule the Options dialog checks its field by.
        if (const auto rejection = checkSettingValue(row, *text)) {
            if (rejection->problem == OptionsProblem::EmptyField) {
                return refuseValue("may not be blank");
            }
            if (row.range) {
                return refuseValue(rejection->message + " (" + std::to_string(row.range->min) +
                                   " to " + std::to_string(row.range->max) + ")");
            }
            return refuseValue(rejection->message);
        }
        return accept(storedValueOf(row, *text));
    }

    /// Messages/Status<n> (the text of status n) and Messages/Emgc<n> (its high priority flag).
    Checked statusTable() {
        const std::string key = toLowerAscii(assignment_.key);
        const bool isText = key.starts_with("status");
        const std::string digits = isText                    ? key.substr(6)
                                   : key.starts_with("emgc") ? key.substr(4)
                                                             : std::string();
        // Only the plain spelling: Status7, never Status07 or Status+7.
        const bool plainNumber = !digits.empty() && digits.size() <= 3 &&
                                 digits.find_first_not_of("0123456789") == std::string::npos &&
                                 (digits == "0" || digits.front() != '0');
        if (!plainNumber || !isStatusTableNumber(std::stoi(digits))) {
            return unknown();
        }
        name_ = "Messages/" + std::string(isText ? "Status" : "Emgc") + digits;
        if (!isText) {
            return flag();
        }
        if (breaksLines(assignment_.value)) {
            return refuseValue("a setting cannot hold a line break");
        }
        const std::optional<std::string> text = settingsTextOf(assignment_.value);
        if (!text) {
            return refuseValue("holds a character the settings file cannot store");
        }
        std::string trimmed = trimBlanks(*text);
        if (trimmed.size() > kMaxStatusTextLength) {
            return refuseValue("a status text holds at most " +
                               std::to_string(kMaxStatusTextLength) + " characters");
        }
        return accept(std::move(trimmed));
    }

    const SettingAssignment& assignment_;
    const SettingRow* row_ = nullptr;
    std::string name_;  ///< Section/Key as the file spells them
};

/// Length of the UTF-8 sequence a lead byte starts, and the bits it carries; 0 for a byte that
/// cannot start one.
struct Utf8Lead {
    std::size_t length;
    char32_t bits;
};

Utf8Lead utf8Lead(unsigned byte) {
    if (byte < 0x80) {
        return {1, byte};
    }
    if (byte >= 0xC2 && byte < 0xE0) {
        return {2, byte & 0x1FU};
    }
    if (byte >= 0xE0 && byte < 0xF0) {
        return {3, byte & 0x0FU};
    }
    // Four-byte sequences reach past U+FFFF, where the code page holds nothing.
    return {0, 0};
}

}  // namespace

std::optional<SettingAssignment> parseSettingAssignment(std::string_view text) {
    const auto slash = text.find('/');
    if (slash == std::string_view::npos) {
        return std::nullopt;
    }
    const auto equals = text.find('=', slash + 1);
    if (equals == std::string_view::npos) {
        return std::nullopt;
    }
    SettingAssignment assignment{
        std::string(trimAny(text.substr(0, slash), kNameBlanks)),
        std::string(trimAny(text.substr(slash + 1, equals - slash - 1), kNameBlanks)),
        std::string(text.substr(equals + 1))};
    if (assignment.section.empty() || assignment.key.empty()) {
        return std::nullopt;
    }
    return assignment;
}

SettingsChange checkSettingAssignments(const std::vector<SettingAssignment>& assignments,
                                       const Settings& current) {
    std::vector<SettingEntry> entries;
    OptionsFields after = optionsFieldsOf(current);
    bool touchesServers = false;
    for (const SettingAssignment& assignment : assignments) {
        AssignmentCheck check(assignment);
        Checked checked = check.run();
        if (!checked.entry) {
            return {std::nullopt, std::move(checked.refusal)};
        }
        if (const SettingRow* row = check.row()) {
            after.text(*row) = checked.entry->value;
            touchesServers = touchesServers || row->section.starts_with("Server");
        }
        entries.push_back(std::move(*checked.entry));
    }
    if (touchesServers) {
        if (const auto rejection = checkEmailServerDiffers(after)) {
            return {std::nullopt,
                    "Server2/IP Address, TCP Port and Password: " + rejection->message};
        }
    }
    return {std::move(entries), {}};
}

std::optional<std::string> settingsTextOf(std::string_view utf8) {
    std::string bytes;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const Utf8Lead lead = utf8Lead(byteAt(utf8, i));
        if (lead.length == 0 || i + lead.length > utf8.size()) {
            return std::nullopt;
        }
        char32_t codePoint = lead.bits;
        for (std::size_t k = 1; k < lead.length; ++k) {
            const unsigned next = byteAt(utf8, i + k);
            if ((next & 0xC0U) != 0x80U) {
                return std::nullopt;
            }
            codePoint = (codePoint << 6U) | (next & 0x3FU);
        }
        if (lead.length == 3 && codePoint < 0x800) {
            return std::nullopt;  // an overlong form
        }
        const char byte = codePoint < 0x80 ? static_cast<char>(codePoint)
                                           : unicodeToWindows1252(static_cast<char16_t>(codePoint));
        if (byte == '?' && codePoint != U'?') {
            return std::nullopt;
        }
        bytes.push_back(byte);
        i += lead.length;
    }
    return bytes;
}

}  // namespace mvs
