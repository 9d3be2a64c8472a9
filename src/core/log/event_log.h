#pragma once
// The event log: every line the gateway logs, from the first settings error before the engine
// exists to the last line of the shutdown, passes through one EventLog. It stamps the line,
// applies the sound and first-error rules, and hands the stamped line to each of its sinks (the
// window's list, standard output, the monitor's ring). Sinks only display or keep lines.

#include <string>
#include <vector>

#include "core/ports.h"

namespace mvs {

/// One place a stamped line goes: "yyyy/mm/dd hh:mm:ss " then the text's bytes unchanged.
class LogLineSink {
public:
    virtual ~LogLineSink() = default;
    virtual void logLine(const std::string& line) = 0;
};

/// What the log asks of whoever faces the operator.
class LogAttention {
public:
    virtual ~LogAttention() = default;
    /// Called before each line is stamped; the window's first line loads it, and loading logs
    /// "<START> Waiting for data..." ahead of the line that caused it.
    virtual void beforeLine() {}
    /// An open no-connection warning sounds on its own; lines logged meanwhile stay quiet.
    [[nodiscard]] virtual bool isWarningOpen() const = 0;
    virtual void beep(Beep kind) = 0;
    /// The run's first "<ERROR>" line (`text` without its stamp). Returns whether it was shown
    /// to the operator; the next error is offered until one is.
    virtual bool showFirstError(const std::string& text) = 0;
};

class EventLog final : public LogSink {
public:
    explicit EventLog(const Clock& clock) : clock_(clock) {}

    /// Sinks and the attention must outlive their registration.
    void addSink(LogLineSink& sink);
    void removeSink(LogLineSink& sink);
    void setAttention(LogAttention* attention) { attention_ = attention; }

    /// Logs one line: an "<ERROR>" line beeps (information) and may be shown as the first
    /// error, a "<WARNING>" line beeps (exclamation), both only while no warning is open.
    void addText1(const std::string& text) override;

private:
    const Clock& clock_;
    std::vector<LogLineSink*> sinks_;
    LogAttention* attention_ = nullptr;
    bool firstErrorShown_ = false;
};

}  // namespace mvs
