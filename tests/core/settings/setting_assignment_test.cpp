/*
 * Feeds tables of typed settings through the three steps between the console and the settings
 * file. parseSettingAssignment splits a text into section, key and value, checkSettingAssignments
 * judges a list of them against the current Settings, and settingsTextOf turns UTF-8 into the
 * bytes the file holds. The check answers with a SettingsChange that carries either the entries to
 * write or a refusal text, so the tests look at entries before they use them. Each table has its
 * own case struct whose print operator shows only the case name. The last group of tests gives
 * several assignments at once, where their order and the settings already in force decide the
 * outcome.
 */
#include "core/settings/setting_assignment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "fakes/param_name.h"

namespace mvs {

// Lets gtest show a failed comparison as COM/Port=2 and not as raw bytes. It stands in mvs itself
// because argument-dependent lookup for a type of mvs does not look into the unnamed namespace
// below.
std::ostream& operator<<(std::ostream& out, const SettingAssignment& a) {
    return out << a.section << "/" << a.key << "=" << a.value;
}

namespace {

using ::testing::HasSubstr;

// --- SECTION/KEY=VALUE ---

struct ParseCase {
    const char* name;
    std::string text;
    // No value means the text must be refused as a whole, without a partly filled assignment.
    std::optional<SettingAssignment> expected;
};

// gtest prints the parameter of a failing case through this operator. Without it the struct would
// be dumped as bytes, pointers included, which differ from run to run.
std::ostream& operator<<(std::ostream& out, const ParseCase& c) {
    return out << c.name;
}

class ParseAssignmentTest : public ::testing::TestWithParam<ParseCase> {};

// Compares two optionals, so one comparison covers both outcomes: an empty result equals only an
// empty expectation, and a filled one must match in section, key and value.
TEST_P(ParseAssignmentTest, SplitsAtTheFirstSlashAndTheFirstEqualsAfterIt) {
    EXPECT_EQ(parseSettingAssignment(GetParam().text), GetParam().expected);
}

// The order of the two searches matters. In COM/Device=/dev/serial/by-id/usb-x=y the first slash
// ends the section and the next equals sign ends the key, so the later slashes and the second
// equals sign belong to the value. COM=1/2 has no equals sign after its slash and is refused.
// Blanks go from around the names only: the value " 3607 " keeps its own, as trimming it is left
// to the check of the field. A name that is empty or only blanks is refused, while an empty value
// is allowed.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseAssignmentTest,
    ::testing::Values(
        ParseCase{"Plain", "COM/Port=2", SettingAssignment{"COM", "Port", "2"}},
        ParseCase{"BlanksAroundNamesGoValueStays", " Server / TCP Port = 3607 ",
                  SettingAssignment{"Server", "TCP Port", " 3607 "}},
        ParseCase{"ValueHoldsSlashesAndEquals", "COM/Device=/dev/serial/by-id/usb-x=y",
                  SettingAssignment{"COM", "Device", "/dev/serial/by-id/usb-x=y"}},
        ParseCase{"EmptyValue", "COM/Device=", SettingAssignment{"COM", "Device", ""}},
        ParseCase{"NoSlash", "Port=2", std::nullopt},
        ParseCase{"NoEquals", "COM/Port", std::nullopt},
        ParseCase{"EqualsOnlyBeforeTheSlash", "COM=1/2", std::nullopt},
        ParseCase{"BlankSection", " /Port=2", std::nullopt},
        ParseCase{"BlankKey", "COM/=2", std::nullopt}),
    test::ParamName());

// --- One value against the checks of its field ---

struct AcceptedCase {
    const char* name;
    SettingAssignment given;
    SettingEntry stored;  ///< names as the file spells them, the value as it holds it
};

std::ostream& operator<<(std::ostream& out, const AcceptedCase& c) {
    return out << c.name;
}

class AcceptedValueTest : public ::testing::TestWithParam<AcceptedCase> {};

// Sends a single assignment through the list check with the defaults as current settings, so that
// no other setting of the case plays a part. The two ASSERT lines stop the test before front() is
// called on a missing or empty list, and the first one prints the refusal to tell why a value was
// turned down.
TEST_P(AcceptedValueTest, IsStoredAsTheFileHoldsIt) {
    const SettingsChange change = checkSettingAssignments({GetParam().given}, Settings::defaults());
    ASSERT_TRUE(change.entries.has_value()) << change.refusal;
    ASSERT_EQ(change.entries->size(), 1U);
    // The names are compared with their exact spelling, since an entry must carry the spelling of
    // the file even when the assignment was typed as com/PORT.
    const SettingEntry& entry = change.entries->front();
    EXPECT_EQ(entry.section, GetParam().stored.section);
    EXPECT_EQ(entry.key, GetParam().stored.key);
    EXPECT_EQ(entry.value, GetParam().stored.value);
}

// Pairs each typed value with the text that reaches the file. Numbers are rounded half to even, so
// " 2.5 " is stored as 2, and flags become True or False however they were typed. The lowest and
// highest values of a range stand here, and their neighbours outside it are in the refused table.
// Status texts are converted to the code page: the two bytes C3 84 become C4 and the three bytes
// E2 82 AC become 80. The COM device keeps its UTF-8 bytes, C3 A9 included, because it names a
// path that must match byte for byte.
INSTANTIATE_TEST_SUITE_P(
    Table, AcceptedValueTest,
    ::testing::Values(
        AcceptedCase{"ComPort", {"COM", "Port", "2"}, {"COM", "Port", "2"}},
        AcceptedCase{"NamesInAnyCase", {"com", "PORT", "255"}, {"COM", "Port", "255"}},
        AcceptedCase{"NumberRoundedHalfToEven", {"COM", "Port", " 2.5 "}, {"COM", "Port", "2"}},
        AcceptedCase{"LowestPort", {"Server", "TCP Port", "1"}, {"Server", "TCP Port", "1"}},
        AcceptedCase{
            "HighestEmailPort", {"Server2", "tcp port", "65535"}, {"Server2", "TCP Port", "65535"}},
        AcceptedCase{"TimeoutZero", {"Status", "Timeout", "0"}, {"Status", "Timeout", "0"}},
        AcceptedCase{"TimeoutHighest", {"Status", "Timeout", "999"}, {"Status", "Timeout", "999"}},
        AcceptedCase{"FlagInAnyCase", {"COM", "Debug", "true"}, {"COM", "Debug", "True"}},
        AcceptedCase{"FlagFalse", {"COM", "Version2", " FALSE"}, {"COM", "Version2", "False"}},
        AcceptedCase{"SeparateEmail",
                     {"Server", "SeparateEmail", "False"},
                     {"Server", "SeparateEmail", "False"}},
        AcceptedCase{"LineSettingsAsTyped",
                     {"COM", "Settings", "4800,e,7,1"},
                     {"COM", "Settings", "4800,e,7,1"}},
        AcceptedCase{"DeviceTrimmedBytesKept",
                     {"COM", "Device", "  /dev/serial/by-id/usb-Caf\xC3\xA9-if00  "},
                     {"COM", "Device", "/dev/serial/by-id/usb-Caf\xC3\xA9-if00"}},
        AcceptedCase{"DeviceCleared", {"COM", "Device", ""}, {"COM", "Device", ""}},
        AcceptedCase{"PrimaryAddress",
                     {"Server", "IP Address", "gw.example.net"},
                     {"Server", "IP Address", "gw.example.net"}},
        AcceptedCase{
            "EmailAddressMayBeBlank", {"Server2", "IP Address", ""}, {"Server2", "IP Address", ""}},
        AcceptedCase{"StatusTextTrimmed",
                     {"Messages", "status7", "  Out of service "},
                     {"Messages", "Status7", "Out of service"}},
        AcceptedCase{"StatusTextInTheFilesCodePage",
                     {"Messages", "Status224", "Notruf \xC3\x84rger \xE2\x82\xAC"},
                     {"Messages", "Status224", "Notruf \xC4rger \x80"}},
        AcceptedCase{"StatusTextOfThirtyTwo",
                     {"Messages", "Status1", std::string(32, 'x')},
                     {"Messages", "Status1", std::string(32, 'x')}},
        AcceptedCase{
            "EmergencyFlag", {"MESSAGES", "emgc207", "true"}, {"Messages", "Emgc207", "True"}},
        AcceptedCase{"MonitorPort", {"monitor", "port", " 9935 "}, {"Monitor", "Port", "9935"}},
        AcceptedCase{"MonitorOff", {"Monitor", "Port", "0"}, {"Monitor", "Port", "0"}},
        AcceptedCase{"MonitorAddress",
                     {"Monitor", "Address", "192.0.2.7"},
                     {"Monitor", "Address", "192.0.2.7"}},
        AcceptedCase{
            "MonitorAddressIpv6", {"Monitor", "Address", "::1"}, {"Monitor", "Address", "::1"}},
        AcceptedCase{
            "MonitorAddressDefault", {"Monitor", "Address", ""}, {"Monitor", "Address", ""}},
        AcceptedCase{"TraceFileTrimmed",
                     {"trace", "file", " /var/log/mvsource/site.pcapng "},
                     {"Trace", "File", "/var/log/mvsource/site.pcapng"}},
        AcceptedCase{"TraceOff", {"Trace", "File", ""}, {"Trace", "File", ""}},
        AcceptedCase{"TraceSizeLowest", {"Trace", "MaxMB", "1"}, {"Trace", "MaxMB", "1"}},
        AcceptedCase{"TraceFilesHighest", {"Trace", "Files", "100"}, {"Trace", "Files", "100"}},
        AcceptedCase{"LogFileTrimmed",
                     {"log", "file", " C:\\ProgramData\\mvsource\\logs\\site.log "},
                     {"Log", "File", "C:\\ProgramData\\mvsource\\logs\\site.log"}},
        AcceptedCase{"LogSizeHighest", {"Log", "MaxMB", "100000"}, {"Log", "MaxMB", "100000"}}),
    test::ParamName());

struct RefusedCase {
    const char* name;
    SettingAssignment given;
    // Only a part of the refusal is given, so a case can pin the wording that matters to it and
    // leave the rest open.
    const char* reason;
};

std::ostream& operator<<(std::ostream& out, const RefusedCase& c) {
    return out << c.name;
}

class RefusedValueTest : public ::testing::TestWithParam<RefusedCase> {};

// Checks both halves of a refusal: no entries may be handed out, and the text must name the right
// rule. Looking only at the missing entries would let a value pass that was refused for another
// reason.
TEST_P(RefusedValueTest, IsRefusedWithItsReason) {
    const SettingsChange change = checkSettingAssignments({GetParam().given}, Settings::defaults());
    EXPECT_FALSE(change.entries.has_value());
    EXPECT_THAT(change.refusal, HasSubstr(GetParam().reason));
}

// These are strings at namespace scope because the cases below keep the plain pointers from
// c_str(). The pointers stay valid only as long as the strings live, which here is until the
// program ends.
const std::string kComRangeMessage = "Invalid COM Port Number Entered (1 to 255)";
const std::string kPortRangeMessage = "Invalid Port Number Entered (1 to 65535)";
const std::string kTimeoutRangeMessage = "Invalid Timeout Entered (0 to 999)";
// The range starts at 0, unlike that of the server ports, since 0 is an accepted value for the
// monitor port.
const std::string kMonitorPortMessage = "Invalid Port Number Entered (0 to 65535)";

// The values sit just outside the limits where there is a limit: 0 and 256 for a COM port of 1 to
// 255, 128 characters against 127, 33 against 32. A blank COM port is reported as blank and not as
// out of range, while a blank e-mail port gets the range message. Passwords are refused even when
// empty, with the option that sets them. Status numbers must be spelled plainly, so Status07 and
// Emgc+7 are unknown, and the table has gaps: 207 and 224 are accepted elsewhere in these tests,
// 208 is not.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusedValueTest,
    ::testing::Values(
        RefusedCase{"ComPortZero", {"COM", "Port", "0"}, "COM/Port=0: Invalid COM Port"},
        RefusedCase{"ComPortTooHigh", {"COM", "Port", "256"}, kComRangeMessage.c_str()},
        RefusedCase{"ComPortNotANumber", {"COM", "Port", "COM2"}, kComRangeMessage.c_str()},
        RefusedCase{"ComPortBlank", {"COM", "Port", " "}, "COM/Port= : may not be blank"},
        RefusedCase{"PortZero", {"Server", "TCP Port", "0"}, kPortRangeMessage.c_str()},
        RefusedCase{
            "EmailPortTooHigh", {"Server2", "TCP Port", "65536"}, kPortRangeMessage.c_str()},
        RefusedCase{"EmailPortBlank", {"Server2", "TCP Port", ""}, kPortRangeMessage.c_str()},
        RefusedCase{"TimeoutTooHigh", {"Status", "Timeout", "1000"}, kTimeoutRangeMessage.c_str()},
        RefusedCase{"TimeoutNegative", {"Status", "Timeout", "-1"}, kTimeoutRangeMessage.c_str()},
        RefusedCase{"TimeoutText", {"Status", "Timeout", "soon"}, kTimeoutRangeMessage.c_str()},
        RefusedCase{"FlagOtherWord", {"COM", "Debug", "yes"}, "must be True or False"},
        RefusedCase{"LineSettingsBlank", {"COM", "Settings", ""}, "may not be blank"},
        RefusedCase{"PrimaryAddressBlank", {"Server", "IP Address", "  "}, "may not be blank"},
        RefusedCase{"AddressTooLong",
                    {"Server", "IP Address", std::string(128, 'a')},
                    "longer than the 127 characters"},
        RefusedCase{"LineBreak", {"Server", "IP Address", "a\nb"}, "line break"},
        RefusedCase{"DeviceLineBreak", {"COM", "Device", "/dev/ttyS0\r"}, "line break"},
        RefusedCase{"NotInTheCodePage", {"Messages", "Status5", "\xE4\xB8\xAD"}, "cannot store"},
        RefusedCase{"NotUtf8", {"Server", "IP Address", "\xFF"}, "cannot store"},
        RefusedCase{"StatusTextTooLong",
                    {"Messages", "Status5", std::string(33, 'x')},
                    "at most 32 characters"},
        RefusedCase{"PrimaryPassword",
                    {"Server", "Password", "secret"},
                    "--set-password primary, which reads it without showing it"},
        RefusedCase{"EmailPassword", {"server2", "password", ""}, "--set-password email"},
        RefusedCase{"WindowPlacement", {"Window", "Width", "9000"}, "kept by the window itself"},
        RefusedCase{"UnknownSection", {"Modem", "Port", "1"}, "unknown setting Modem/Port"},
        RefusedCase{"UnknownKey", {"COM", "Baud", "9600"}, "unknown setting COM/Baud"},
        RefusedCase{"StatusZeroHasNoText", {"Messages", "Status0", "x"}, "unknown setting"},
        RefusedCase{"StatusOutsideTheTable", {"Messages", "Status208", "x"}, "unknown setting"},
        RefusedCase{"StatusLeadingZero", {"Messages", "Status07", "x"}, "unknown setting"},
        RefusedCase{"StatusSigned", {"Messages", "Emgc+7", "True"}, "unknown setting"},
        RefusedCase{"StatusHuge", {"Messages", "Status99999999999", "x"}, "unknown setting"},
        RefusedCase{"MessagesOtherKey", {"Messages", "Text1", "x"}, "unknown setting"},
        RefusedCase{
            "MonitorPortTooHigh", {"Monitor", "Port", "65536"}, kMonitorPortMessage.c_str()},
        RefusedCase{"MonitorPortText", {"Monitor", "Port", "http"}, kMonitorPortMessage.c_str()},
        RefusedCase{"MonitorPortNegative", {"Monitor", "Port", "-1"}, kMonitorPortMessage.c_str()},
        RefusedCase{"MonitorAddressName",
                    {"Monitor", "Address", "gw.example.net"},
                    "must be an IP address"},
        RefusedCase{"MonitorOtherKey", {"Monitor", "Path", "/x"}, "unknown setting Monitor/Path"},
        RefusedCase{"TraceSizeZero", {"Trace", "MaxMB", "0"}, "Invalid Trace Size Entered (1 to"},
        RefusedCase{"TraceSizeText", {"Trace", "MaxMB", "big"}, "Invalid Trace Size Entered"},
        RefusedCase{"LogFilesZero", {"Log", "Files", "0"}, "Invalid Number of Log Files Entered"},
        RefusedCase{"TraceFilesTooMany",
                    {"Trace", "Files", "101"},
                    "Invalid Number of Trace Files Entered (1 to 100)"},
        RefusedCase{"TraceFileLineBreak", {"Trace", "File", "a\nb"}, "line break"}),
    test::ParamName());

