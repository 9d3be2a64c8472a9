#include "posix/trace_file_writer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>  // program_invocation_short_name
#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "fakes/temp_dir.h"
#include "posix/lock_holder.h"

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

TEST(TraceFileWriter, ASecondWriterOfTheFileIsRefusedAndLeavesItAsItWas) {
    const test::TempDir dir;
    const auto file = dir.path() / "site.pcapng";
    {
        TraceFileWriter first(file);
        first.append("the first gateway's blocks");
        // Two writers in one process conflict as two gateways do: the lock is the open file's.
        try {
            TraceFileWriter second(file);
            ADD_FAILURE() << "a second writer was let in";
        } catch (const FileTakenError& taken) {
            // This process holds it, so the holder is named by its own name and id.
            EXPECT_EQ(taken.what(), file.string() + ": written by " +
                                        program_invocation_short_name + " (process " +
                                        std::to_string(::getpid()) + ")");
        }
    }
    EXPECT_EQ(contentOf(file), "the first gateway's blocks");
    // Once the first has gone, the file is free again and begins afresh.
    {
        TraceFileWriter again(file);
        again.append("new");
    }
    EXPECT_EQ(contentOf(file), "new");
}

TEST(LockHolder, IsReadFromTheLineOfTheFilesDeviceAndInode) {
    const std::string locks =
        "1: POSIX  ADVISORY  WRITE 300 08:02:777 0 EOF\n"
        "2: FLOCK  ADVISORY  WRITE 4242 fd:01:123456 0 EOF\n"
        "2: -> FLOCK  ADVISORY  WRITE 5151 fd:01:123456 0 EOF\n"
        "3: OFDLCK ADVISORY  WRITE -1 fd:01:999 0 EOF\n";
    struct Case {
        unsigned major;
        unsigned minor;
        ino_t inode;
        std::optional<pid_t> holder;
    };
    for (const Case& each :
         {Case{0xfd, 1, 123456, 4242}, Case{8, 2, 777, 300}, Case{8, 2, 123456, std::nullopt},
          Case{0xfd, 1, 999, std::nullopt}, Case{0xfd, 1, 12345, std::nullopt}}) {
        SCOPED_TRACE(each.inode);
        EXPECT_EQ(lockHolderIn(locks, each.major, each.minor, each.inode), each.holder);
    }
    EXPECT_EQ(lockHolderIn("", 8, 2, 777), std::nullopt);
    EXPECT_EQ(lockHolderIn("garbage\n1: FLOCK\n", 8, 2, 777), std::nullopt);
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
