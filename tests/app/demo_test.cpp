// mvsource --demo as a supervisor: the real program, copied into a folder of its own beside
// stand-ins for the simulators and the gateway (small shell scripts that say what they were given
// and then wait, or end as a row asks), so every start, failure and stop is seen in seconds.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "core/settings/password.h"
#include "core/settings/profile.h"
#include "core/settings/settings_store.h"
#include "fakes/param_name.h"
#include "fakes/recording_log.h"
#include "fakes/temp_dir.h"
#include "posix/child_process.h"
#include "posix/posix_file_store.h"
#include "support/build_paths.h"
#include "support/output_lines.h"
#include "support/program_run.h"

namespace mvs {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

ChildProcess::Setup outputPiped() {
    ChildProcess::Setup setup;
    setup.output = ChildProcess::Stream::Pipe;
    return setup;
}

// Stand-ins write their arguments to <program>.args beside themselves, then do as a real one.
const std::string kRadio = R"(echo "$@" > "$0.args"
printf '%s\n' /dev/pts/stand-in 'sent \x02E100100012\x03' 'command \x02F1001000hello00\x03'
exec sleep 60
)";
const std::string kServer = R"(echo "$@" > "$0.args"
printf '%s\n' 'listening 127.0.0.1:4567' 'keepalive 1 A' 'message 1 fleet=100 unit=1000 type=ACK3'
exec cat > "$0.commands"
)";
const std::string kGateway = R"(echo "$@" > "$0.args"
cp "$2" "$0.ini"
echo "stand-in gateway up"
exec sleep 60
)";

/// The process ids the demo names in its output ("... (pid 1234) ...").
std::vector<pid_t> pidsIn(const std::string& output) {
    std::vector<pid_t> pids;
    const std::regex pid("\\(pid (\\d+)\\)");
    for (auto it = std::sregex_iterator(output.begin(), output.end(), pid);
         it != std::sregex_iterator(); ++it) {
        pids.push_back(static_cast<pid_t>(std::stol((*it)[1])));
    }
    return pids;
}

bool processGone(pid_t pid) {
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

class DemoTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directory(programs);
        std::filesystem::create_directory(tmp);
        std::filesystem::copy_file(test::programPath("mvsource"), programs / "mvsource");
        if (const char* old = std::getenv("TMPDIR")) {
            previousTmpdir = old;
        }
        ::setenv("TMPDIR", tmp.c_str(), 1);
    }
    void TearDown() override {
        if (previousTmpdir) {
            ::setenv("TMPDIR", previousTmpdir->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }

    void standIn(const std::string& name, const std::string& script) {
        test::writeFile(programs / name, "#!/bin/sh\n" + script);
        std::filesystem::permissions(programs / name, std::filesystem::perms::owner_all);
    }
    void standIns(const std::string& radio, const std::string& server, const std::string& gateway) {
        standIn("mvsource-radio-sim", radio);
        standIn("mvsource-server-sim", server);
        if (!gateway.empty()) {
            standIn("mvsource-headless", gateway);
        }
    }
    [[nodiscard]] std::string readStandIn(const std::string& file) const {
        return test::readFile(programs / file);
    }
    /// What is left in TMPDIR.
    [[nodiscard]] std::vector<std::string> leftInTmp() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(tmp)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    test::TempDir dir;
    std::filesystem::path programs = dir / "bin";
    std::filesystem::path tmp = dir / "tmp";
    std::optional<std::string> previousTmpdir;
};

TEST_F(DemoTest, StartsAllThreeOnSettingsOfItsOwnAndStopsThemOnSigterm) {
    standIns(kRadio, kServer, kGateway);
    ChildProcess demo(programs / "mvsource", {"--demo"}, outputPiped());
    test::OutputLines out(demo.outputFd());
    ASSERT_TRUE(out.waitFor([](const std::string& l) { return l == "stand-in gateway up"; }))
        << joined(out.lines());

    std::smatch match;
    const std::string all = joined(out.lines());
    ASSERT_TRUE(std::regex_search(all, match, std::regex("\\[demo\\] temporary folder (\\S+)\n")));
    const std::filesystem::path folder = match[1].str();
    EXPECT_EQ(folder.parent_path(), tmp);
    EXPECT_EQ(test::fileMode(folder), 0700U);
    EXPECT_EQ(test::fileMode(folder / "mvSource.ini"), 0600U);
    EXPECT_THAT(all, HasSubstr("[demo] radio simulator (pid "));
    EXPECT_THAT(all, HasSubstr(") on /dev/pts/stand-in: "));
    EXPECT_THAT(all, HasSubstr(") on 127.0.0.1:4567: "));
    EXPECT_EQ(pidsIn(all).size(), 3U) << all;

    EXPECT_EQ(readStandIn("mvsource-radio-sim.args"), "--periodic 4\n");
    EXPECT_EQ(readStandIn("mvsource-server-sim.args"), "--password demo\n");
    EXPECT_EQ(readStandIn("mvsource-headless.args"),
              "--settings " + (folder / "mvSource.ini").string() + "\n");
    // The settings the gateway was given, as it reads them.
    const auto ini = programs / "mvsource-headless.ini";
    PosixFileStore files;
    EXPECT_EQ(readProfileString(files, ini, "COM", "Device", ""), "/dev/pts/stand-in");
    EXPECT_EQ(readProfileString(files, ini, "Server", "TCP Port", ""), "4567");
    test::RecordingLog log;
    SettingsStore store(ini, log, files);
    EXPECT_EQ(GetSettingPass(store, PasswordKey::factoryDefault(), "Server", "Password", ""),
              "demo");

    // The simulators' links, commands and acknowledgements are shown, their reports not.
    EXPECT_TRUE(out.waitFor([](const std::string& l) {
        return l.ends_with(" [server] message 1 fleet=100 unit=1000 type=ACK3");
    }));
    EXPECT_TRUE(out.waitFor([](const std::string& l) {
        return l.ends_with(" [radio] command \\x02F1001000hello00\\x03");
    }));
    EXPECT_THAT(joined(out.lines()), Not(HasSubstr("[radio] sent")));
    EXPECT_THAT(joined(out.lines()), Not(HasSubstr("keepalive")));

    // The first command for the fleet reaches the server's standard input.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (readStandIn("mvsource-server-sim.commands").empty() &&
           std::chrono::steady_clock::now() < deadline) {
        ::poll(nullptr, 0, 20);
    }
    EXPECT_EQ(readStandIn("mvsource-server-sim.commands").substr(0, 39),
              "ack=1 F1001000Please call the office\n");

    demo.signal(SIGTERM);
    EXPECT_EQ(demo.waitForEnd(10s), 0);
    EXPECT_TRUE(out.waitForEnd());
    EXPECT_THAT(out.lines().back(), HasSubstr("[demo] stopped; removed " + folder.string()));
    EXPECT_FALSE(std::filesystem::exists(folder));
    for (const pid_t pid : pidsIn(joined(out.lines()))) {
        EXPECT_TRUE(processGone(pid)) << pid;
    }
}

