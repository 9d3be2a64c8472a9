#include "radio/fleet.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace mvs::tools {
namespace {

/// Where the fleet drives around, in degrees.
constexpr double kHomeLatitude = 49.3343;
constexpr double kHomeLongitude = -123.0685;

/// A number with `decimals` decimals, zero-padded to `width` characters.
std::string fixed(double value, int width, int decimals) {
    std::array<char, 64> text{};
    std::snprintf(text.data(), text.size(), "%0*.*f", width, decimals, value);
    return text.data();
}

/// A whole number of at least `width` digits, zero-padded.
std::string digits(int value, int width) {
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%0*d", width, value);
    return text.data();
}

/// An angle in degrees as NMEA writes it: whole degrees (2 or 3 digits), then minutes.
std::string nmeaAngle(double degrees, int degreeDigits) {
    const double magnitude = std::fabs(degrees);
    const int whole = static_cast<int>(magnitude);
    const double minutes = (magnitude - whole) * 60.0;
    return digits(whole, degreeDigits) + fixed(minutes, 7, 4);
}

/// Where one unit is at one moment, in the fields that the sentences share.
struct Fix {
    std::string time;  ///< hhmmss
    std::string date;  ///< ddmmyy
    std::string latitude;
    std::string northSouth;
    std::string longitude;
    std::string eastWest;
    std::string speed;   ///< knots
    std::string course;  ///< degrees

    /// The fields of an RMC sentence after its tag: time to magnetic variation.
    [[nodiscard]] std::string rmcFields() const {
        return time + ",A," + latitude + "," + northSouth + "," + longitude + "," + eastWest + "," +
               speed + "," + course + "," + date + ",,";
    }
    [[nodiscard]] std::string rmc() const { return withChecksum("$GPRMC," + rmcFields()); }
    [[nodiscard]] std::string gga() const {
        return withChecksum("$GPGGA," + time + ".00," + latitude + "," + northSouth + "," +
                            longitude + "," + eastWest + ",1,08,0.9,12.3,M,-16.8,M,,");
    }
};

/// Unit `unit` of the fleet in round `round`: each unit drives its own circle around home.
Fix fixOf(unsigned unit, unsigned round, const std::tm& utc) {
    // Degrees counter-clockwise from east; 12 degrees a round, the units spread evenly.
    const double degrees = std::fmod(round * 12.0 + unit * 72.0, 360.0);
    const double angle = degrees * std::numbers::pi / 180.0;
    const double latitude = kHomeLatitude + 0.004 * std::sin(angle);
    const double longitude = kHomeLongitude + 0.006 * std::cos(angle);
    // Driving counter-clockwise, a unit heads 90 degrees ahead of its angle; a compass counts
    // clockwise from north.
    const double heading = std::fmod(360.0 - degrees, 360.0);
    return Fix{
        .time = digits(utc.tm_hour, 2) + digits(utc.tm_min, 2) + digits(utc.tm_sec, 2),
        .date = digits(utc.tm_mday, 2) + digits(utc.tm_mon + 1, 2) + digits(utc.tm_year % 100, 2),
        .latitude = nmeaAngle(latitude, 2),
        .northSouth = latitude >= 0 ? "N" : "S",
        .longitude = nmeaAngle(longitude, 3),
        .eastWest = longitude >= 0 ? "E" : "W",
        .speed = fixed(12.5 + unit, 5, 1),
        .course = fixed(heading, 5, 1),
    };
}

}  // namespace

std::string nmeaChecksum(std::string_view sentence) {
    unsigned sum = 0;
    for (std::size_t i = 1; i < sentence.size() && sentence[i] != '*'; ++i) {
        sum ^= static_cast<unsigned char>(sentence[i]);
    }
    std::array<char, 4> hex{};
    std::snprintf(hex.data(), hex.size(), "%02X", sum);
    return hex.data();
}

std::string withChecksum(std::string_view sentence) {
    return std::string(sentence) + "*" + nmeaChecksum(sentence);
}

std::vector<Bytes> Fleet::nextRound(const std::tm& utc) {
    const unsigned round = round_++;
    std::vector<Bytes> frames;
    // Fleet 100, units 1000 and 1001, address version-1 style; the others by a 6-digit id.
    const Fix lds = fixOf(0, round, utc);
    frames.push_back(radioFrame(withChecksum("$PKLDS," + lds.rmcFields() + ",100,1000,00")));
    const Fix lid = fixOf(1, round, utc);
    frames.push_back(radioFrame(withChecksum("$PKLID,00,100,1001,00") + "\r" + lid.rmc()));
    const Fix nds = fixOf(2, round, utc);
    frames.push_back(radioFrame(withChecksum("$PKNDS," + nds.rmcFields() + ",200001,00")));
    const Fix nid = fixOf(3, round, utc);
    frames.push_back(radioFrame(withChecksum("$PKNID,00,200002,00") + "\r" + nid.rmc()));
    const Fix p25 = fixOf(4, round, utc);
    frames.push_back(radioFrame(withChecksum("$PP25,123456,00") + "\r" +
                                (round % 2 == 0 ? p25.rmc() : p25.gga())));
    frames.push_back(radioFrame(otherReport(round % kOtherReports)));
    return frames;
}

std::string Fleet::otherReport(unsigned index) const {
    // A version-2 radio ends each message text with two characters of its own.
    const std::string end = protocol_ == 2 ? "00" : "";
    switch (index) {
        case 0:
            return "E100100012";  // fleet 100, unit 1000, status 12
        case 1:
        case 2:
            return "gE200001000000150";  // status 150, then the same again: a repeat
        case 3:
            return "gE200002000000224";  // status 224, an emergency
        case 4:
            return "F1001000On my way" + end;
        case 5:
            return "gF200001000000\xABREPLY:5" + end;  // a reply with status text 5
        case 6:
            return "G1001001Delivery done at the north gate, returning to base" + end;
        case 7:
            return "gG200002000000Road closed on 5th street, taking a detour" + end;
        case 8:
            return "R11001000CH=01,PWR=H";
        case 9:
            return "gR1200001CH=02,PWR=L";
        case 10:
            // Trunked group call on talk group 0101 from unit 123456, secure, NAC 293.
            return "fH100010112345601293";
        default:
            return "F1001001\xABreply:7" + end;
    }
}

}  // namespace mvs::tools
