#pragma once
// Waits of the serial port tests of both platforms, each with a deadline: a condition looked at
// every millisecond, the bytes a port reads until enough have come, the text of a SerialError.

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "core/ports.h"

namespace mvs::test {

/// Waits until `condition` holds, looking every millisecond; false when the time runs out.
template <class Condition>
bool pollUntil(Condition condition,
               std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

/// What `port` reads until `count` bytes have come or the time runs out.
inline Bytes readFromPort(SerialPort& port, std::size_t count,
                          std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) {
    Bytes data;
    pollUntil(
        [&] {
            data += port.CommRead();
            return data.size() >= count;
        },
        timeout);
    return data;
}

/// The text of the SerialError that `call` throws; nullopt when it throws none.
inline std::optional<std::string> serialErrorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const SerialError& error) {
        return error.what();
    }
    return std::nullopt;
}

}  // namespace mvs::test
