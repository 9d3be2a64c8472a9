#include "core/settings/options_check.h"

#include <algorithm>
#include <array>

#include "core/settings/settings_schema.h"
#include "core/settings/settings_store.h"
#include "core/text/text.h"

namespace mvs {
namespace {

// The number fields in the order the dialog checks their ranges (the ranges are the settings
// schema's). The e-mail port is checked even while the e-mail server is not in use: a later
// switch to it must not find a broken port.
constexpr std::array<OptionsField, 4> kRangeCheckOrder = {
    OptionsField::PrimaryPort,
    OptionsField::EmailPort,
    OptionsField::ComPort,
    OptionsField::StatusTimeout,
};

// The fields that may not be left blank, in the order they are checked. The e-mail server's
// fields may: its port is caught by the range check, its password by the start-up test.
constexpr std::array<OptionsField, 6> kRequiredFields = {
    OptionsField::PrimaryPassword, OptionsField::PrimaryAddress, OptionsField::PrimaryPort,
    OptionsField::ComSettings,     OptionsField::ComPort,        OptionsField::StatusTimeout,
};

const NumberRange* rangeOf(OptionsField field) {
    const auto& range = settingRowOf(field).range;
    return range ? &*range : nullptr;
}

bool isRequired(OptionsField field) {
    return std::ranges::find(kRequiredFields, field) != kRequiredFields.end();
}

std::optional<OptionsRejection> emptyRejection(OptionsField field, std::string_view text) {
    if (isRequired(field) && trimBlanks(text).empty()) {
        return OptionsRejection{OptionsProblem::EmptyField, field, {}};
    }
    return std::nullopt;
}

std::optional<OptionsRejection> numberRejection(OptionsField field, std::string_view text) {
    const NumberRange* range = rangeOf(field);
    if (range == nullptr) {
        return std::nullopt;
    }
    const auto value = optionsFieldNumber(field, text);
    if (value && *value >= range->min && *value <= range->max) {
        return std::nullopt;
    }
    return OptionsRejection{OptionsProblem::InvalidNumber, field, std::string(range->message)};
}

/// The number of a field that checkOptions accepted.
std::int64_t acceptedNumber(const OptionsFields& fields, OptionsField field) {
    return optionsFieldNumber(field, fields.text(field)).value_or(0);
}

/// The text member of a field, const or not as the fields are.
template <class Fields>
auto& fieldText(Fields& fields, OptionsField field) {
    switch (field) {
        case OptionsField::ComPort:
            return fields.comPort;
        case OptionsField::ComSettings:
            return fields.comSettings;
        case OptionsField::ComDevice:
            return fields.comDevice;
        case OptionsField::PrimaryAddress:
            return fields.primaryAddress;
        case OptionsField::PrimaryPort:
            return fields.primaryPort;
        case OptionsField::PrimaryPassword:
            return fields.primaryPassword;
        case OptionsField::EmailAddress:
            return fields.emailAddress;
        case OptionsField::EmailPort:
            return fields.emailPort;
        case OptionsField::EmailPassword:
            return fields.emailPassword;
        case OptionsField::StatusTimeout:
            return fields.statusTimeout;
    }
    return fields.comPort;  // not reached: every field is listed above
}

}  // namespace

const std::string& OptionsFields::text(OptionsField field) const {
    return fieldText(*this, field);
}

std::string& OptionsFields::text(OptionsField field) {
    return fieldText(*this, field);
}

OptionsFields optionsFieldsOf(const Settings& settings) {
    OptionsFields fields;
    for (const SettingRow& row : settingRows()) {
        if (row.field) {
            fields.text(*row.field) = row.get(settings);
        } else if (row.checkBox != nullptr) {
            fields.*row.checkBox = row.get(settings) == flagText(true);
        }
    }
    return fields;
}

std::optional<std::int64_t> optionsFieldNumber(OptionsField field, std::string_view text) {
    const NumberRange* range = rangeOf(field);
    if (range == nullptr) {
        return std::nullopt;
    }
    if (!isNumeric(text)) {
        return range->notNumeric;
    }
    return roundHalfEven(leadingNumber(text));
}

std::optional<OptionsRejection> checkOptionsField(OptionsField field, std::string_view text) {
    if (auto empty = emptyRejection(field, text)) {
        return empty;
    }
    return numberRejection(field, text);
}

std::optional<OptionsRejection> checkOptions(const OptionsFields& fields) {
    for (const OptionsField field : kRequiredFields) {
        if (auto empty = emptyRejection(field, fields.text(field))) {
            return empty;
        }
    }
    for (const OptionsField field : kRangeCheckOrder) {
        if (auto invalid = numberRejection(field, fields.text(field))) {
            return invalid;
        }
    }
    return checkEmailServerDiffers(fields);
}

std::optional<OptionsRejection> checkEmailServerDiffers(const OptionsFields& fields) {
    // Exact comparison, blanks and case included: one differing character is a different server.
    if (fields.separateEmail && fields.primaryAddress == fields.emailAddress &&
        fields.primaryPort == fields.emailPort && fields.primaryPassword == fields.emailPassword) {
        return OptionsRejection{OptionsProblem::SameEmailServer, OptionsField::EmailAddress,
                                "Email Zantor must be different from primary Zantor"};
    }
    return std::nullopt;
}

void applyOptions(const OptionsFields& fields, Settings& settings) {
    for (const SettingRow& row : settingRows()) {
        if (row.checkBox != nullptr) {
            row.set(settings, flagText(fields.*row.checkBox));
            continue;
        }
        if (!row.field) {
            continue;
        }
        const std::string& text = fields.text(*row.field);
        if (row.kind == SettingKind::Number) {
            row.set(settings, std::to_string(acceptedNumber(fields, *row.field)));
        } else if (row.kind == SettingKind::Path) {
            row.set(settings, trimBlanks(text));
        } else {
            row.set(settings, text);
        }
    }
}

}  // namespace mvs
