#include "core/settings/options_check.h"

#include <algorithm>
#include <stdexcept>

#include "core/settings/profile.h"
#include "core/settings/settings_schema.h"
#include "core/settings/settings_store.h"
#include "core/text/text.h"

namespace mvs {
namespace {

/// What a reader of the settings file takes of a value: a longer one would come back cut.
constexpr std::size_t kMaxValueLength = kProfileBufferSize - 1;

const SettingRow& rowNamed(std::string_view section, std::string_view key) {
    const SettingRow* row = findSettingRow(section, key);
    // The callers name rows of the table; a wrong name is a fault of the program.
    if (row == nullptr) {
        throw std::logic_error("no setting " + std::string(section) + "/" + std::string(key));
    }
    return *row;
}

std::optional<OptionsRejection> emptyRejection(const SettingRow& row, std::string_view text) {
    if (row.required && trimBlanks(text).empty()) {
        return OptionsRejection{OptionsProblem::EmptyField, &row, {}};
    }
    return std::nullopt;
}

OptionsRejection invalid(const SettingRow& row, std::string_view message) {
    return {OptionsProblem::InvalidValue, &row, std::string(message)};
}

/// The value's own rule, once it is known not to be blank where it must not be.
std::optional<OptionsRejection> ruleRejection(const SettingRow& row, std::string_view text) {
    if (row.range) {
        const auto value = settingNumber(row, text);
        if (!value || *value < row.range->min || *value > row.range->max) {
            return invalid(row, row.range->message);
        }
    }
    if (row.textRule && !row.textRule->accepts(text)) {
        return invalid(row, row.textRule->message);
    }
    const bool heldAsText = row.kind == SettingKind::Text || row.kind == SettingKind::Path;
    if (heldAsText && storedValueOf(row, text).size() > kMaxValueLength) {
        return invalid(row, "Text longer than the " + std::to_string(kMaxValueLength) +
                                " characters a setting holds");
    }
    return std::nullopt;
}

}  // namespace

OptionsFields::OptionsFields() : values_(settingRows().size()) {}

const std::string& OptionsFields::text(const SettingRow& row) const {
    return values_.at(settingRowIndex(row));
}

std::string& OptionsFields::text(const SettingRow& row) {
    return values_.at(settingRowIndex(row));
}

bool OptionsFields::checked(const SettingRow& row) const {
    return text(row) == flagText(true);
}

void OptionsFields::setChecked(const SettingRow& row, bool checked) {
    text(row) = flagText(checked);
}

const std::string& OptionsFields::text(std::string_view section, std::string_view key) const {
    return text(rowNamed(section, key));
}

std::string& OptionsFields::text(std::string_view section, std::string_view key) {
    return text(rowNamed(section, key));
}

bool OptionsFields::checked(std::string_view section, std::string_view key) const {
    return checked(rowNamed(section, key));
}

OptionsFields optionsFieldsOf(const Settings& settings) {
    OptionsFields fields;
    for (const SettingRow* row : optionsRowsInTabOrder()) {
        fields.text(*row) = row->get(settings);
    }
    return fields;
}

std::optional<std::int64_t> settingNumber(const SettingRow& row, std::string_view text) {
    if (row.kind != SettingKind::Number) {
        return std::nullopt;
    }
    if (!isNumeric(text)) {
        return row.range ? row.range->notNumeric : 0;
    }
    return roundHalfEven(leadingNumber(text));
}

std::string storedValueOf(const SettingRow& row, std::string_view text) {
    switch (row.kind) {
        case SettingKind::Number:
            return std::to_string(settingNumber(row, text).value_or(0));
        case SettingKind::Path:
            // A file name's bytes stay as the system gave them, blanks around it aside.
            return trimBlanks(text);
        case SettingKind::Text:
        case SettingKind::Flag:
        case SettingKind::Password:
            break;
    }
    return std::string(text);
}

std::optional<OptionsRejection> checkSettingValue(const SettingRow& row, std::string_view text) {
    if (auto empty = emptyRejection(row, text)) {
        return empty;
    }
    return ruleRejection(row, text);
}

std::optional<OptionsRejection> checkOptions(const OptionsFields& fields) {
    const auto edited = [](const SettingRow& row) {
        return row.options.control != OptionsControl::None;
    };
    // Every blank field is looked for before any value is judged.
    for (const SettingRow* row : settingRowsInCheckOrder()) {
        if (edited(*row)) {
            if (auto empty = emptyRejection(*row, fields.text(*row))) {
                return empty;
            }
        }
    }
    for (const SettingRow* row : settingRowsInCheckOrder()) {
        if (edited(*row)) {
            if (auto broken = ruleRejection(*row, fields.text(*row))) {
                return broken;
            }
        }
    }
    return checkEmailServerDiffers(fields);
}

std::optional<OptionsRejection> checkEmailServerDiffers(const OptionsFields& fields) {
    if (!fields.checked("Server", "SeparateEmail")) {
        return std::nullopt;
    }
    constexpr int kPrimary = 0;
    constexpr int kEmail = 1;
    // The rows say which fields tell a server (the schema pairs them by key). Exact comparison,
    // blanks and case included: one differing character is a different server.
    const SettingRow* firstEmailField = nullptr;
    for (const SettingRow* row : optionsRowsInTabOrder()) {
        if (row->identifiesServer != kEmail) {
            continue;
        }
        const auto rows = settingRows();
        const auto primary = std::ranges::find_if(rows, [row](const SettingRow& other) {
            return other.identifiesServer == kPrimary && other.key == row->key;
        });
        if (primary == rows.end() || fields.text(*row) != fields.text(*primary)) {
            return std::nullopt;
        }
        firstEmailField = firstEmailField != nullptr ? firstEmailField : row;
    }
    if (firstEmailField == nullptr) {
        return std::nullopt;
    }
    return OptionsRejection{OptionsProblem::SameEmailServer, firstEmailField,
                            "Email Zantor must be different from primary Zantor"};
}

void applyOptions(const OptionsFields& fields, Settings& settings) {
    for (const SettingRow* row : optionsRowsInTabOrder()) {
        row->set(settings, storedValueOf(*row, fields.text(*row)));
    }
}

void applyOptionsDefaults(OptionsFields& fields) {
    for (const SettingRow* row : optionsRowsInTabOrder()) {
        if (row->resetByDefaults) {
            fields.text(*row) = std::string(row->defaultValue);
        }
    }
}

}  // namespace mvs
