/*
 * Picks log lines by the tag that follows their time stamp and writes them as events of a
 * registered source. EventLogSink::logLine asks for the event type first, and only for a tagged
 * line converts the text to UTF-16 and calls its writer.
 */
#include "win32/service_event_log.h"

#include <array>
#include <utility>

#include "service_messages.h"
#include "win32/system_text.h"

namespace mvs {
namespace {

/// "yyyy/mm/dd hh:mm:ss ": what the log puts before each line's text.
constexpr std::size_t kStampLength = 20;

struct TagType {
    std::string_view tag;
    WORD type;
};

constexpr std::array<TagType, 3> kEventTags{{
    {"<ERROR>", EVENTLOG_ERROR_TYPE},
    {"<WARNING>", EVENTLOG_WARNING_TYPE},
    {"<START>", EVENTLOG_INFORMATION_TYPE},
}};

std::string_view textOf(std::string_view stampedLine) {
    // A line shorter than the stamp is taken whole, since substr would throw on a start beyond the
    // end.
    return stampedLine.size() >= kStampLength ? stampedLine.substr(kStampLength) : stampedLine;
}

}  // namespace

std::optional<WORD> eventTypeOfLine(std::string_view stampedLine) {
    const std::string_view text = textOf(stampedLine);
    for (const TagType& entry : kEventTags) {
        // The tag has to open the text; one further along does not count.
        if (text.starts_with(entry.tag)) {
            return entry.type;
        }
    }
    return std::nullopt;
}

std::wstring eventTextOfLine(std::string_view stampedLine) {
    return utf16Of(textOf(stampedLine));
}

EventSource::EventSource(std::wstring_view name)
    : handle_(::RegisterEventSourceW(nullptr, std::wstring(name).c_str())) {}

EventSource::~EventSource() {
    if (handle_ != nullptr) {
        ::DeregisterEventSource(handle_);
    }
}

bool EventSource::report(WORD type, const std::wstring& text) const {
    if (handle_ == nullptr) {
        return false;
    }
    // ReportEventW takes an array of pointers; this one borrows the caller's text for the length
    // of the call.
    std::array<LPCWSTR, 1> strings{text.c_str()};
    return ::ReportEventW(handle_, type, 0, MSG_LOG_LINE, nullptr,
                          static_cast<WORD>(strings.size()), 0, strings.data(), nullptr) != 0;
}

void EventLogSink::logLine(const std::string& line) {
    // An empty writer drops the line, because calling an empty std::function throws.
    if (const auto type = eventTypeOfLine(line); type && write_) {
        write_(*type, eventTextOfLine(line));
    }
}

}  // namespace mvs
