#pragma once
// A small fleet that moves around and reports, as a base radio passes its reports on: location
// sentences of every kind, statuses, messages, settings and P25 reports.

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "core/ports.h"
#include "core/radio/radio_framer.h"

namespace mvs::tools {

/// The NMEA checksum of a sentence: the XOR of its bytes after the "$" up to the first "*" (or
/// the end), as two upper-case hexadecimal digits.
std::string nmeaChecksum(std::string_view sentence);
/// The sentence with "*" and its checksum appended.
std::string withChecksum(std::string_view sentence);

class Fleet {
public:
    /// Protocol 2 radios end every message text with two further characters.
    explicit Fleet(int protocol) : protocol_(protocol) {}

    /// The frames of the next round, reported at the UTC time `utc`: a position of each unit
    /// (one unit per location sentence kind), then one other report, taken in turn from a list
    /// of statuses (a repeat and an emergency among them), messages, settings and P25 reports.
    std::vector<Bytes> nextRound(const std::tm& utc);

    /// How many rounds it takes until every other report has been sent once.
    static constexpr unsigned kOtherReports = 12;

private:
    [[nodiscard]] std::string otherReport(unsigned index) const;

    int protocol_;
    unsigned round_ = 0;
};

}  // namespace mvs::tools
