#include "core/settings/options_check.h"

#include <algorithm>
#include <array>

#include "core/text/text.h"

namespace mvs {
namespace {

/// A number field: what a text that is no number counts as, the range it must lie in, and what
/// the operator is told otherwise.
struct NumberRule {
    OptionsField field;
    std::int64_t notNumeric;
    std::int64_t min;
    std::int64_t max;
    std::string_view message;
};

// In the order the dialog checks them. The e-mail port is checked even while the e-mail server
// is not in use: a later switch to it must not find a broken port.
constexpr std::array<NumberRule, 4> kNumberRules = {{
    {OptionsField::PrimaryPort, 0, 1, 65535, "Invalid Port Number Entered"},
    {OptionsField::EmailPort, 0, 1, 65535, "Invalid Port Number Entered"},
    {OptionsField::ComPort, 0, 1, 255, "Invalid COM Port Number Entered"},
    {OptionsField::StatusTimeout, -1, 0, 999, "Invalid Timeout Entered"},
}};

// The fields that may not be left blank, in the order they are checked. The e-mail server's
// fields may: its port is caught by the range check, its password by the start-up test.
constexpr std::array<OptionsField, 6> kRequiredFields = {
    OptionsField::PrimaryPassword, OptionsField::PrimaryAddress, OptionsField::PrimaryPort,
    OptionsField::ComSettings,     OptionsField::ComPort,        OptionsField::StatusTimeout,
};

const NumberRule* numberRuleOf(OptionsField field) {
    for (const NumberRule& rule : kNumberRules) {
        if (rule.field == field) {
            return &rule;
        }
    }
    return nullptr;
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
    const NumberRule* rule = numberRuleOf(field);
    if (rule == nullptr) {
        return std::nullopt;
    }
    const auto value = optionsFieldNumber(field, text);
    if (value && *value >= rule->min && *value <= rule->max) {
        return std::nullopt;
    }
    return OptionsRejection{OptionsProblem::InvalidNumber, field, std::string(rule->message)};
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

OptionsFieldKey optionsFieldKey(OptionsField field) {
    switch (field) {
        case OptionsField::ComPort:
            return {"COM", "Port"};
        case OptionsField::ComSettings:
            return {"COM", "Settings"};
        case OptionsField::ComDevice:
            return {"COM", "Device"};
        case OptionsField::PrimaryAddress:
            return {"Server", "IP Address"};
        case OptionsField::PrimaryPort:
            return {"Server", "TCP Port"};
        case OptionsField::PrimaryPassword:
            return {"Server", "Password"};
        case OptionsField::EmailAddress:
            return {"Server2", "IP Address"};
        case OptionsField::EmailPort:
            return {"Server2", "TCP Port"};
        case OptionsField::EmailPassword:
            return {"Server2", "Password"};
        case OptionsField::StatusTimeout:
            return {"Status", "Timeout"};
    }
    return {};
}

const std::string& OptionsFields::text(OptionsField field) const {
    return fieldText(*this, field);
}

std::string& OptionsFields::text(OptionsField field) {
    return fieldText(*this, field);
}

OptionsFields optionsFieldsOf(const Settings& settings) {
    OptionsFields fields;
    fields.comPort = std::to_string(settings.comPort);
    fields.comSettings = settings.comSettings;
    fields.comDevice = settings.comDevice;
    fields.debugMode = settings.debugMode;
    fields.version2 = settings.version2;
    fields.primaryAddress = settings.serverIP[0];
    fields.primaryPort = std::to_string(settings.serverPort[0]);
    fields.primaryPassword = settings.serverPassword[0];
    fields.separateEmail = settings.separateEmail;
    fields.emailAddress = settings.serverIP[1];
    fields.emailPort = std::to_string(settings.serverPort[1]);
    fields.emailPassword = settings.serverPassword[1];
    fields.statusTimeout = std::to_string(settings.statusTimeout);
    return fields;
}

std::optional<std::int64_t> optionsFieldNumber(OptionsField field, std::string_view text) {
    const NumberRule* rule = numberRuleOf(field);
    if (rule == nullptr) {
        return std::nullopt;
    }
    if (!isNumeric(text)) {
        return rule->notNumeric;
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
    for (const NumberRule& rule : kNumberRules) {
        if (auto invalid = numberRejection(rule.field, fields.text(rule.field))) {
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
    settings.comPort = static_cast<std::int16_t>(acceptedNumber(fields, OptionsField::ComPort));
    settings.comSettings = fields.comSettings;
    settings.comDevice = trimBlanks(fields.comDevice);
    settings.serverPort[0] =
        static_cast<std::int32_t>(acceptedNumber(fields, OptionsField::PrimaryPort));
    settings.serverIP[0] = fields.primaryAddress;
    settings.serverPassword[0] = fields.primaryPassword;
    settings.serverPort[1] =
        static_cast<std::int32_t>(acceptedNumber(fields, OptionsField::EmailPort));
    settings.serverIP[1] = fields.emailAddress;
    settings.serverPassword[1] = fields.emailPassword;
    settings.statusTimeout =
        static_cast<std::int32_t>(acceptedNumber(fields, OptionsField::StatusTimeout));
    settings.version2 = fields.version2;
    settings.separateEmail = fields.separateEmail;
    settings.debugMode = fields.debugMode;
}

}  // namespace mvs
