#pragma once
// Where the fields of the radio's unit reports stand in a frame text (the characters between
// STX and ETX, counted from 1). Version-1 frames address a unit by a 3-character fleet and a
// 4-character id; version-2 frames by a 6-character id alone.

#include <cstddef>
#include <string>
#include <string_view>

#include "core/ports.h"
#include "core/text/text.h"

namespace mvs {

/// Characters from..from+count-1 of a frame; count 0 for a field the frame kind does not have.
struct Field {
    std::size_t from = 0;
    std::size_t count = 0;
};

/// The characters of a field; a field that runs past the end of the frame yields what exists.
inline Bytes take(std::string_view frame, Field field) {
    return field.count == 0 ? Bytes{} : mid(frame, field.from, field.count);
}

/// The unit a report comes from.
struct UnitAddress {
    Bytes fleet;  ///< empty for version-2 reports
    Bytes unitId;
    bool hasFleet = true;

    /// How a log line names the unit: "fleet,id", or the id alone for a report without fleet.
    [[nodiscard]] std::string who() const { return hasFleet ? fleet + "," + unitId : unitId; }
};

inline UnitAddress addressOf(std::string_view frame, Field fleet, Field unit) {
    return {take(frame, fleet), take(frame, unit), fleet.count > 0};
}

struct StatusLayout {
    Field fleet;
    Field unit;
    Field number;
    bool (*hasTableText)(int number);  ///< the status numbers looked up in the status table
};

struct MessageLayout {
    Field fleet;
    Field unit;
    std::size_t textFrom;
};

struct SettingsLayout {
    Field fleet;
    Field unit;
    Field type;
    std::size_t dataFrom;
};

}  // namespace mvs
