/*
 * Checks how LogFile turns log lines into appends and rotations on a FileOutput, using a recording
 * output so that the order of calls can be compared and no disk is touched. LogFile keeps its own
 * count of the bytes in the current file, starting from the size it is given, and decides on
 * rotation before each append. A failure of the output is passed to a callback, after which
 * further lines are dropped.
 */
#include "core/log/log_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace mvs {
namespace {

using ::testing::ElementsAre;

/// What a log file was told: "append TEXT" and "rotate N" in order.
class RecordingOutput final : public FileOutput {
public:
    void append(Bytes bytes) override { calls.push_back("append " + bytes); }
    void rotate(int keptFiles) override { calls.push_back("rotate " + std::to_string(keptFiles)); }
    [[nodiscard]] std::optional<std::string> failure() const override { return failed; }

    std::vector<std::string> calls;
    std::optional<std::string> failed;
};

// The limit of 3 files is fixed here, which is why the tests expect "rotate 3". `currentBytes` is
// what the file already holds.
struct LogFileRig {
    explicit LogFileRig(std::uint64_t maxFileBytes, std::uint64_t currentBytes = 0)
        : file(output, LogFileLimits{maxFileBytes, 3}, currentBytes, "\r\n",
               [this](const std::string& reason) { failures.push_back(reason); }) {}

    // `output` and `failures` come before `file` because its constructor receives the output and a
    // callback that writes to the list.
    RecordingOutput output;
    std::vector<std::string> failures;
    LogFile file;
};

TEST(LogFileTest, LinesAreTheConsolesTextEachOnItsOwnLine) {
    LogFileRig rig(1000);
    // A Windows-1252 e-acute and a control byte, as the console shows them.
    rig.file.logLine("2026/12/18 02:00:00 <RX> Radio (100,1000) - caf\xE9\x01");
    EXPECT_THAT(
        rig.output.calls,
        ElementsAre("append 2026/12/18 02:00:00 <RX> Radio (100,1000) - caf\xC3\xA9\\x01\r\n"));
}

TEST(LogFileTest, TheFileIsRotatedBeforeALineThatWouldTakeItPastItsSize) {
    // Each line is 10 bytes with its line end.
    LogFileRig rig(25, 5);  // the file held 5 bytes from the last run
    for (const char* line : {"line 001", "line 002", "line 003", "line 004", "line 005"}) {
        rig.file.logLine(line);
    }
    EXPECT_THAT(
        rig.output.calls,
        ElementsAre("append line 001\r\n", "append line 002\r\n", "rotate 3", "append line 003\r\n",
                    "append line 004\r\n", "rotate 3", "append line 005\r\n"));
}

TEST(LogFileTest, ALineLongerThanTheSizeIsWrittenWholeInAFileOfItsOwn) {
    // The first line is over the limit of 4, but the file is empty and rotating it would gain
    // nothing. The second finds a file with content and rotates first.
    LogFileRig rig(4);
    rig.file.logLine("a long line");
    rig.file.logLine("another long line");
    EXPECT_THAT(rig.output.calls,
                ElementsAre("append a long line\r\n", "rotate 3", "append another long line\r\n"));
}

TEST(LogFileTest, AFailedFileIsToldOnceAndThenLeft) {
    LogFileRig rig(1000);
    rig.file.logLine("written");
    // Set between two lines: the next logLine notices the failure before appending, so "dropped"
    // does not reach the output, and the line after it does not report again.
    rig.output.failed = "C:\\logs\\mvsource.log: There is not enough space on the disk.";
    rig.file.logLine("dropped");
    rig.file.logLine("dropped too");
    EXPECT_THAT(rig.failures,
                ElementsAre("C:\\logs\\mvsource.log: There is not enough space on the disk."));
    EXPECT_THAT(rig.output.calls, ElementsAre("append written\r\n"));
    EXPECT_TRUE(rig.file.stopped());
}

TEST(LogFileTest, TheSettingsLimitsAreNeverBelowOne) {
    // The size is given in units of 2^20 bytes. A size of 0 is raised to 1 and gives 1,048,576
    // bytes, and -2 files are raised to 1; 10 is in range and gives 10,485,760.
    const LogFileLimits limits = logFileLimitsOf(0, -2);
    EXPECT_EQ(limits.maxFileBytes, std::uint64_t{1} << 20U);
    EXPECT_EQ(limits.files, 1);
    EXPECT_EQ(logFileLimitsOf(10, 5).maxFileBytes, std::uint64_t{10} << 20U);
}

}  // namespace
}  // namespace mvs
