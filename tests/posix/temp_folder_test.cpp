#include "posix/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "fakes/temp_dir.h"

namespace mvs {
namespace {

/// TMPDIR pointed at a folder of the test's for its lifetime.
class TmpdirAt {
public:
    explicit TmpdirAt(const std::filesystem::path& folder) {
        if (const char* old = std::getenv("TMPDIR")) {
            previous_ = old;
        }
        ::setenv("TMPDIR", folder.c_str(), 1);
    }
    TmpdirAt(const TmpdirAt&) = delete;
    TmpdirAt& operator=(const TmpdirAt&) = delete;
    ~TmpdirAt() {
        if (previous_) {
            ::setenv("TMPDIR", previous_->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }

private:
    std::optional<std::string> previous_;
};

TEST(TempFolder, IsPrivateToItsOwnerAndGoesWithEverythingInIt) {
    const test::TempDir base;
    const TmpdirAt tmpdir(base.path());
    std::filesystem::path kept;
    {
        TempFolder folder("mvsource-demo-");
        kept = folder.path();
        EXPECT_EQ(kept.parent_path(), base.path());
        EXPECT_TRUE(kept.filename().string().starts_with("mvsource-demo-"));
        EXPECT_EQ(kept.filename().string().size(), std::string("mvsource-demo-XXXXXX").size());
        EXPECT_EQ(test::fileMode(kept), 0700U);
        std::filesystem::create_directory(kept / "inner");
        test::writeFile(kept / "inner" / "mvSource.ini", "[COM]\r\n");
    }
    EXPECT_FALSE(std::filesystem::exists(kept));
}

TEST(TempFolder, TwoFoldersNeverShareAName) {
    const TempFolder first("mvsource-demo-");
    const TempFolder second("mvsource-demo-");
    EXPECT_NE(first.path(), second.path());
}

TEST(TempFolder, RemoveReportsSuccessOnceAndTheDestructorLeavesItAlone) {
    TempFolder folder("mvsource-demo-");
    const std::filesystem::path path = folder.path();
    EXPECT_FALSE(folder.remove());
    EXPECT_FALSE(std::filesystem::exists(path));
    // A later folder of the same name is not the demo's to remove.
    std::filesystem::create_directory(path);
    EXPECT_FALSE(folder.remove());
    EXPECT_TRUE(std::filesystem::exists(path));
    std::filesystem::remove(path);
}

TEST(TempFolder, AnUnusableTemporaryFolderIsAnError) {
    const test::TempDir base;
    const TmpdirAt tmpdir(base / "missing");
    EXPECT_THROW(TempFolder("mvsource-demo-"), std::system_error);
}

}  // namespace
}  // namespace mvs