TEST_F(DemoTest, ASignalWhileASimulatorIsStartingStopsAtOnce) {
    standIns("exec sleep 60\n", kServer, kGateway);
    ChildProcess demo(programs / "mvsource", {"--demo"}, outputPiped());
    test::OutputLines out(demo.outputFd());
    ASSERT_TRUE(out.waitFor(
        [](const std::string& l) { return l.find("temporary folder") != std::string::npos; }));
    demo.signal(SIGINT);
    // Well before the simulator's time to start runs out.
    EXPECT_EQ(demo.waitForEnd(5s), 0);
    EXPECT_THAT(leftInTmp(), IsEmpty());
    EXPECT_FALSE(std::filesystem::exists(programs / "mvsource-server-sim.args"));
}

struct EndCase {
    const char* name;
    std::string radio;
    std::string server;
    std::string gateway;  ///< empty: no gateway program
    int exitStatus;
    const char* message;  ///< on standard output or standard error
};

std::ostream& operator<<(std::ostream& out, const EndCase& c) {
    return out << c.name;
}

class DemoEndTest : public DemoTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(DemoEndTest, EndsWithItsStatusAndLeavesNothingBehind) {
    const EndCase& c = GetParam();
    standIns(c.radio, c.server, c.gateway);
    const test::ProgramResult result =
        test::runProgram((programs / "mvsource").string(), {"--demo"});
    EXPECT_EQ(result.exitStatus, c.exitStatus) << result.out << result.err;
    EXPECT_THAT(result.out + result.err, HasSubstr(c.message));
    EXPECT_THAT(leftInTmp(), IsEmpty());
    for (const pid_t pid : pidsIn(result.out)) {
        EXPECT_TRUE(processGone(pid)) << pid;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ends, DemoEndTest,
    ::testing::Values(EndCase{"NoGatewayProgram", kRadio, kServer, "", 1,
                              "cannot find mvsource-headless beside the program"},
                      EndCase{"RadioEndsBeforeItIsReady", "exit 1\n", kServer, kGateway, 1,
                              "the radio simulator ended before it was ready"},
                      EndCase{"RadioNamesNoDevice", "echo hello; exec sleep 60\n", kServer,
                              kGateway, 1, "the radio simulator named no device: hello"},
                      EndCase{"ServerNamesNoPort", kRadio,
                              "echo listening 0.0.0.0:1; exec sleep 60\n", kGateway, 1,
                              "the server simulator named no port"},
                      EndCase{"RadioEndsLater", "echo /dev/pts/x; exec sh -c 'sleep 0.3; exit 3'\n",
                              kServer, kGateway, 1,
                              "[demo] the radio simulator has ended with status 3; stopping"},
                      EndCase{"GatewayFails", kRadio, kServer, "exit 78\n", 1,
                              "[demo] the gateway has ended with status 78; stopping"},
                      EndCase{"GatewayWindowClosed", kRadio, kServer, "sleep 0.3; exit 0\n", 0,
                              "[demo] the gateway has ended; stopping"}),
    test::ParamName());

}  // namespace
}  // namespace mvs