// --- Several values ---

TEST(SettingAssignments, AreCheckedAllBeforeAnyIsTakenAndKeepTheirOrder) {
    // COM/Port appears twice on purpose. Both entries must come back, in the order given, so
    // nothing is merged or sorted on the way.
    const std::vector<SettingAssignment> good = {
        {"COM", "Port", "4"}, {"Server", "TCP Port", "4000"}, {"COM", "Port", "5"}};
    const SettingsChange accepted = checkSettingAssignments(good, Settings::defaults());
    ASSERT_TRUE(accepted.entries.has_value()) << accepted.refusal;
    ASSERT_EQ(accepted.entries->size(), 3U);
    EXPECT_EQ((*accepted.entries)[0].value, "4");
    EXPECT_EQ((*accepted.entries)[2].value, "5") << "the later one is written last and wins";

    // The bad value is put last, after three that are known to pass. A check that handed out
    // entries as it went would already have taken those three when it reached the timeout of 1000.
    std::vector<SettingAssignment> oneBad = good;
    oneBad.push_back({"Status", "Timeout", "1000"});
    const SettingsChange refused = checkSettingAssignments(oneBad, Settings::defaults());
    EXPECT_FALSE(refused.entries.has_value());
    // The refusal names the assignment at fault, so a user who typed several can tell which one to
    // change.
    EXPECT_THAT(refused.refusal, HasSubstr("Status/Timeout=1000"));
}

