#include "core/settings/profile.h"

#include <cstdint>
#include <unordered_set>
#include <utility>

#include "core/text/text.h"

namespace mvs {
namespace {

/// Blanks around names and values; a line end never reaches here.
constexpr std::string_view kProfileBlanks = " \t\r\v\f";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kLf = "\n";
constexpr std::string_view kCrLf = "\r\n";
constexpr std::size_t kMebibyte = std::size_t{1024} * 1024;

std::string_view trimProfileBlanks(std::string_view text) {
    return trimAny(text, kProfileBlanks);
}

/// A section's or key's name as look-ups compare it.
std::string nameKey(std::string_view name) {
    return toLowerAscii(trimProfileBlanks(name));
}

/// The index entry of a key: no name holds a line break.
std::string keyLineKey(std::string_view sectionName, std::string_view keyName) {
    return std::string(sectionName) + "\n" + nameKey(keyName);
}

enum class LineKind : std::uint8_t {
    Other,    ///< blank line, comment, or text before any section
    Section,  ///< [name]
    Key,      ///< name=value, or a bare name without a value
};

struct ParsedLine {
    LineKind kind = LineKind::Other;
    std::string_view name;
    std::optional<std::string_view> value;  ///< nullopt for a key line without '='
    std::size_t valueStart = 0;             ///< offset of the value (after '=' and blanks)
};

ParsedLine parseLine(std::string_view content) {
    ParsedLine parsed;
    const auto start = content.find_first_not_of(kProfileBlanks);
    if (start == std::string_view::npos || content[start] == ';') {
        return parsed;
    }
    const std::string_view line = content.substr(start);
    if (line.front() == '[') {
        // A section line runs to its last ']'; without one the line is read as a key line.
        const auto close = line.rfind(']');
        if (close != std::string_view::npos) {
            parsed.kind = LineKind::Section;
            parsed.name = trimProfileBlanks(line.substr(1, close - 1));
            return parsed;
        }
    }
    parsed.kind = LineKind::Key;
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) {
        parsed.name = trimProfileBlanks(line);
        return parsed;
    }
    parsed.name = trimProfileBlanks(line.substr(0, equals));
    parsed.value = trimProfileBlanks(line.substr(equals + 1));
    // A rewritten value keeps the blanks the file has after the '='.
    const auto valueOffset = line.find_first_not_of(kProfileBlanks, equals + 1);
    parsed.valueStart = start + (valueOffset == std::string_view::npos ? line.size() : valueOffset);
    return parsed;
}

/// One pair of matching single or double quotes around a value is not part of it.
std::string_view withoutQuotes(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

bool breaksLines(std::string_view text) {
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

bool canWrite(std::string_view section, std::string_view key, std::string_view value) {
    const std::string_view trimmedSection = trimProfileBlanks(section);
    const std::string_view trimmedKey = trimProfileBlanks(key);
    const bool sectionOk = !trimmedSection.empty() && !breaksLines(section) &&
                           section.find(']') == std::string_view::npos;
    const bool keyOk = !trimmedKey.empty() && !breaksLines(key) &&
                       key.find('=') == std::string_view::npos && trimmedKey.front() != ';' &&
                       trimmedKey.front() != '[';
    return sectionOk && keyOk && !breaksLines(value);
}

}  // namespace

bool sameName(std::string_view a, std::string_view b) {
    return nameKey(a) == nameKey(b);
}

ProfileDocument ProfileDocument::load(const FileStore& files, const std::filesystem::path& file) {
    FileRead read = files.readWhole(file, kMaxProfileFileSize);
    switch (read.outcome) {
        case FileRead::Outcome::Read:
            return fromText(read.text);
        case FileRead::Outcome::Missing:
            return {};
        case FileRead::Outcome::TooLarge:
            throw ProfileError("cannot read " + file.string() + ": larger than " +
                               std::to_string(kMaxProfileFileSize / kMebibyte) + " MiB");
        case FileRead::Outcome::Failed:
            break;
    }
    throw ProfileError("cannot read " + file.string() + ": " + read.reason);
}

ProfileDocument ProfileDocument::fromText(std::string_view text) {
    ProfileDocument document;
    if (text.starts_with(kUtf8Bom)) {
        document.bom_ = kUtf8Bom;
        text.remove_prefix(kUtf8Bom.size());
    }
    while (!text.empty()) {
        const auto newline = text.find('\n');
        std::string_view content = text.substr(0, newline);
        LineEnd end = LineEnd::None;
        if (newline == std::string_view::npos) {
            text = {};
        } else {
            text.remove_prefix(newline + 1);
            end = LineEnd::Lf;
            if (content.ends_with('\r')) {
                content.remove_suffix(1);
                end = LineEnd::CrLf;
            }
        }
        document.lines_.push_back({std::string(content), end});
    }
    return document;
}

ProfileDocument::KeyLines ProfileDocument::indexKeyLines() const {
    KeyLines index;
    std::unordered_set<std::string> sectionsSeen;
    std::optional<std::string> section;  ///< the section whose keys count, by its name key
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const ParsedLine parsed = parseLine(lines_[i].content);
        if (parsed.kind == LineKind::Section) {
            std::string name = nameKey(parsed.name);
            // Only the first section of a name counts.
            section.reset();
            if (sectionsSeen.insert(name).second) {
                section = std::move(name);
            }
        } else if (section && parsed.kind == LineKind::Key) {
            index.emplace(keyLineKey(*section, parsed.name), i);  // the first key of a name
        }
    }
    return index;
}

std::optional<std::size_t> ProfileDocument::findKeyLine(std::string_view section,
                                                        std::string_view key) const {
    if (!keyLines_) {
        keyLines_ = indexKeyLines();
    }
    const auto found = keyLines_->find(keyLineKey(nameKey(section), key));
    if (found == keyLines_->end()) {
        return std::nullopt;
    }
    return found->second;
}

std::optional<std::string> ProfileDocument::find(std::string_view section,
                                                 std::string_view key) const {
    const auto index = findKeyLine(section, key);
    if (!index) {
        return std::nullopt;
    }
    const ParsedLine parsed = parseLine(lines_[*index].content);
    if (!parsed.value) {
        return std::nullopt;
    }
    return std::string(withoutQuotes(*parsed.value));
}

bool ProfileDocument::contains(std::string_view section, std::string_view key) const {
    return findKeyLine(section, key).has_value();
}

bool ProfileDocument::set(std::string_view section, std::string_view key, std::string_view value) {
    if (!canWrite(section, key, value)) {
        return false;
    }
    keyLines_.reset();
    const auto insertAt = [this](std::size_t index, std::string content) {
        if (index > 0 && lines_[index - 1].end == LineEnd::None) {
            lines_[index - 1].end = LineEnd::CrLf;
        }
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(index),
                      Line{std::move(content), LineEnd::CrLf});
    };
    const std::string keyLine = std::string(trimProfileBlanks(key)) + "=" + std::string(value);

