#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "core/settings/password.h"
#include "core/settings/profile.h"
#include "fakes/param_name.h"
#include "fakes/temp_dir.h"
#include "posix/child_process.h"
#include "posix/posix_file_store.h"
#include "posix/pseudo_terminal.h"
#include "support/build_paths.h"
#include "support/program_run.h"

namespace mvs {
namespace {

using test::ProgramResult;
using test::readFile;
using test::runProgram;
using test::TempDir;
using test::writeFile;
using ::testing::HasSubstr;
using ::testing::Not;

const std::string kProgram = test::programPath("mvsource");
const PosixFileStore kFiles;

class MvsourceTest : public ::testing::Test {
protected:
    ProgramResult run(std::vector<std::string> args, const std::string& input = "") {
        args.insert(args.begin(), {"--settings", settings.string()});
        return runProgram(kProgram, args, input);
    }

    TempDir dir;
    std::filesystem::path settings = dir / "mvSource.ini";
};

TEST_F(MvsourceTest, VersionPrintsTheProgramsVersion) {
    const ProgramResult result = runProgram(kProgram, {"--version"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.out, "Marvane Source 3.0 build 35\n");
}

TEST_F(MvsourceTest, HelpPrintsTheUsage) {
    const ProgramResult result = runProgram(kProgram, {"--help"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_THAT(result.out, HasSubstr("--set-password primary|email"));
}

TEST_F(MvsourceTest, ASetPasswordShowsAsSetAndIsStoredAsHex) {
    const ProgramResult set = run({"--set-password", "primary"}, "  open sesame \n");
    ASSERT_EQ(set.exitStatus, 0) << set.err;

    const std::string file = readFile(settings);
    EXPECT_THAT(file, Not(HasSubstr("sesame")));
    const std::string stored = readProfileString(kFiles, settings, "Server", "Password", "");
    EXPECT_EQ(stored.size(), 32U);
    EXPECT_EQ(stored, passwordSettingValue("open sesame", PasswordKey::factoryDefault()));
    EXPECT_EQ(test::fileMode(settings), 0600U);

    const ProgramResult show = run({"--show-settings"});
    EXPECT_EQ(show.exitStatus, 0) << show.err;
    EXPECT_THAT(show.out, HasSubstr("\nServer/Password=(set)\n"));
    EXPECT_THAT(show.out, HasSubstr("\nServer2/Password=(empty)\n"));
    EXPECT_THAT(show.out, Not(HasSubstr("sesame")));
    EXPECT_TRUE(show.out.starts_with("COM/Port=1\nCOM/Debug=False\n"));
    EXPECT_TRUE(
        show.out.ends_with("Messages/Status226=Emergency Terminated\n"
                           "Messages/Emgc226=True\n"));
}

TEST_F(MvsourceTest, TheEmailPasswordGoesToServer2AndCrLfIsNotPartOfIt) {
    ASSERT_EQ(run({"--set-password", "email"}, "mail\r\n").exitStatus, 0);
    EXPECT_EQ(readProfileString(kFiles, settings, "Server2", "Password", ""),
              passwordSettingValue("mail", PasswordKey::factoryDefault()));
    EXPECT_EQ(readProfileString(kFiles, settings, "Server", "Password", "none"), "none");
}

TEST_F(MvsourceTest, APasswordKeyFileChangesTheStoredCipherText) {
    writeFile(dir / "key", "0123456789");
    ASSERT_EQ(run({"--password-key-file", (dir / "key").string(), "--set-password", "primary"},
                  "secret\n")
                  .exitStatus,
              0);
    const auto key = PasswordKey::fromBytes("01234567");
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(readProfileString(kFiles, settings, "Server", "Password", ""),
              passwordSettingValue("secret", *key));
}

TEST_F(MvsourceTest, ShowSettingsSendsLoadErrorsToStandardError) {
    writeFile(settings, "[COM]\r\nPort=40000\r\nDevice=/dev/ttyUSB0\r\n");
    const ProgramResult show = run({"--show-settings"});
    EXPECT_EQ(show.exitStatus, 0);
    EXPECT_THAT(show.err,
                HasSubstr("<ERROR> Main (Overflow: COM Port 40000 does not fit 16 bits)"));
    EXPECT_THAT(show.out, HasSubstr("COM/Port=0\n"));
    EXPECT_THAT(show.out, HasSubstr("COM/Device=/dev/ttyUSB0\n"));
    EXPECT_THAT(show.out, Not(HasSubstr("<ERROR>")));
}

struct ExitCase {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    int exitStatus;
    const char* message;
};

std::ostream& operator<<(std::ostream& out, const ExitCase& c) {
    return out << c.name;
}

class MvsourceExitTest : public MvsourceTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(MvsourceExitTest, ExitsWithItsStatusAndSaysWhy) {
    const ExitCase& c = GetParam();
    // None of these starts a window: without a desktop one would be refused at once.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        ::unsetenv(name);
    }
    writeFile(dir / "short-key", "1234567");
    std::vector<std::string> args;
    for (const std::string& arg : c.args) {
        args.push_back(arg == "SHORT_KEY" ? (dir / "short-key").string() : arg);
    }
    const ProgramResult result = run(args, c.input);
    EXPECT_EQ(result.exitStatus, c.exitStatus);
    EXPECT_THAT(result.err, HasSubstr(c.message));
    EXPECT_FALSE(std::filesystem::exists(settings)) << "nothing written";
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, MvsourceExitTest,
    ::testing::Values(
        ExitCase{"UnknownOption", {"--bogus"}, "", 64, "unknown option --bogus"},
        ExitCase{"HeadlessWithoutPassword", {"--headless"}, "", 78, "--set-password primary"},
        ExitCase{"BadPasswordTarget", {"--set-password", "both"}, "", 64, "primary or email"},
        ExitCase{"TwoCommands", {"--show-settings", "--version"}, "", 64, "only one of"},
        ExitCase{"NoPasswordOnInput", {"--set-password", "primary"}, "", 64, "no password"},
        ExitCase{"PasswordTooLong",
                 {"--set-password", "primary"},
                 std::string(57, 'p') + "\n",
                 78,
                 "more than 56 characters"},
        ExitCase{"ShortKeyFile",
                 {"--password-key-file", "SHORT_KEY", "--show-settings"},
                 "",
                 78,
                 "fewer than 8 bytes"},
        ExitCase{"MissingKeyFile",
                 {"--password-key-file", "/nonexistent/key", "--set-password", "primary"},
                 "x\n",
                 78,
                 "No such file or directory"},
        ExitCase{"SetRefusedValue",
                 {"--set", "Server/TCP Port=3607", "--set", "COM/Port=0"},
                 "",
                 78,
                 "COM/Port=0: Invalid COM Port Number Entered (1 to 255); nothing was stored"},
        ExitCase{"SetPasswordRefused",
                 {"--set", "Server/Password=secret"},
                 "",
                 78,
                 "--set-password primary"},
        ExitCase{"SetUnknownKey", {"--set", "COM/Baud=9600"}, "", 78, "unknown setting COM/Baud"},
        // What cannot be the radio's port or a port number is refused before anything is stored.
        ExitCase{"SetDeviceThatIsAFile",
                 {"--set", "COM/Port=2", "--set", "COM/Device=/etc/passwd"},
                 "",
                 78,
                 "COM/Device=/etc/passwd: /etc/passwd is not a serial port; nothing was stored"},
        ExitCase{"SetDeviceThatIsNoTerminal",
                 {"--set", "COM/Device=/dev/null"},
                 "",
                 78,
                 "/dev/null is not a serial port"},
        ExitCase{"SetDeviceThatIsAFolder",
                 {"--set", "COM/Device=/dev"},
                 "",
                 78,
                 "/dev is not a serial port"},
        ExitCase{"SetDeviceNotAPath",
                 {"--set", "COM/Device=ttyUSB0"},
                 "",
                 78,
                 "ttyUSB0 is not a device path such as /dev/ttyUSB0"},
        ExitCase{"SetComPortOutOfRange",
                 {"--set", "COM/Port=256"},
                 "",
                 78,
                 "Invalid COM Port Number Entered (1 to 255)"},
        ExitCase{"SetServerPortOutOfRange",
                 {"--set", "Server/TCP Port=65536"},
                 "",
                 78,
                 "Invalid Port Number Entered (1 to 65535)"},
        ExitCase{"SetMonitorPortOutOfRange",
                 {"--set", "Monitor/Port=-1"},
                 "",
                 78,
                 "Invalid Port Number Entered (0 to 65535)"},
        ExitCase{"MonitorPortOutOfRange",
                 {"--headless", "--monitor", "127.0.0.1:65536"},
                 "",
                 64,
                 "option --monitor needs ADDRESS:PORT"},
        ExitCase{"SetBadSyntax", {"--set", "COM Port=2"}, "", 64, "SECTION/KEY=VALUE"},
        ExitCase{"DemoTakesNoSettingsFile", {"--demo"}, "", 64, "--settings cannot go with it"},
        ExitCase{"WindowWithoutDesktop", {}, "", 1, "no desktop to show the window on"}),
    test::ParamName());

TEST_F(MvsourceTest, SetStoresTheValuesTheWayTheOptionsDialogWould) {
    const ProgramResult set =
        run({"--set", "COM/Device=/dev/serial/by-id/usb-radio-if00", "--set=server/tcp port=4000",
             "--set", "COM/Debug=true", "--set", "Messages/Status12=Caf\xC3\xA9 ouvert"});
    ASSERT_EQ(set.exitStatus, 0) << set.err;
    EXPECT_THAT(set.err, HasSubstr("stored Server/TCP Port=4000 in " + settings.string()));
    EXPECT_EQ(test::fileMode(settings), 0600U);
    EXPECT_EQ(readProfileString(kFiles, settings, "Messages", "Status12", ""), "Caf\xE9 ouvert");

    const ProgramResult show = run({"--show-settings"});
    ASSERT_EQ(show.exitStatus, 0) << show.err;
    for (const char* line :
         {"\nCOM/Device=/dev/serial/by-id/usb-radio-if00\n", "\nServer/TCP Port=4000\n",
          "COM/Debug=True\n", "\nMessages/Status12=Caf\xC3\xA9 ouvert\n"}) {
        EXPECT_THAT(show.out, HasSubstr(line));
    }
}

TEST_F(MvsourceTest, ARefusedSetLeavesTheFileAsItWasAndAnAcceptedOneKeepsItsMode) {
    const std::string before = "; service settings\r\n[COM]\r\nPort=1\r\n";
    writeFile(settings, before);
    ASSERT_EQ(::chmod(settings.c_str(), 0640), 0);

    const ProgramResult refused =
        run({"--set", "COM/Port=2", "--set", "Server/SeparateEmail=True"});
    EXPECT_EQ(refused.exitStatus, 78);
    EXPECT_THAT(refused.err, HasSubstr("Email Zantor must be different from primary Zantor"));
    EXPECT_EQ(readFile(settings), before);

    const ProgramResult accepted = run({"--set", "COM/Port=2"});
    ASSERT_EQ(accepted.exitStatus, 0) << accepted.err;
    EXPECT_EQ(readFile(settings), "; service settings\r\n[COM]\r\nPort=2\r\n");
    EXPECT_EQ(test::fileMode(settings), 0640U);
}

TEST_F(MvsourceTest, AFailedWriteIsReportedAndExitsNonZero) {
    const ProgramResult result = runProgram(
        kProgram,
        {"--settings", (dir / "missing/mvSource.ini").string(), "--set-password", "primary"},
        "secret\n");
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_THAT(result.err, HasSubstr("<ERROR> WriteSettingPass ("));
    EXPECT_THAT(result.err, Not(HasSubstr("secret")));
}

TEST(MvsourceDefaultPath, WithoutSettingsTheFileLivesBesideTheProgram) {
    TempDir dir;
    std::filesystem::copy_file(kProgram, dir / "mvsource");
    const ProgramResult result =
        runProgram((dir / "mvsource").string(), {"--set-password", "primary"}, "secret\n");
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(readProfileString(kFiles, dir / "mvSource.ini", "Server", "Password", ""),
              passwordSettingValue("secret", PasswordKey::factoryDefault()));
}

/// Output of a pseudo-terminal's master side until `want` appears or the deadline passes.
std::string readUntil(int master, const std::string& want, std::string& seen,
                      std::chrono::steady_clock::time_point deadline) {
    while (seen.find(want) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd fd{master, POLLIN, 0};
        if (::poll(&fd, 1, 50) > 0) {
            std::array<char, 256> chunk{};
            const ssize_t got = ::read(master, chunk.data(), chunk.size());
            if (got <= 0) {
                break;
            }
            seen.append(chunk.data(), static_cast<std::size_t>(got));
        }
    }
    return seen;
}

TEST_F(MvsourceTest, OnATerminalThePasswordIsNotEchoedAndEchoComesBack) {
    const PseudoTerminal terminal = openPseudoTerminal();
    ChildProcess::Setup onTerminal;
    onTerminal.terminal = terminal.slave.get();
    ChildProcess child(kProgram, {"--settings", settings.string(), "--set-password", "primary"},
                       onTerminal);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    const int master = terminal.master.get();
    std::string seen;
    readUntil(master, "Password for the Zantor server: ", seen, deadline);
    ASSERT_THAT(seen, HasSubstr("Password for the Zantor server: "));
    const std::string typed = "tty secret\n";
    ASSERT_EQ(::write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    readUntil(master, "is stored in", seen, deadline);
    EXPECT_EQ(child.waitForEnd(std::chrono::seconds(20)), 0);

    EXPECT_THAT(seen, Not(HasSubstr("tty secret")));
    EXPECT_EQ(readProfileString(kFiles, settings, "Server", "Password", ""),
              passwordSettingValue("tty secret", PasswordKey::factoryDefault()));
    termios after{};
    ASSERT_EQ(::tcgetattr(terminal.slave.get(), &after), 0);
    EXPECT_NE(after.c_lflag & static_cast<tcflag_t>(ECHO), 0U) << "echo restored";
}

}  // namespace
}  // namespace mvs
