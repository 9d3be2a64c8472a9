/*
 * Checks the rules for the Options dialog's fields, the transfer of accepted fields into Settings,
 * the reset to defaults and the paging of the status message table. Most dialog tests start from
 * validFields, overwrite a few texts and compare the result of checkOptions with an expected
 * rejection, or with nullopt when the fields are accepted. checkSettingValue is held to the same
 * rules for a single row, and settingNumber shows how a text becomes the number that the ranges
 * judge. Rows are named by section and key through RowName, which looks them up in the schema when
 * a SettingRow is needed. Most cases sit in tables, so a new rule usually needs only a new table
 * row.
 */
#include "core/settings/options_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <set>
#include <string>

#include "core/settings/password.h"
#include "core/settings/settings_schema.h"
#include "core/settings/settings_store.h"
#include "core/settings/status_pages.h"
#include "fakes/param_name.h"
#include "fakes/recording_log.h"

namespace mvs {

// Lets GoogleTest print a rejection in readable form. It has to stand in mvs itself and not in the
// unnamed namespace below, because argument-dependent lookup for OptionsRejection would not find
// it there. A rejection without a row prints "none".
std::ostream& operator<<(std::ostream& out, const OptionsRejection& rejection) {
    return out << "problem " << static_cast<int>(rejection.problem) << ", field "
               << (rejection.row != nullptr ? rejection.row->name() : "none") << ", \""
               << rejection.message << "\"";
}

namespace {

/// A settings row by its name, standing for the row wherever one is asked for.
struct RowName {
    const char* section;
    const char* key;

