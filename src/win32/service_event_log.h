#pragma once
// The Windows service's lines in the Windows event log (Application, source "mvsource"): the
// start, the errors and the warnings, which an administrator looks for in Event Viewer. Radio
// and server traffic stays out of it: a busy fleet would fill the log in a day.

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/log/event_log.h"

namespace mvs {

/// The source the service's events carry, and the service's own name.
inline constexpr std::wstring_view kServiceName = L"mvsource";

/// The event type a stamped log line goes to the event log as: error, warning, or information
/// for the start line; nullopt for every other line.
std::optional<WORD> eventTypeOfLine(std::string_view stampedLine);

/// The line as an event's text: the event log stamps its own time, so the log's is dropped.
std::wstring eventTextOfLine(std::string_view stampedLine);

/// A registered event source (RegisterEventSourceW), deregistered when it goes.
class EventSource {
public:
    explicit EventSource(std::wstring_view name);
    EventSource(const EventSource&) = delete;
    EventSource& operator=(const EventSource&) = delete;
    EventSource(EventSource&&) = delete;
    EventSource& operator=(EventSource&&) = delete;
    ~EventSource();

    [[nodiscard]] bool registered() const { return handle_ != nullptr; }
    /// One event of `type` whose text is `text` (the message file's "%1"). False when the
    /// system refused it.
    bool report(WORD type, const std::wstring& text) const;

private:
    HANDLE handle_ = nullptr;
};

/// The log's sink into the event log: only the lines eventTypeOfLine picks.
class EventLogSink final : public LogLineSink {
public:
    using Writer = std::function<void(WORD type, const std::wstring& text)>;

    /// `write` is called for each picked line (EventSource::report for the service).
    explicit EventLogSink(Writer write) : write_(std::move(write)) {}
    void logLine(const std::string& line) override;

private:
    Writer write_;
};

}  // namespace mvs
