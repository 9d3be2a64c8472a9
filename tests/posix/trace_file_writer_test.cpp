#include "posix/trace_file_writer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "fakes/temp_dir.h"

namespace mvs {
namespace {

std::string contentOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

TEST(TraceFileWriter, WritesEverythingQueuedBeforeItCloses) {
    const test::TempDir dir;
    const auto file = dir.path() / "site.pcapng";
    {
        TraceFileWriter writer(file);
        for (int i = 0; i < 1000; ++i) {
            writer.append("block " + std::to_string(i) + "\n");
        }
    }
    const std::string written = contentOf(file);
    EXPECT_TRUE(written.starts_with("block 0\n"));
    EXPECT_TRUE(written.ends_with("block 999\n"));
    EXPECT_EQ((std::filesystem::status(file).permissions() & std::filesystem::perms::others_read),
              std::filesystem::perms::none);
}

TEST(TraceFileWriter, RotationKeepsTheNewestFilesUnderNumberedNames) {
    const test::TempDir dir;
    const auto file = dir.path() / "site.pcapng";
    {
        TraceFileWriter writer(file);
        for (int i = 0; i < 5; ++i) {
            writer.append("file " + std::to_string(i));
            writer.rotate(3);
        }
        writer.append("current");
    }
    EXPECT_EQ(contentOf(file), "current");
    EXPECT_EQ(contentOf(dir.path() / "site.1.pcapng"), "file 4");
    EXPECT_EQ(contentOf(dir.path() / "site.2.pcapng"), "file 3");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "site.3.pcapng"));
}

TEST(TraceFileWriter, AFileThatCannotBeMadeThrows) {
    const test::TempDir dir;
    EXPECT_THROW(TraceFileWriter(dir.path() / "no-such-folder" / "site.pcapng"),
                 std::runtime_error);
}

/// Waits, up to a deadline, for the writer's thread to meet its failure.
std::optional<std::string> failureWithin(const TraceFileWriter& writer) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!writer.failure() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return writer.failure();
}

TEST(TraceFileWriter, AFullDiskStopsTheWritingWithTheSystemsReason) {
    TraceFileWriter writer("/dev/full");
    writer.append("more than the disk takes");
    EXPECT_THAT(failureWithin(writer), ::testing::Optional(::testing::HasSubstr("No space left")));
    writer.append("dropped without a word");  // never waits, never throws
}

TEST(TraceFileWriter, AQueueBeyondItsBoundIsAFailureInsteadOfEndlessMemory) {
    const test::TempDir dir;
    TraceFileWriter writer(dir.path() / "site.pcapng", 16);
    writer.append(Bytes(17, 'x'));
    EXPECT_THAT(writer.failure(), ::testing::Optional(::testing::HasSubstr("does not keep up")));
}

}  // namespace
}  // namespace mvs
