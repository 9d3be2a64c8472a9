#include "core/settings/settings_store.h"

#include <utility>

#include "core/settings/profile.h"
#include "core/text/text.h"

namespace mvs {

std::string TrimAtNull(std::string_view text) {
    return trimBlanks(text.substr(0, text.find('\0')));
}

SettingsStore::SettingsStore(std::filesystem::path iniPath, LogSink& log, FileStore& files)
    : iniPath_(std::move(iniPath)), log_(log), files_(files) {}

void SettingsStore::logError(std::string_view procedure, std::string_view description) {
    log_.addText1("<ERROR> " + std::string(procedure) + " (" + std::string(description) + ")");
}

std::optional<std::string> SettingsStore::readRaw(std::string_view section, std::string_view key,
                                                  std::string_view defaultText,
                                                  std::string_view procedure) {
    try {
        std::string value = profileString(document(), section, key, defaultText);
        readFailing_ = false;
        return TrimAtNull(value);
    } catch (const ProfileError& error) {
        // Marked before the log line: writing it may read settings again (the log's window
        // loads its placement), and those reads fail the same way.
        if (!std::exchange(readFailing_, true)) {
            logError(procedure, error.what());
        }
        return std::nullopt;
    }
}

const ProfileDocument& SettingsStore::document() {
    if (sharedReads_ > 0 && sharedError_) {
        throw ProfileError(*sharedError_);
    }
    if (sharedReads_ > 0 && document_) {
        return *document_;
    }
    try {
        document_ = ProfileDocument::load(files_, iniPath_);
    } catch (const ProfileError& error) {
        if (sharedReads_ > 0) {
            sharedError_ = error.what();
        }
        throw;
    }
    return *document_;
}

SettingsStore::SharedRead::SharedRead(SettingsStore& store) : store_(store) {
    // What an earlier single read left is not shared: the file is read again, once.
    if (store_.sharedReads_++ == 0) {
        store_.document_.reset();
        store_.sharedError_.reset();
    }
}

SettingsStore::SharedRead::~SharedRead() {
    if (--store_.sharedReads_ == 0) {
        store_.document_.reset();
        store_.sharedError_.reset();
    }
}

bool SettingsStore::GetSettingBool(std::string_view section, std::string_view key,
                                   bool defaultValue) {
    const auto raw = readRaw(section, key, flagText(defaultValue), "GetSettingBool");
    if (!raw || raw->empty()) {
        return defaultValue;
    }
    const std::string lower = toLowerAscii(*raw);
    return lower != "false" && lower != "0";
}

std::int32_t SettingsStore::GetSettingInt(std::string_view section, std::string_view key,
                                          std::int32_t defaultValue) {
    const auto raw = readRaw(section, key, std::to_string(defaultValue), "GetSettingInt");
    if (!raw || raw->empty()) {
        return defaultValue;
    }
    const auto value = wholeInt32(leadingNumber(*raw));
    if (!value) {
        logError("GetSettingInt", "Overflow in [" + std::string(section) + "] " + std::string(key));
        return defaultValue;
    }
    return *value;
}

std::string SettingsStore::GetSettingStr(std::string_view section, std::string_view key,
                                         std::string_view defaultValue) {
    const auto raw = readRaw(section, key, defaultValue, "GetSettingStr");
    if (!raw || raw->empty()) {
        return std::string(defaultValue);
    }
    return *raw;
}

bool SettingsStore::WriteSetting(std::string_view section, std::string_view key,
                                 std::string_view value) {
    return writeEntries({{std::string(section), std::string(key), std::string(value)}},
                        "WriteSetting");
}

bool SettingsStore::writeEntries(const std::vector<SettingEntry>& entries,
                                 std::string_view procedure) {
    try {
        ProfileDocument document = ProfileDocument::load(files_, iniPath_);
        for (const SettingEntry& entry : entries) {
            // One value that would break the file's lines is left out; the others are written.
            if (!document.set(entry.section, entry.key, entry.value)) {
                logError(procedure, "cannot write [" + entry.section + "] " + entry.key +
                                        ": the name or value holds a line break");
            }
        }
        document.save(files_, iniPath_);
        writeFailing_ = false;
        if (sharedReads_ > 0) {
            document_ = std::move(document);
            sharedError_.reset();
        }
        return true;
    } catch (const ProfileError& error) {
        if (!std::exchange(writeFailing_, true)) {
            logError(procedure, error.what());
        }
        return false;
    }
}

bool SettingsStore::hasKey(std::string_view section, std::string_view key) {
    try {
        return document().contains(section, key);
    } catch (const ProfileError&) {
        return false;  // the write that follows reports the file
    }
}

}  // namespace mvs
