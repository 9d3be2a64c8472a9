// The trace's and the log's files on the real Windows file calls (under Wine): what is queued
// is written, rotation keeps numbered files, a log continues after its last run's lines, and a
// file that cannot be made is refused with its name and the system's words.

#include "win32/win32_writable_files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "fakes/temp_dir.h"
#include "win32/log_file_sink.h"

namespace mvs {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

TEST(Win32WritableFilesTest, ATraceIsWrittenWholeAndRotatedUnderNumberedNames) {
    const test::TempDir dir;
    const auto file = dir / "site.pcapng";
    // Leftover content shows that a new trace replaces the file, unlike the log below.
    test::writeFile(file, "an older run");
    {
        // The inner scope ends the writer before the files are read, so all that was queued has to
        // be on disk by then.
        const auto writer = makeTraceFileWriter(file);
        EXPECT_EQ(writer->startSize(), 0U) << "a trace begins afresh";
        for (int i = 0; i < 1000; ++i) {
            writer->append("block " + std::to_string(i) + "\n");
            // True after blocks 249, 499, 749 and 999, so there are four rotations. The 3 counts
            // the current file: what remains is an empty site.pcapng, blocks 750 to 999 in site.1
            // and 500 to 749 in site.2, while the first 500 blocks are gone.
            if (i % 250 == 249) {
                writer->rotate(3);
            }
        }
    }
    // Empty because the last rotation came straight after the last block.
    EXPECT_EQ(test::readFile(file), "");
    const std::string older = test::readFile(dir / "site.1.pcapng");
    EXPECT_TRUE(older.starts_with("block 750\n") && older.ends_with("block 999\n")) << older;
    EXPECT_TRUE(test::readFile(dir / "site.2.pcapng").starts_with("block 500\n"));
    EXPECT_FALSE(std::filesystem::exists(dir / "site.3.pcapng"));
}

TEST(Win32WritableFilesTest, ALogContinuesAfterWhatItHeld) {
    const test::TempDir dir;
    const auto file = dir / "mvsource.log";
    test::writeFile(file, "yesterday\r\n");
    {
        const auto writer = makeLogFileWriter(file);
        // The existing length in bytes: nine letters and the two of the line end.
        EXPECT_EQ(writer->startSize(), 11U);
        writer->append("today\r\n");
    }
    EXPECT_EQ(test::readFile(file), "yesterday\r\ntoday\r\n");
}

TEST(Win32WritableFilesTest, AFileThatCannotBeMadeIsRefusedWithItsName) {
    const test::TempDir dir;
    try {
        // The missing folder is not created, and the failure shows when the writer is made, not at
        // the first append.
        const auto writer = makeTraceFileWriter(dir / "no such folder" / "site.pcapng");
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_THAT(error.what(), HasSubstr("no such folder"));
        EXPECT_THAT(error.what(), HasSubstr("site.pcapng: "));
    }
}

TEST(Win32WritableFilesTest, ASecondWriterOfATraceIsToldItIsTakenAndEmptiesNothing) {
    const test::TempDir dir;
    const auto file = dir / "site.pcapng";
    {
        const auto first = makeTraceFileWriter(file);
        first->append("the first gateway's blocks");
        try {
            // The first writer is still open here. The second must be refused before it empties
            // the file, since starting a trace otherwise discards the old content; the last check
            // reads the first writer's blocks to prove it.
            const auto second = makeTraceFileWriter(file);
            ADD_FAILURE() << "a second writer was let in";
        } catch (const FileTakenError& taken) {
            EXPECT_THAT(taken.what(), HasSubstr("site.pcapng: written by another program"));
        }
    }
    EXPECT_EQ(test::readFile(file), "the first gateway's blocks");
}

TEST(WindowsLogFileTest, TheSettingsNameTheFileAndItsLinesEndAsWindowsTextDoes) {
    const test::TempDir dir;
    const auto settings = dir / "mvSource.ini";
    // With Files=2 there is the current file and one older one.
    test::writeFile(settings, "[Log]\r\nFile=gateway.log\r\nMaxMB=1\r\nFiles=2\r\n");
    std::vector<std::string> reports;
    {
        WindowsLogFile log(settings, kServiceLogFile,
                           [&reports](const std::string& line) { reports.push_back(line); });
        ASSERT_NE(log.sink(), nullptr);
        EXPECT_EQ(log.path(), dir / "gateway.log") << "beside the settings file when not installed";
        // Lines are handed over without an ending; the sink adds the carriage return and line
        // feed.
        log.sink()->logLine("2026/12/18 02:00:00 <START> Waiting for data...");
        log.sink()->logLine(std::string("2026/12/18 02:00:01 ") + std::string(700000, 'x'));
        // Past 1 MB: the file is rotated before the line.
        log.sink()->logLine(std::string("2026/12/18 02:00:02 ") + std::string(700000, 'y'));
    }
    EXPECT_TRUE(reports.empty());
    // The first long line takes 700022 bytes with its time and ending, so it fits beside the start
    // line. The second would pass the limit, so it opens a new gateway.log and the first two lines
    // move to gateway.1.log.
    const std::string older = test::readFile(dir / "gateway.1.log");
    EXPECT_TRUE(older.starts_with("2026/12/18 02:00:00 <START> Waiting for data...\r\n")) << older;
    EXPECT_TRUE(test::readFile(dir / "gateway.log").starts_with("2026/12/18 02:00:02 yyy"));
}

TEST(WindowsLogFileTest, TheServiceWritesItsOwnFileUnlessTheSettingsNameOneAndOthersNone) {
    const test::TempDir dir;
    const auto settings = dir / "mvSource.ini";
    test::writeFile(settings, "[COM]\r\nPort=3\r\n");
    {
        // The settings have no [Log] section, so the name passed in decides: the service's name
        // gives a file beside the settings, and the empty one further down gives no file and an
        // empty path.
        WindowsLogFile service(settings, kServiceLogFile, {});
        ASSERT_NE(service.sink(), nullptr);
        EXPECT_EQ(service.path(), dir / "mvsource.log");
    }
    const WindowsLogFile console(settings, {}, {});
    EXPECT_EQ(console.path(), std::filesystem::path());
}

TEST(WindowsLogFileTest, AFileThatCannotBeOpenedIsToldOnceAndTheLinesGoOnElsewhere) {
    const test::TempDir dir;
    const auto settings = dir / "mvSource.ini";
    test::writeFile(settings, "[Log]\r\nFile=missing folder\\gateway.log\r\n");
    std::vector<std::string> reports;
    // The constructor does not throw when the file fails: it reports once and leaves the sink
    // null, so a caller must check sink() before using it.
    WindowsLogFile log(settings, {},
                       [&reports](const std::string& line) { reports.push_back(line); });
    EXPECT_EQ(log.sink(), nullptr);
    // ElementsAre also fixes the number of reports at exactly one.
    ASSERT_THAT(reports, ElementsAre(HasSubstr("<ERROR> Log file (")));
    EXPECT_THAT(reports.front(), HasSubstr("gateway.log: "));
    EXPECT_THAT(reports.front(), HasSubstr("; the gateway goes on without it)"));
}

}  // namespace
}  // namespace mvs
