#pragma once
// The checks the Options dialog makes before it saves, and the reading of its fields into the
// running settings. Field texts are bytes as typed; nothing here knows about widgets, so the
// same rules serve the dialog and any other way of setting a value.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/settings/settings.h"

namespace mvs {

/// The edited settings, one per field of the Options dialog (its control in brackets).
enum class OptionsField : std::uint8_t {
    ComPort,          ///< COM port number (Text16)
    ComSettings,      ///< serial line settings such as "9600,n,8,2" (Text1)
    ComDevice,        ///< Linux serial device path; empty for the port number's device
    PrimaryAddress,   ///< primary server address (Text2)
    PrimaryPort,      ///< primary server TCP port (Text7)
    PrimaryPassword,  ///< primary server password (Text3)
    EmailAddress,     ///< e-mail server address (Text8)
    EmailPort,        ///< e-mail server TCP port (Text9)
    EmailPassword,    ///< e-mail server password (Text6)
    StatusTimeout,    ///< status repeat window in seconds (Text5)
};

/// The texts and check boxes of the dialog as the operator left them.
struct OptionsFields {
    std::string comPort;
    std::string comSettings;
    std::string comDevice;
    bool debugMode = false;  ///< Check4
    bool version2 = false;   ///< Check2
    std::string primaryAddress;
    std::string primaryPort;
    std::string primaryPassword;
    bool separateEmail = false;  ///< Check3
    std::string emailAddress;
    std::string emailPort;
    std::string emailPassword;
    std::string statusTimeout;

    [[nodiscard]] const std::string& text(OptionsField field) const;
    std::string& text(OptionsField field);
};

/// The fields as the dialog shows the running settings: numbers in plain decimal.
OptionsFields optionsFieldsOf(const Settings& settings);

enum class OptionsProblem : std::uint8_t {
    EmptyField,       ///< told by a beep and the focus on the field, no message
    InvalidNumber,    ///< the message, then the focus on the field with its text selected
    SameEmailServer,  ///< the message only; the focus stays where it is
};

/// Why the fields cannot be saved. For SameEmailServer `field` is the e-mail address.
struct OptionsRejection {
    OptionsProblem problem;
    OptionsField field;
    std::string message;  ///< empty for EmptyField

    bool operator==(const OptionsRejection&) const = default;
};

/// The first reason, in the dialog's order, why the fields cannot be saved: the fields that must
/// not be blank (primary password, primary address, primary port, COM settings, COM port,
/// status timeout), then the number ranges (primary port, e-mail port, COM port, timeout), then
/// an e-mail server that is the primary one over again. nullopt when they can be saved.
std::optional<OptionsRejection> checkOptions(const OptionsFields& fields);

/// The check across fields alone: with a separate e-mail server, its address, port and password
/// may not all be the primary server's over again.
std::optional<OptionsRejection> checkEmailServerDiffers(const OptionsFields& fields);

/// The checks of one field alone: blank where it must not be, a number out of its range. The
/// check across fields (the e-mail server against the primary) is not part of it.
std::optional<OptionsRejection> checkOptionsField(OptionsField field, std::string_view text);

/// The number a field holds as the dialog reads it: a numeric text rounded to the nearest whole
/// number (a half to the even neighbour); any other text counts as 0, or -1 for the timeout.
/// nullopt for a field that holds no number, or a number too large for 64 bits.
std::optional<std::int64_t> optionsFieldNumber(OptionsField field, std::string_view text);

/// Copies accepted fields into the running settings: numbers read as optionsFieldNumber, texts
/// exactly as typed (the device path without surrounding blanks). The status table is left
/// alone. Only call it with fields that checkOptions accepted.
void applyOptions(const OptionsFields& fields, Settings& settings);

}  // namespace mvs
