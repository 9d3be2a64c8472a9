#pragma once
// The settings the gateway runs with, held in memory. Loading and saving them through the
// settings file lives beside this struct.

#include <array>
#include <cstdint>
#include <string>

namespace mvs {

inline constexpr int kConnectionCount = 2;    ///< 0 the primary server, 1 the e-mail server
inline constexpr int kStatusTableSize = 227;  ///< status numbers 0..226

/// True for the status numbers that have a text in the table: 1..207 and 224..226.
constexpr bool isStatusTableNumber(int n) {
    return (n >= 1 && n <= 207) || (n >= 224 && n <= 226);
}

struct Settings {
    std::int16_t comPort = 1;
    bool debugMode = false;
    std::string comSettings = "9600,n,8,2";
    bool version2 = true;
    /// Linux: a device path that, when not empty, stands in for the COM port number's device.
    std::string comDevice;
    std::array<std::int32_t, kConnectionCount> serverPort{3607, 3607};
    std::array<std::string, kConnectionCount> serverIP{"127.0.0.1", "127.0.0.1"};
    std::array<std::string, kConnectionCount> serverPassword;
    bool separateEmail = false;
    std::int32_t statusTimeout = 60;
    std::array<std::string, kStatusTableSize> statusText;
    std::array<bool, kStatusTableSize> statusHigh{};

    /// The defaults of a run without a settings file, status table included.
    static Settings defaults() {
        Settings s;
        for (int n = 0; n < kStatusTableSize; ++n) {
            if (!isStatusTableNumber(n)) {
                continue;
            }
            const auto i = static_cast<std::size_t>(n);
            s.statusText[i] = "Status=" + std::to_string(n);
            s.statusHigh[i] = n >= 224;
        }
        s.statusText[224] = "Emergency";
        s.statusText[225] = "Man-Down Emergency";
        s.statusText[226] = "Emergency Terminated";
        return s;
    }
};

}  // namespace mvs