    std::optional<std::size_t> sectionLine;
    std::size_t endOfKeys = 0;  // the index after the section's last key line
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const ParsedLine parsed = parseLine(lines_[i].content);
        if (parsed.kind == LineKind::Section) {
            if (sectionLine) {
                break;
            }
            if (sameName(parsed.name, section)) {
                sectionLine = i;
                endOfKeys = i + 1;
            }
        } else if (sectionLine && parsed.kind == LineKind::Key) {
            if (sameName(parsed.name, key)) {
                std::string& content = lines_[i].content;
                if (parsed.value) {
                    // Everything before the value stays as the file spelled it.
                    content.replace(parsed.valueStart, std::string::npos, value);
                } else {
                    content.append("=").append(value);
                }
                return true;
            }
            endOfKeys = i + 1;
        }
    }
    if (sectionLine) {
        insertAt(endOfKeys, keyLine);
        return true;
    }
    insertAt(lines_.size(), "[" + std::string(trimProfileBlanks(section)) + "]");
    insertAt(lines_.size(), keyLine);
    return true;
}

std::string ProfileDocument::text() const {
    std::string out = bom_;
    for (const Line& line : lines_) {
        out += line.content;
        out += line.end == LineEnd::CrLf ? kCrLf : line.end == LineEnd::Lf ? kLf : "";
    }
    return out;
}

void ProfileDocument::save(FileStore& files, const std::filesystem::path& file) const {
    if (auto error = files.replace(file, text())) {
        throw ProfileError(*error);
    }
}

std::string readProfileString(const FileStore& files, const std::filesystem::path& file,
                              std::string_view section, std::string_view key,
                              std::string_view defaultValue, std::size_t bufferSize) {
    return profileString(ProfileDocument::load(files, file), section, key, defaultValue,
                         bufferSize);
}

std::string profileString(const ProfileDocument& document, std::string_view section,
                          std::string_view key, std::string_view defaultValue,
                          std::size_t bufferSize) {
    std::optional<std::string> value = document.find(section, key);
    if (!value || value->empty()) {
        const auto last = defaultValue.find_last_not_of(' ');
        value = std::string(defaultValue.substr(0, last == std::string_view::npos ? 0 : last + 1));
    }
    if (bufferSize == 0) {
        return {};
    }
    if (value->size() > bufferSize - 1) {
        value->resize(bufferSize - 1);
    }
    return *value;
}

void writeProfileString(FileStore& files, const std::filesystem::path& file,
                        std::string_view section, std::string_view key, std::string_view value) {
    ProfileDocument document = ProfileDocument::load(files, file);
    if (!document.set(section, key, value)) {
        throw ProfileError("cannot write [" + std::string(section) + "] " + std::string(key) +
                           " to " + file.string() + ": the name or value holds a line break");
    }
    document.save(files, file);
}

}  // namespace mvs
