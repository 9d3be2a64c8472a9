#include "core/log/event_log.h"

#include <algorithm>
#include <string_view>

#include "core/log/log_text.h"

namespace mvs {
namespace {

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

void EventLog::addSink(LogLineSink& sink) {
    if (std::find(sinks_.begin(), sinks_.end(), &sink) == sinks_.end()) {
        sinks_.push_back(&sink);
    }
}

void EventLog::removeSink(LogLineSink& sink) {
    sinks_.erase(std::remove(sinks_.begin(), sinks_.end(), &sink), sinks_.end());
}

void EventLog::addText1(const std::string& text) {
    if (attention_ != nullptr) {
        attention_->beforeLine();
        if (startsWith(text, "<ERROR>")) {
            if (!attention_->isWarningOpen()) {
                attention_->beep(Beep::Information);
            }
            if (!firstErrorShown_) {
                firstErrorShown_ = attention_->showFirstError(text);
            }
        } else if (startsWith(text, "<WARNING>")) {
            if (!attention_->isWarningOpen()) {
                attention_->beep(Beep::Exclamation);
            }
        }
    }
    const std::string line = logTimeStamp(clock_, clock_.wallNow()) + " " + text;
    // A sink may log in turn (a window that loads on its first line): walk a copy.
    const std::vector<LogLineSink*> sinks = sinks_;
    for (LogLineSink* sink : sinks) {
        sink->logLine(line);
    }
}

}  // namespace mvs
