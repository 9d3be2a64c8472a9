#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/ports.h"

namespace mvs::test {

/// A socket in memory. A test sets its state, queues what the server sends in `incoming`, reads
/// what the engine sent in `sent`, and makes the next connects fail to start with `failConnect`.
/// Events (connect, close, error, data arrival) are raised by the test calling the engine.
class FakeSocket : public Socket {
public:
    [[nodiscard]] int state() const override { return state_; }

    std::optional<std::string> connectTo(const std::string& host, int port) override {
        connects.push_back({host, port});
        if (failConnect) {
            return failConnect;
        }
        state_ = kSocketConnecting;
        return std::nullopt;
    }
    void close() override {
        ++closes;
        state_ = kSocketClosed;
    }
    void send(const Bytes& data) override { sent.push_back(data); }
    [[nodiscard]] Bytes readAll() override {
        Bytes out;
        out.swap(incoming);
        return out;
    }
    [[nodiscard]] std::size_t pendingSendBytes() const override { return pending; }

    void setState(int state) { state_ = state; }

    struct Endpoint {
        std::string host;
        int port;
        bool operator==(const Endpoint&) const = default;
    };

    std::vector<Endpoint> connects;
    std::vector<Bytes> sent;
    int closes = 0;
    Bytes incoming;
    std::size_t pending = 0;
    std::optional<std::string> failConnect;

private:
    int state_ = kSocketClosed;
};

}  // namespace mvs::test
