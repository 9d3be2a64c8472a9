// The cost of loading the settings from a file near the largest one a load accepts (1 MiB):
// one read and one parse however many keys the load asks for.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/settings/password.h"
#include "core/settings/profile.h"
#include "core/settings/settings.h"
#include "core/settings/settings_store.h"
#include "posix/posix_file_store.h"

namespace mvs {
namespace {

class SilentLog : public LogSink {
public:
    void addText1(const std::string& /*text*/) override {}
};

/// A settings file of `size` bytes in a folder of its own, removed with the object.
class LargeSettingsFile {
public:
    /// The settings a save writes, then `filler` lines up to `size` bytes.
    LargeSettingsFile(std::size_t size, const std::string& filler) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "mvs-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        folder_ = pattern;
        SilentLog log;
        PosixFileStore files;
        SettingsStore store(file(), log, files);
        saveSettings(store, PasswordKey::factoryDefault(), Settings::defaults());
        std::string text = files.readWhole(file(), size).text;
        while (text.size() + filler.size() <= size) {
            text += filler;
        }
        if (files.replace(file(), text)) {
            std::abort();
        }
        size_ = text.size();
    }
    LargeSettingsFile(const LargeSettingsFile&) = delete;
    LargeSettingsFile& operator=(const LargeSettingsFile&) = delete;
    ~LargeSettingsFile() {
        std::error_code error;
        std::filesystem::remove_all(folder_, error);
    }

    [[nodiscard]] std::filesystem::path file() const { return folder_ / "mvSource.ini"; }
    [[nodiscard]] std::size_t size() const { return size_; }

private:
    std::filesystem::path folder_;
    std::size_t size_ = 0;
};

void loadFrom(benchmark::State& state, const LargeSettingsFile& file) {
    SilentLog log;
    PosixFileStore files;
    SettingsStore store(file.file(), log, files);
    for (auto _ : state) {
        benchmark::DoNotOptimize(loadSettings(store, PasswordKey::factoryDefault()));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(file.size()));
}

/// Every setting, then comment lines up to 1 MB.
void BM_LoadSettings1MBOfComments(benchmark::State& state) {
    const LargeSettingsFile file(1'000'000,
                                 "; a comment line of an ordinary length, kept as it is\r\n");
    loadFrom(state, file);
}
BENCHMARK(BM_LoadSettings1MBOfComments)->Unit(benchmark::kMillisecond);

/// Every setting, then blank lines up to 1 MiB: the most lines a file a load accepts can hold.
void BM_LoadSettings1MiBOfBlankLines(benchmark::State& state) {
    const LargeSettingsFile file(kMaxProfileFileSize, "\n");
    loadFrom(state, file);
}
BENCHMARK(BM_LoadSettings1MiBOfBlankLines)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mvs
