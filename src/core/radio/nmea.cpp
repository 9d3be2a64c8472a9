#include "core/radio/nmea.h"

#include <array>

#include "core/text/text.h"

namespace mvs {

Bytes getCSVField(Bytes& line) {
    const auto comma = line.find(',');
    if (comma == Bytes::npos) {
        Bytes field;
        field.swap(line);
        return field;
    }
    Bytes field = trimBlanks(std::string_view(line).substr(0, comma));
    line.erase(0, comma + 1);
    return field;
}

std::string_view sentenceEnd(std::string_view sentence) {
    return sentence.substr(0, sentence.find('\r'));
}

Bytes withNmeaChecksum(std::string_view sentence) {
    const std::string_view body = sentence.substr(0, sentence.find('*'));
    unsigned checksum = 0;
    for (const char c : body.substr(body.empty() ? 0 : 1)) {
        checksum ^= static_cast<unsigned char>(c);
    }
    constexpr std::string_view kHexDigits = "0123456789ABCDEF";
    Bytes out(body);
    out += '*';
    out += kHexDigits[checksum >> 4U];
    out += kHexDigits[checksum & 0x0FU];
    return out;
}

}  // namespace mvs
