/*
 * Settles whether a log file is written, and where, before the gateway's own load of the settings.
 * The constructor reads the Log settings through a short-lived store, picks a path, opens a writer
 * on it and puts a LogFile on top. When no name is given or the open fails, there is no LogFile
 * and sink() stays null.
 */
#include "win32/log_file_sink.h"

#include <stdexcept>
#include <utility>

#include "core/files/rotating_file.h"
#include "core/settings/settings.h"
#include "core/settings/settings_store.h"
#include "win32/settings_place.h"
#include "win32/win32_file_store.h"
#include "win32/win32_writable_files.h"

namespace mvs {
namespace {

/// The full load that follows reports a bad value; this read says nothing.
class QuietLog final : public LogSink {
public:
    void addText1(const std::string& /*text*/) override {}
};

// A reason of "disk full" gives "<ERROR> Log file (disk full; the gateway goes on without it)".
std::string failureLine(const std::string& reason) {
    return "<ERROR> Log file (" + reason + "; the gateway goes on without it)";
}

}  // namespace

WindowsLogFile::WindowsLogFile(const std::filesystem::path& settingsPath,
                               const std::filesystem::path& fallback,
                               std::function<void(const std::string& line)> report) {
    Settings settings = Settings::defaults();
    {
        // The store and its helpers end with this block; only `settings` is carried on.
        QuietLog quiet;
        Win32FileStore files(installedSettingsFolder());
        SettingsStore store(settingsPath, quiet, files);
        loadLogFileSettings(store, settings);
    }
    // The setting wins over the fallback; with both empty, no file is written.
    const std::filesystem::path asked =
        settings.logFile.empty() ? fallback : std::filesystem::path(settings.logFile);
    if (asked.empty()) {
        return;
    }
    // Made absolute first, because a bare name such as "a.ini" has an empty parent path.
    path_ = writtenFilePlace(asked, L"logs", std::filesystem::absolute(settingsPath).parent_path());
    try {
        writer_ = makeLogFileWriter(path_);
    } catch (const std::runtime_error& error) {
        if (report) {
            report(failureLine(error.what()));
        }
        return;
    }
    // The callback takes over `report`, since a write can fail long after this constructor has
    // returned.
    file_ = std::make_unique<LogFile>(
        *writer_, logFileLimitsOf(settings.logMaxMB, settings.logFiles), writer_->startSize(),
        "\r\n", [report = std::move(report)](const std::string& reason) {
            if (report) {
                report(failureLine(reason));
            }
        });
}

}  // namespace mvs