/// Settings whose e-mail server is the primary one over again, not yet in use.
Settings sameEmailServer() {
    Settings s = Settings::defaults();
    // Index 0 is the primary server and index 1 the e-mail server, the one whose section is
    // Server2. Address, port and password are all equal, so a change to one of them is enough to
    // make the two differ.
    s.serverIP = {"10.0.0.5", "10.0.0.5"};
    s.serverPort = {3607, 3607};
    s.serverPassword = {"pw", "pw"};
    // While the e-mail server is not in use, the equal pair is allowed. The tests that need the
    // conflict turn this on.
    s.separateEmail = false;
    return s;
}

// The two servers are judged as they would be after the whole change, with the current settings
// filling in what was not typed. The change may reach the forbidden state from either side, by
// turning the flag on or by making the servers equal while it is on.
TEST(SettingAssignments, ASeparateEmailServerMayNotBeThePrimaryOneOverAgain) {
    const Settings current = sameEmailServer();
    const SettingsChange turnOn =
        checkSettingAssignments({{"Server", "SeparateEmail", "True"}}, current);
    EXPECT_FALSE(turnOn.entries.has_value());
    EXPECT_THAT(turnOn.refusal, HasSubstr("Email Zantor must be different from primary Zantor"));

    // Turning the flag on was refused alone just above. Together with port 3608 against the
    // primary 3607 it passes, which works only if the servers are compared after both assignments
    // have been applied.
    const SettingsChange withOtherPort = checkSettingAssignments(
        {{"Server", "SeparateEmail", "True"}, {"Server2", "TCP Port", "3608"}}, current);
    EXPECT_TRUE(withOtherPort.entries.has_value()) << withOtherPort.refusal;

    // The port is compared as the file will hold it, not as it was typed.
    Settings inUse = sameEmailServer();
    inUse.separateEmail = true;
    // The port is now the only difference between the two servers, so the assignment below takes
    // away the last one.
    inUse.serverPort[1] = 3608;
    // 3607.0 is stored as 3607, the port of the primary server. A comparison of the typed texts
    // would find 3607.0 and 3607 different and let the equal pair through.
    const SettingsChange backToSame =
        checkSettingAssignments({{"Server2", "TCP Port", "3607.0"}}, inUse);
    EXPECT_FALSE(backToSame.entries.has_value());
}

