#include "core/radio/line_settings.h"

#include <array>
#include <string>

#include "core/ports.h"
#include "core/text/text.h"

namespace mvs {
namespace {

/// The settings text split into its four fields, blanks trimmed; missing fields are empty.
std::array<std::string, 4> splitFields(std::string_view text) {
    std::array<std::string, 4> fields;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::size_t comma = text.find(',');
        if (comma == std::string_view::npos || i + 1 == fields.size()) {
            fields.at(i) = trimBlanks(text);
            break;
        }
        fields.at(i) = trimBlanks(text.substr(0, comma));
        text.remove_prefix(comma + 1);
    }
    return fields;
}

/// A numeric field's value, or the default text's when the field is not a number.
double numberOr(const std::string& field, std::string_view fallback) {
    return leadingNumber(isNumeric(field) ? std::string_view(field) : fallback);
}

}  // namespace

std::ostream& operator<<(std::ostream& out, Parity parity) {
    switch (parity) {
        case Parity::None:
            return out << "none";
        case Parity::Odd:
            return out << "odd";
        case Parity::Even:
            return out << "even";
        case Parity::Mark:
            return out << "mark";
        case Parity::Space:
            return out << "space";
    }
    return out << "parity " << static_cast<int>(parity);
}

std::ostream& operator<<(std::ostream& out, StopBits stopBits) {
    switch (stopBits) {
        case StopBits::One:
            return out << "1";
        case StopBits::OnePointFive:
            return out << "1.5";
        case StopBits::Two:
            return out << "2";
    }
    return out << "stop bits " << static_cast<int>(stopBits);
}

std::ostream& operator<<(std::ostream& out, const LineSettings& settings) {
    return out << settings.baudRate << " baud, " << settings.parity << " parity, "
               << settings.dataBits << " data bits, " << settings.stopBits << " stop bits";
}

LineSettings parseLineSettings(std::string_view text) {
    const auto fields = splitFields(text);
    LineSettings settings;

    const auto baud = wholeInt32(numberOr(fields[0], "9600"));
    if (!baud) {
        throw SerialError("Overflow");
    }
    settings.baudRate = *baud;

    const std::string parity = toUpperAscii(fields[1]);
    if (parity == "E") {
        settings.parity = Parity::Even;
    } else if (parity == "M") {
        settings.parity = Parity::Mark;
    } else if (parity == "O") {
        settings.parity = Parity::Odd;
    } else if (parity == "S") {
        settings.parity = Parity::Space;
    } else {
        settings.parity = Parity::None;
    }

    // Data bits are a byte: a value that does not fit 0..255 is an overflow, not a line error.
    const auto dataBits = roundHalfEven(numberOr(fields[2], "8"));
    if (!dataBits || *dataBits < 0 || *dataBits > 255) {
        throw SerialError("Overflow");
    }
    settings.dataBits = static_cast<int>(*dataBits);

    // Stop bits compare the number as written: 1 and 1.5 are the only values besides two.
    const double stopBits = numberOr(fields[3], "2");
    if (stopBits == 1.0) {
        settings.stopBits = StopBits::One;
    } else if (stopBits == 1.5) {
        settings.stopBits = StopBits::OnePointFive;
    } else {
        settings.stopBits = StopBits::Two;
    }
    return settings;
}

}  // namespace mvs
