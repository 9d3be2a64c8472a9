#pragma once
// What the fault tests make and measure: radio scripts too large to keep beside the tests, the
// kernel's queues of a loopback connection, a port nobody listens on, and how long a recovery
// took.

#include <QHostAddress>
#include <QTcpServer>
#include <cctype>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <random>
#include <sstream>
#include <string>

namespace mvs::test {

/// The text of numbered short message `n`, as the server prints it.
inline std::string numberedReportText(int n) {
    std::ostringstream text;
    text << "Report " << std::setw(6) << std::setfill('0') << n
         << " of the burst, sent back to back";
    return text.str();
}

/// A radio script of `count` short messages from fleet 100 unit 1000, numbered from 1, each a
/// frame of about 60 bytes.
inline std::filesystem::path writeNumberedReports(const std::filesystem::path& file, int count) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    for (int n = 1; n <= count; ++n) {
        out << "F1001000" << numberedReportText(n) << "00\n";
    }
    return file;
}

/// One byte of a script's data line: letters and digits as they are, anything else escaped.
inline void writeScriptByte(std::ostream& out, unsigned char byte) {
    if (std::isalnum(byte) != 0) {
        out << static_cast<char>(byte);
        return;
    }
    static constexpr const char* kHex = "0123456789ABCDEF";
    out << "\\x" << kHex[byte >> 4U] << kHex[byte & 0x0FU];
}

/// A radio script: an STX, then `size` random bytes holding neither STX nor ETX (a frame that
/// never ends), then the frames of `after`, one a line.
inline std::filesystem::path writeBabble(const std::filesystem::path& file, std::size_t size,
                                         const std::string& after) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    std::mt19937 random(20261215);
    std::uniform_int_distribution<int> byte(0, 255);
    out << "raw <STX>\n";
    constexpr std::size_t kPerLine = 1024;
    for (std::size_t written = 0; written < size;) {
        out << "raw ";
        for (std::size_t i = 0; i < kPerLine && written < size;) {
            const auto value = static_cast<unsigned char>(byte(random));
            if (value == 0x02 || value == 0x03) {
                continue;
            }
            writeScriptByte(out, value);
            ++i;
            ++written;
        }
        out << "\n";
    }
    out << after;
    return file;
}

/// Bytes the kernel holds unsent or unacknowledged on the established loopback connections to
/// `port`: more than nothing only while the peer's receive window is closed.
inline std::size_t sendQueueTo(std::uint16_t port) {
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);  // the heading
    std::size_t queued = 0;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot;
        std::string local;
        std::string remote;
        std::string state;
        std::string queues;
        fields >> slot >> local >> remote >> state >> queues;
        const auto colon = remote.find(':');
        if (colon == std::string::npos || state != "01" ||
            std::stoul(remote.substr(colon + 1), nullptr, 16) != port) {
            continue;
        }
        queued += std::stoul(queues.substr(0, queues.find(':')), nullptr, 16);
    }
    return queued;
}

/// A line of /proc/PID/status, such as "VmHWM:     12345 kB", for the figures of a run.
inline std::string processStatusLine(long long pid, const std::string& key) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(key + ":")) {
            return line;
        }
    }
    return key + ": (not found)";
}

/// A loopback port that was free a moment ago: a connection to it is refused.
inline std::uint16_t closedLoopbackPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const auto port = probe.serverPort();
    probe.close();
    return port;
}

/// Seconds since `start`, and a line in the test's output for the reliability notes.
inline double reportSeconds(const char* what, std::chrono::steady_clock::time_point start) {
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cout << "[figure] " << what << ": " << std::fixed << std::setprecision(1) << seconds
              << " s\n";
    return seconds;
}

}  // namespace mvs::test