    // NOLINTNEXTLINE(google-explicit-constructor): the tests name rows as they pass them
    operator const SettingRow&() const {
        // The lookup runs at each conversion, so the constants below can be plain constexpr pairs
        // of strings. Section and key must name an existing row, since the result is a reference
        // to it; a name that finds nothing is recorded as a failure with both parts.
        const SettingRow* row = findSettingRow(section, key);
        EXPECT_NE(row, nullptr) << section << "/" << key;
        return *row;
    }
};

/// The Options dialog's fields by what they edit.
namespace F {
// Keys such as "TCP Port" occur in both Server and Server2, so the section is what tells the
// primary server's row from the e-mail server's.
constexpr RowName ComPort{"COM", "Port"};
constexpr RowName ComSettings{"COM", "Settings"};
constexpr RowName ComDevice{"COM", "Device"};
constexpr RowName DebugMode{"COM", "Debug"};
constexpr RowName Version2{"COM", "Version2"};
constexpr RowName PrimaryAddress{"Server", "IP Address"};
constexpr RowName PrimaryPort{"Server", "TCP Port"};
constexpr RowName PrimaryPassword{"Server", "Password"};
constexpr RowName SeparateEmail{"Server", "SeparateEmail"};
constexpr RowName EmailAddress{"Server2", "IP Address"};
constexpr RowName EmailPort{"Server2", "TCP Port"};
constexpr RowName EmailPassword{"Server2", "Password"};
constexpr RowName StatusTimeout{"Status", "Timeout"};
}  // namespace F

/// Fields that pass every check.
OptionsFields validFields() {
    Settings settings;
    // The primary password needs a text because a blank one is rejected before anything else. The
    // second entry belongs to the e-mail server and may stay blank.
    settings.serverPassword = {"secret", ""};
    return optionsFieldsOf(settings);
}

OptionsRejection empty(const SettingRow& row) {
    // RowName converts to a reference and not to a copy, so this is the address of the row that
    // was found and not of a temporary. A blank field carries no message; problem and row identify
    // it.
    return {OptionsProblem::EmptyField, &row, ""};
}
OptionsRejection invalid(const SettingRow& row, const char* message) {
    return {OptionsProblem::InvalidValue, &row, message};
}

// These texts are compared word for word. The port message serves several rows, so only the row in
// the rejection tells which port was wrong.
constexpr const char* kPortMessage = "Invalid Port Number Entered";
constexpr const char* kComMessage = "Invalid COM Port Number Entered";
constexpr const char* kTimeoutMessage = "Invalid Timeout Entered";

// --- Blank fields: checked first, in a fixed order, before any number. ---

struct BlankCase {
    std::string name;
    // Applied on top of validFields; the order in this list has no bearing on which field is
    // reported.
    std::vector<std::pair<RowName, std::string>> changes;
    // nullopt means that the fields are accepted.
    std::optional<OptionsRejection> expected;
};

class BlankFieldTest : public ::testing::TestWithParam<BlankCase> {};

TEST_P(BlankFieldTest, FirstBlankFieldInOrderIsReported) {
    OptionsFields fields = validFields();
    for (const auto& [field, text] : GetParam().changes) {
        // text gives access to the stored text itself, so the assignment changes what checkOptions
        // reads next.
        fields.text(field) = text;
    }
    EXPECT_EQ(checkOptions(fields), GetParam().expected);
}

// The order is password, address, port, COM settings, COM port, timeout. Most pairs blank two
// neighbours in it, so swapping two checks makes a case fail. In BlankBeatsAnEarlierBadNumber the
// port "abc" would be the first bad number, yet the blank timeout wins, so blanks need a complete
// pass before numbers are read. A blank e-mail port is not part of that pass: it fails later as an
// invalid number, with the port message.
INSTANTIATE_TEST_SUITE_P(
    Order, BlankFieldTest,
    ::testing::Values(
        BlankCase{"EverythingBlankReportsThePasswordFirst",
                  {{F::PrimaryPassword, ""},
                   {F::PrimaryAddress, ""},
                   {F::PrimaryPort, ""},
                   {F::ComSettings, ""},
                   {F::ComPort, ""},
                   {F::StatusTimeout, ""}},
                  empty(F::PrimaryPassword)},
        BlankCase{"PasswordOfBlanksOnly", {{F::PrimaryPassword, "   "}}, empty(F::PrimaryPassword)},
        BlankCase{"AddressBeforePort",
                  {{F::PrimaryAddress, " "}, {F::PrimaryPort, ""}},
                  empty(F::PrimaryAddress)},
        BlankCase{"PortBeforeComSettings",
                  {{F::PrimaryPort, ""}, {F::ComSettings, ""}},
                  empty(F::PrimaryPort)},
        BlankCase{"ComSettingsBeforeComPort",
                  {{F::ComSettings, ""}, {F::ComPort, ""}},
                  empty(F::ComSettings)},
        BlankCase{
            "ComPortBeforeTimeout", {{F::ComPort, ""}, {F::StatusTimeout, ""}}, empty(F::ComPort)},
        BlankCase{"TimeoutAlone", {{F::StatusTimeout, "  "}}, empty(F::StatusTimeout)},
        BlankCase{"BlankBeatsAnEarlierBadNumber",
                  {{F::PrimaryPort, "abc"}, {F::StatusTimeout, ""}},
                  empty(F::StatusTimeout)},
        BlankCase{"EmailAddressAndPasswordMayBeBlank",
                  {{F::EmailAddress, ""}, {F::EmailPassword, ""}},
                  std::nullopt},
        BlankCase{"BlankEmailPortIsABadNumber",
                  {{F::EmailPort, ""}},
                  invalid(F::EmailPort, kPortMessage)},
        BlankCase{"DeviceMayBeBlank", {{F::ComDevice, ""}}, std::nullopt}),
    test::ParamName{});

// --- Number fields: each range at its edges, as a whole and field by field. ---

struct RuleCase {
    std::string name;
    RowName field;
    std::string text;
    const char* message;  ///< nullptr when accepted
};

class NumberFieldTest : public ::testing::TestWithParam<RuleCase> {};

// Turns a table row into the expected result: no message means accepted, any other text an
// InvalidValue on the row's field. The explicit std::optional gives both arms of the conditional a
// common type.
std::optional<OptionsRejection> expectedOf(const RuleCase& c) {
    return c.message == nullptr ? std::nullopt : std::optional(invalid(c.field, c.message));
}

TEST_P(NumberFieldTest, RangeDecidesWithTheFieldsMessage) {
    const RuleCase& row = GetParam();
    const std::optional<OptionsRejection> expected = expectedOf(row);
    OptionsFields fields = validFields();
    // The other fields stay valid, so a rejection can only come from this one.
    fields.text(row.field) = row.text;
    EXPECT_EQ(checkOptions(fields), expected);
    // The single-row check must reach the same verdict as the whole dialog, down to the message.
    EXPECT_EQ(checkSettingValue(row.field, row.text), expected);
}

// The accepted ranges are 1 to 65535 for both server ports, 1 to 255 for the COM port and 0 to 999
// for the timeout. Rounding comes before the range check and takes halves to the even neighbour:
// "0.5" becomes 0 and fails as a port, "1.5" becomes 2 and passes, "999.5" becomes 1000 and fails,
// "-0.5" becomes 0 and passes as a timeout. Text after the digits spoils the number, while blanks
// around it do not. The value of twenty nines must be rejected and not wrap around into the range.
INSTANTIATE_TEST_SUITE_P(
    Ranges, NumberFieldTest,
    ::testing::Values(
        RuleCase{"PortZero", F::PrimaryPort, "0", kPortMessage},
        RuleCase{"PortOne", F::PrimaryPort, "1", nullptr},
        RuleCase{"PortTop", F::PrimaryPort, "65535", nullptr},
        RuleCase{"PortAboveTop", F::PrimaryPort, "65536", kPortMessage},
        RuleCase{"PortNegative", F::PrimaryPort, "-1", kPortMessage},
        RuleCase{"PortText", F::PrimaryPort, "abc", kPortMessage},
        RuleCase{"PortWithTrailingText", F::PrimaryPort, "12abc", kPortMessage},
        RuleCase{"PortWithBlanksAround", F::PrimaryPort, " 80 ", nullptr},
        RuleCase{"PortHalfRoundsToEvenZero", F::PrimaryPort, "0.5", kPortMessage},
        RuleCase{"PortHalfRoundsUpToTwo", F::PrimaryPort, "1.5", nullptr},
        RuleCase{"PortBeyond64Bits", F::PrimaryPort, "99999999999999999999", kPortMessage},
        RuleCase{"EmailPortAboveTop", F::EmailPort, "65536", kPortMessage},
        RuleCase{"EmailPortZero", F::EmailPort, "0", kPortMessage},
        RuleCase{"EmailPortOne", F::EmailPort, "1", nullptr},
        RuleCase{"ComZero", F::ComPort, "0", kComMessage},
        RuleCase{"ComOne", F::ComPort, "1", nullptr},
        RuleCase{"ComTop", F::ComPort, "255", nullptr},
        RuleCase{"ComAboveTop", F::ComPort, "256", kComMessage},
        RuleCase{"ComText", F::ComPort, "x", kComMessage},
        RuleCase{"TimeoutMinusOne", F::StatusTimeout, "-1", kTimeoutMessage},
        RuleCase{"TimeoutZero", F::StatusTimeout, "0", nullptr},
        RuleCase{"TimeoutTop", F::StatusTimeout, "999", nullptr},
        RuleCase{"TimeoutAboveTop", F::StatusTimeout, "1000", kTimeoutMessage},
        RuleCase{"TimeoutRoundsOverTheTop", F::StatusTimeout, "999.5", kTimeoutMessage},
        RuleCase{"TimeoutNegativeHalfIsZero", F::StatusTimeout, "-0.5", nullptr},
        RuleCase{"TimeoutText", F::StatusTimeout, "x", kTimeoutMessage},
        RuleCase{"TimeoutTwoAndAHalf", F::StatusTimeout, "2.5", nullptr}),
    test::ParamName{});

TEST(OptionsCheckTest, NumbersAreCheckedInTheDialogsOrder) {
    // Four fields start out wrong and are put right one by one; each correction lets the next in
    // order come forward: primary port, e-mail port, COM port, timeout. They are set here in the
    // reverse order, so the order of assignment cannot explain the result.
    OptionsFields fields = validFields();
    fields.text(F::StatusTimeout) = "1000";
    fields.text(F::ComPort) = "256";
    fields.text(F::EmailPort) = "0";
    fields.text(F::PrimaryPort) = "65536";
    EXPECT_EQ(checkOptions(fields), invalid(F::PrimaryPort, kPortMessage));
    fields.text(F::PrimaryPort) = "1";
    EXPECT_EQ(checkOptions(fields), invalid(F::EmailPort, kPortMessage));
    fields.text(F::EmailPort) = "1";
    EXPECT_EQ(checkOptions(fields), invalid(F::ComPort, kComMessage));
    fields.text(F::ComPort) = "1";
    EXPECT_EQ(checkOptions(fields), invalid(F::StatusTimeout, kTimeoutMessage));
}

TEST(OptionsCheckTest, FieldsWithoutRulesPassAlone) {
    EXPECT_EQ(checkSettingValue(F::EmailAddress, ""), std::nullopt);
    EXPECT_EQ(checkSettingValue(F::ComDevice, "anything"), std::nullopt);
    // The single-row check also tells a blank required field from an invalid value: this is
    // EmptyField and has no message.
    EXPECT_EQ(checkSettingValue(F::ComSettings, ""), empty(F::ComSettings));
}

// --- Rows the dialog does not show are checked by the same rules (as --set does). ---

class RowRuleTest : public ::testing::TestWithParam<RuleCase> {};

TEST_P(RowRuleTest, DecidesByTheRowAlone) {
    EXPECT_EQ(checkSettingValue(GetParam().field, GetParam().text), expectedOf(GetParam()));
}

// Unlike the server ports, the monitor port accepts 0. Blank text is still refused, and as an
// invalid value, not as an empty field.
constexpr RowName kMonitorPort{"Monitor", "Port"};
constexpr RowName kMonitorAddress{"Monitor", "Address"};
constexpr const char* kLongText = "Text longer than the 127 characters a setting holds";

// The length limit is inclusive: 127 characters pass and 128 fail. The device is trimmed before it
// is measured, so 2 + 127 + 2 = 131 typed characters count as 127 and pass. The monitor address
// may be empty or a literal IPv4 or IPv6 address, but not a host name.
INSTANTIATE_TEST_SUITE_P(
    Rules, RowRuleTest,
    ::testing::Values(RuleCase{"MonitorPortOff", kMonitorPort, "0", nullptr},
                      RuleCase{"MonitorPortTop", kMonitorPort, "65535", nullptr},
                      RuleCase{"MonitorPortAboveTop", kMonitorPort, "65536", kPortMessage},
                      RuleCase{"MonitorPortNegative", kMonitorPort, "-1", kPortMessage},
                      RuleCase{"MonitorPortText", kMonitorPort, "http", kPortMessage},
                      RuleCase{"MonitorPortBlank", kMonitorPort, "", kPortMessage},
                      RuleCase{"MonitorAddressEmpty", kMonitorAddress, "", nullptr},
                      RuleCase{"MonitorAddressIpv6", kMonitorAddress, "::1", nullptr},
                      RuleCase{"MonitorAddressName", kMonitorAddress, "gw.example.net",
                               "must be an IP address, such as 127.0.0.1 or ::1"},
                      RuleCase{"AddressAsLongAsTheFileHolds", F::PrimaryAddress,
                               std::string(127, 'a'), nullptr},
                      RuleCase{"AddressLongerThanTheFileHolds", F::PrimaryAddress,
                               std::string(128, 'a'), kLongText},
                      RuleCase{"DeviceMeasuredWithoutItsBlanks", F::ComDevice,
                               "  " + std::string(127, 'd') + "  ", nullptr}),
    test::ParamName{});

struct FieldNumberCase {
    std::string name;
    RowName field;
    std::string text;
    // nullopt marks a row that holds text and so has no number at all, even if the text looks like
    // one.
    std::optional<std::int64_t> value;
};

class FieldNumberTest : public ::testing::TestWithParam<FieldNumberCase> {};

// settingNumber only reads and does not apply the range, so unreadable text still yields a value
// here.
TEST_P(FieldNumberTest, ReadsAsTheDialogDoes) {
    EXPECT_EQ(settingNumber(GetParam().field, GetParam().text), GetParam().value);
}

// Unreadable text becomes a number just below the field's range: 0 for the server and COM ports,
// which start at 1, and -1 for the timeout, where 0 is a valid entry. With 0 as its fallback, a
// timeout of "x" would pass the range check. "2.5" gives 2 and "3.5" gives 4, both the even
// neighbour.
INSTANTIATE_TEST_SUITE_P(
    Values, FieldNumberTest,
    ::testing::Values(FieldNumberCase{"HalfToEvenDown", F::StatusTimeout, "2.5", 2},
                      FieldNumberCase{"HalfToEvenUp", F::StatusTimeout, "3.5", 4},
                      FieldNumberCase{"BlanksAround", F::ComPort, "  12 ", 12},
                      FieldNumberCase{"SignedNumber", F::PrimaryPort, "+7", 7},
                      FieldNumberCase{"TextCountsAsZero", F::PrimaryPort, "abc", 0},
                      FieldNumberCase{"TrailingTextIsNoNumber", F::ComPort, "12abc", 0},
                      FieldNumberCase{"TimeoutTextCountsAsMinusOne", F::StatusTimeout, "x", -1},
                      FieldNumberCase{"BlankTimeoutCountsAsMinusOne", F::StatusTimeout, "", -1},
                      FieldNumberCase{"TextFieldHoldsNoNumber", F::PrimaryAddress, "5",
                                      std::nullopt}),
    test::ParamName{});

// --- The e-mail server must differ from the primary one when it is in use. ---

struct EmailCase {
    std::string name;
    // When false, the e-mail server is not in use and may match the primary one completely.
    bool separateEmail;
    std::string address;
    std::string port;
    std::string password;
    bool rejected;
};

class SameEmailServerTest : public ::testing::TestWithParam<EmailCase> {};

TEST_P(SameEmailServerTest, OneDifferingCharacterLetsItThrough) {
    OptionsFields fields = validFields();
    // The primary side is fixed here, so the table rows only vary the e-mail side.
    fields.text(F::PrimaryAddress) = "10.0.0.1";
    fields.text(F::PrimaryPort) = "3607";
    fields.text(F::PrimaryPassword) = "pw";
    fields.setChecked(F::SeparateEmail, GetParam().separateEmail);
    fields.text(F::EmailAddress) = GetParam().address;
    fields.text(F::EmailPort) = GetParam().port;
    fields.text(F::EmailPassword) = GetParam().password;
    const auto result = checkOptions(fields);
    if (GetParam().rejected) {
        // Converts to the schema row first; taking the address of F::EmailAddress directly would
        // give a pointer to a RowName.
        const SettingRow& emailAddress = F::EmailAddress;
        EXPECT_EQ(result, (OptionsRejection{OptionsProblem::SameEmailServer, &emailAddress,
                                            "Email Zantor must be different from primary Zantor"}));
    } else {
        EXPECT_EQ(result, std::nullopt);
    }
}

// A rejection needs the separate e-mail server switched on and address, port and password all
// equal. They are compared as typed: " 3607" is the same port number as "3607" but counts as
// different, and so do a password in other case and one with a trailing blank.
INSTANTIATE_TEST_SUITE_P(
    Pairs, SameEmailServerTest,
    ::testing::Values(EmailCase{"AllThreeEqual", true, "10.0.0.1", "3607", "pw", true},
                      EmailCase{"NotInUse", false, "10.0.0.1", "3607", "pw", false},
                      EmailCase{"AddressDiffers", true, "10.0.0.2", "3607", "pw", false},
                      EmailCase{"PortDiffers", true, "10.0.0.1", "3608", "pw", false},
                      EmailCase{"PortSameNumberOtherText", true, "10.0.0.1", " 3607", "pw", false},
                      EmailCase{"PasswordDiffersInCase", true, "10.0.0.1", "3607", "PW", false},
                      EmailCase{"PasswordTrailingBlank", true, "10.0.0.1", "3607", "pw ", false}),
    test::ParamName{});

// --- Accepted fields reach the running settings. ---

TEST(ApplyOptionsTest, NumbersAreReadAndTextsKeptAsTyped) {
    Settings settings = Settings::defaults();
    // No dialog field edits this text, so it must come through applyOptions unchanged.
    settings.statusText[5] = "Kept";
    OptionsFields fields = validFields();
    fields.text(F::ComPort) = "3";
    fields.text(F::ComSettings) = "19200,e,7,1";
    fields.text(F::ComDevice) = "  /dev/ttyUSB0 ";
    fields.setChecked(F::DebugMode, true);
    fields.setChecked(F::Version2, false);
    fields.text(F::PrimaryAddress) = " host ";
    fields.text(F::PrimaryPort) = "4000.5";
    fields.text(F::PrimaryPassword) = "pw ";
    fields.setChecked(F::SeparateEmail, true);
    fields.text(F::EmailAddress) = "mail";
    fields.text(F::EmailPort) = "4001";
    fields.text(F::EmailPassword) = "m";
    fields.text(F::StatusTimeout) = "2.5";
    // Fields are applied only once they have been accepted. The test stops here if they are not,
    // because the values below would then mean nothing.
    ASSERT_EQ(checkOptions(fields), std::nullopt);

    applyOptions(fields, settings);

    EXPECT_EQ(settings.comPort, 3);
    EXPECT_EQ(settings.comSettings, "19200,e,7,1");
    // The device is the one text here that loses its outer blanks; address and password keep
    // theirs.
    EXPECT_EQ(settings.comDevice, "/dev/ttyUSB0");
    EXPECT_TRUE(settings.debugMode);
    EXPECT_FALSE(settings.version2);
    // Index 0 is the primary server, from section Server, and index 1 the e-mail server, from
    // section Server2.
    EXPECT_EQ(settings.serverIP[0], " host ");
    // "4000.5" lies halfway between two numbers and goes to the even 4000, just as the timeout
    // "2.5" becomes 2.
    EXPECT_EQ(settings.serverPort[0], 4000);
    EXPECT_EQ(settings.serverPassword[0], "pw ");
    EXPECT_TRUE(settings.separateEmail);
    EXPECT_EQ(settings.serverIP[1], "mail");
    EXPECT_EQ(settings.serverPort[1], 4001);
    EXPECT_EQ(settings.serverPassword[1], "m");
    EXPECT_EQ(settings.statusTimeout, 2);
    EXPECT_EQ(settings.statusText[5], "Kept");
}

TEST(ApplyOptionsTest, FieldsOfTheSettingsGiveTheSettingsBack) {
    // Round trip from settings to field texts and back. The values differ from one another where
    // two fields could be mixed up, such as the two passwords, and the ports 1 and 65535, COM port
    // 255 and timeout 0 are edges of their ranges.
    Settings settings = Settings::defaults();
    settings.comPort = 255;
    settings.comDevice = "/dev/serial/by-id/usb-x";
    settings.serverPassword = {"a", "b"};
    settings.serverPort = {1, 65535};
    settings.statusTimeout = 0;
    settings.separateEmail = true;
    settings.debugMode = true;
    // Starts from the same defaults as the source, so settings that the dialog does not carry
    // agree already, and the changed ones can only arrive through the fields.
    Settings copy = Settings::defaults();
    applyOptions(optionsFieldsOf(settings), copy);
    EXPECT_EQ(copy, settings);
}

// --- Pages of the status message table. ---

struct PageCase {
    std::string name;
    // Pages and rows count from 0, while status numbers start at 1.
    int page;
    int row;
    int number;
};

class StatusPageTest : public ::testing::TestWithParam<PageCase> {};

TEST_P(StatusPageTest, RowShowsItsNumber) {
    EXPECT_EQ(statusNumberOnPage(GetParam().page, GetParam().row), GetParam().number);
}

// Up to 207 the number is page * 10 + row + 1, so page 19, row 9 shows 200. The numbers 208 to 223
// are not in the table: page 20, row 7 would give 208 but shows 224, and the last row moves by the
// same 16, from 210 to 226.
INSTANTIATE_TEST_SUITE_P(Rows, StatusPageTest,
                         ::testing::Values(PageCase{"FirstRow", 0, 0, 1},
                                           PageCase{"FirstPageLastRow", 0, 9, 10},
                                           PageCase{"Page19LastRow", 19, 9, 200},
                                           PageCase{"LastPageFirstRow", 20, 0, 201},
                                           PageCase{"LastOrdinaryNumber", 20, 6, 207},
                                           PageCase{"JumpsOverTheGap", 20, 7, 224},
                                           PageCase{"LastRow", 20, 9, 226}),
                         test::ParamName{});

// Counts instead of listing: if no number is outside the table, none comes twice and the total
// equals kEditableStatusCount, then none is left out. A change to the page size, the last page or
// the gap that does not fit the others fails here.
TEST(StatusPageTest, PagesHoldEveryTableNumberOnce) {
    std::set<int> seen;
    for (int page = 0; page <= kStatusLastPage; ++page) {
        for (int row = 0; row < kStatusRowsPerPage; ++row) {
            const int n = statusNumberOnPage(page, row);
            EXPECT_TRUE(isStatusTableNumber(n)) << n;
            // insert reports false in second when the number was already shown on an earlier row.
            EXPECT_TRUE(seen.insert(n).second) << n;
        }
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kEditableStatusCount));
}

}  // namespace
}  // namespace mvs

namespace mvs {
namespace {

TEST(OptionsDefaultsTest, ResetsOnlyTheRowsDefaultsResets) {
    Settings settings = Settings::defaults();
    // Values other than the defaults, so a field that was reset can be told from one that was left
    // alone.
    settings.serverPort = {4000, 4001};
    settings.comSettings = "19200,e,7,1";
    settings.statusTimeout = 5;
    settings.serverIP[0] = "10.0.0.9";
    OptionsFields fields = optionsFieldsOf(settings);
    // Works on the field texts only; the Settings object is not passed in.
    applyOptionsDefaults(fields);
    // The primary port goes back to its default, while the e-mail port below keeps 4001, so the
    // reset is decided for the single row and not for ports in general.
    EXPECT_EQ(fields.text("Server", "TCP Port"), "3607");
    EXPECT_EQ(fields.text("COM", "Settings"), "9600,n,8,2");
    EXPECT_EQ(fields.text("Status", "Timeout"), "60");
    EXPECT_EQ(fields.text("Server", "IP Address"), "10.0.0.9") << "not reset by Defaults";
    EXPECT_EQ(fields.text("Server2", "TCP Port"), "4001") << "not reset by Defaults";
}

}  // namespace
}  // namespace mvs
