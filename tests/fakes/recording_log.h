#pragma once
#include <string>
#include <vector>

#include "core/ports.h"

namespace mvs::test {

/// A log sink that keeps every line in order.
class RecordingLog : public LogSink {
public:
    void addText1(const std::string& text) override { lines.push_back(text); }

    std::vector<std::string> lines;
};

}  // namespace mvs::test