// The current settings already break the rule about the two servers, yet the change touches
// neither of them. If the pair were compared on every change, the COM port could not be set until
// the servers had been put right.
TEST(SettingAssignments, AnUnrelatedKeyIsNotHeldBackByTheServers) {
    Settings current = sameEmailServer();
    current.separateEmail = true;  // as a hand-edited file may have it
    const SettingsChange change = checkSettingAssignments({{"COM", "Port", "2"}}, current);
    EXPECT_TRUE(change.entries.has_value()) << change.refusal;
}

// --- Console text in the file's code page ---

struct CodePageCase {
    const char* name;
    std::string utf8;
    // Holds the bytes of the code page, one for each character. No value means that the text is
    // not valid UTF-8 or has a character without a byte of its own.
    std::optional<std::string> expected;
};

std::ostream& operator<<(std::ostream& out, const CodePageCase& c) {
    return out << c.name;
}

class SettingsTextTest : public ::testing::TestWithParam<CodePageCase> {};

// A text is converted whole or refused whole: the case with two good letters before a cut-off
// sequence expects no value, not the two letters.
TEST_P(SettingsTextTest, ConvertsOrRefuses) {
    EXPECT_EQ(settingsTextOf(GetParam().utf8), GetParam().expected);
}

// C3 A9 decodes to U+00E9 and becomes the byte E9, and the euro sign E2 82 AC becomes 80. That
// byte is therefore taken, so the control character U+0080, written C2 80, is refused, while
// U+0081 keeps the byte 81, which stands for no other character. The overlong forms C0 AF and E0
// 80 AF would both decode to a slash, which has to be written as the single byte 2F. The last
// three cases have a sequence that ends too early, starts in the middle or goes on with a wrong
// byte.
INSTANTIATE_TEST_SUITE_P(
    Table, SettingsTextTest,
    ::testing::Values(CodePageCase{"Ascii", "Status=1 ?", "Status=1 ?"},
                      CodePageCase{"Latin1", "\xC3\xA9\xC3\xBF", "\xE9\xFF"},
                      CodePageCase{"EuroAndQuotes", "\xE2\x82\xAC\xE2\x80\x9C", "\x80\x93"},
                      CodePageCase{"UndefinedByteSurvives", "\xC2\x81", "\x81"},
                      CodePageCase{"OtherC1Refused", "\xC2\x80", std::nullopt},
                      CodePageCase{"OutsideTheCodePage", "\xE4\xB8\xAD", std::nullopt},
                      CodePageCase{"BeyondTheBasicPlane", "\xF0\x9F\x93\xBB", std::nullopt},
                      CodePageCase{"Overlong", "\xC0\xAF", std::nullopt},
                      CodePageCase{"OverlongThreeBytes", "\xE0\x80\xAF", std::nullopt},
                      CodePageCase{"Truncated", "ab\xC3", std::nullopt},
                      CodePageCase{"LoneContinuation", "\x80", std::nullopt},
                      CodePageCase{"BadContinuation", "\xC3(", std::nullopt}),
    test::ParamName());

}  // namespace
}  // namespace mvs
