// Any text as a profile document, held in memory, and one key written into it. The document
// must give back its text byte for byte; a write must change what its own key reads and
// nothing that any other key reads, and the written text must read the same when parsed again.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/settings/profile.h"
#include "core/text/text.h"
#include "fuzz_checks.h"

namespace mvs::fuzz {
namespace {

constexpr std::string_view kBlanks = " \t\r\v\f";

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

std::string nameOf(std::string_view text) {
    return toLowerAscii(trimmed(text));
}

using Probe = std::pair<std::string, std::string>;

/// Section and key names to look up: a few of the settings file's own, and a rough reading of
/// the document's lines ("[name]" opens a section, "name=" names a key in it).
std::vector<Probe> probesOf(std::string_view text) {
    std::vector<Probe> probes{{"COM", "Port"},        {"Server", "Password"},
                              {"server", "TCP Port"}, {"Messages", "Status5"},
                              {"Window", "X"},        {"", ""}};
    std::string section;
    while (!text.empty() && probes.size() < 40) {
        const auto end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        const std::string_view content = trimmed(line);
        if (content.starts_with('[')) {
            section = std::string(content.substr(1, content.find(']') - 1));
        } else if (const auto equals = content.find('='); equals != std::string_view::npos) {
            probes.emplace_back(section, std::string(content.substr(0, equals)));
        }
    }
    return probes;
}

std::vector<std::optional<std::string>> lookUp(const ProfileDocument& document,
                                               const std::vector<Probe>& probes) {
    std::vector<std::optional<std::string>> values;
    values.reserve(probes.size());
    for (const auto& [section, key] : probes) {
        values.push_back(document.find(section, key));
    }
    return values;
}

std::string_view withoutQuotes(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

}  // namespace
}  // namespace mvs::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mvs;
    using namespace mvs::fuzz;
    FuzzedDataProvider input(data, size);
    const std::string section = input.ConsumeRandomLengthString(24);
    const std::string key = input.ConsumeRandomLengthString(24);
    const std::string value = input.ConsumeRandomLengthString(80);
    const std::string text = input.ConsumeRemainingBytesAsString();

    ProfileDocument document = ProfileDocument::fromText(text);
    require(document.text() == text, "the document does not give back its text");

    const std::vector<Probe> probes = probesOf(text);
    const auto before = lookUp(document, probes);
    if (!document.set(section, key, value)) {
        require(document.text() == text, "a refused write changed the document");
        return 0;
    }

    const auto written = document.find(section, key);
    require(written == std::string(withoutQuotes(trimmed(value))),
            "the written key does not read its value");
    const auto after = lookUp(document, probes);
    for (std::size_t i = 0; i < probes.size(); ++i) {
        const bool sameKey =
            nameOf(probes[i].first) == nameOf(section) && nameOf(probes[i].second) == nameOf(key);
        require(sameKey || after[i] == before[i], "a write changed another key");
    }

    const ProfileDocument reparsed = ProfileDocument::fromText(document.text());
    require(lookUp(reparsed, probes) == after && reparsed.find(section, key) == written,
            "the written text reads differently");
    return 0;
}
