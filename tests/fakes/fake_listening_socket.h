#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/ports.h"

namespace mvs::test {

/// One end of a connection in memory, shared by the socket the server holds and the test, which
/// plays the client: what the client sent waits in `incoming`, what the server sent is in
/// `sent`, and the test raises the socket's events. With `holdSends`, what the server sends
/// waits as pending until the test calls taken().
struct FakeWire {
    SocketEvents events;
    Bytes incoming;
    Bytes sent;
    std::size_t pending = 0;
    bool holdSends = false;
    int state = kSocketConnected;
    int closes = 0;
    bool destroyed = false;
    std::size_t readLimit = SIZE_MAX;
    /// The client has gone: the next receiveNow() sees it.
    bool gone = false;
    std::string peer = "127.0.0.1";
    std::string local = "127.0.0.1";

    /// The client sends `bytes`, and the socket tells of them.
    void say(const Bytes& bytes) {
        incoming += bytes;
        if (events.onDataArrival) {
            events.onDataArrival();
        }
    }
    /// The client takes what the server sent.
    void taken() {
        pending = 0;
        if (events.onSent) {
            events.onSent();
        }
    }
    /// The client closes its end in order.
    void hangUp() {
        state = kSocketPeerClosing;
        if (events.onClose) {
            events.onClose();
        }
    }
    [[nodiscard]] bool closed() const { return state == kSocketClosed; }
};

class FakeAcceptedSocket final : public AcceptedSocket {
public:
    explicit FakeAcceptedSocket(std::shared_ptr<FakeWire> wire) : wire_(std::move(wire)) {}
    FakeAcceptedSocket(const FakeAcceptedSocket&) = delete;
    FakeAcceptedSocket& operator=(const FakeAcceptedSocket&) = delete;
    FakeAcceptedSocket(FakeAcceptedSocket&&) = delete;
    FakeAcceptedSocket& operator=(FakeAcceptedSocket&&) = delete;
    ~FakeAcceptedSocket() override { wire_->destroyed = true; }

    void setEvents(SocketEvents events) override { wire_->events = std::move(events); }
    [[nodiscard]] int state() const override { return wire_->state; }
    std::optional<std::string> connectTo(const std::string& /*host*/, int /*port*/) override {
        return "connected already";
    }
    void close() override {
        if (wire_->state != kSocketClosed) {
            ++wire_->closes;
        }
        wire_->state = kSocketClosed;
    }
    void send(const Bytes& data) override {
        wire_->sent += data;
        if (wire_->holdSends) {
            wire_->pending += data.size();
        }
    }
    [[nodiscard]] Bytes readAll() override {
        const std::size_t count = std::min(wire_->incoming.size(), wire_->readLimit);
        Bytes out = wire_->incoming.substr(0, count);
        wire_->incoming.erase(0, count);
        return out;
    }
    [[nodiscard]] std::size_t pendingSendBytes() const override { return wire_->pending; }
    [[nodiscard]] std::string peerAddress() const override { return wire_->peer; }
    [[nodiscard]] std::string localAddress() const override { return wire_->local; }
    void setReadLimit(std::size_t bytes) override { wire_->readLimit = bytes; }
    void receiveNow() override {
        if (wire_->gone && wire_->state == kSocketConnected) {
            wire_->state = kSocketPeerClosing;
        }
    }

private:
    std::shared_ptr<FakeWire> wire_;
};

/// A listening socket in memory: connect() hands the server a new connection at once.
class FakeListeningSocket final : public ListeningSocket {
public:
    std::optional<int> listen(const std::string& address, int port, std::string& error) override {
        if (failWith) {
            error = *failWith;
            return std::nullopt;
        }
        listenedOn = address;
        return port == 0 ? 40000 : port;
    }
    void setAcceptHandler(AcceptHandler onAccept) override { onAccept_ = std::move(onAccept); }

    /// A client from `peer` connects; the test keeps its end of the wire.
    std::shared_ptr<FakeWire> connect(const std::string& peer = "127.0.0.1") {
        auto wire = std::make_shared<FakeWire>();
        wire->peer = peer;
        if (onAccept_) {
            onAccept_(std::make_unique<FakeAcceptedSocket>(wire));
        }
        return wire;
    }

    std::optional<std::string> failWith;
    std::string listenedOn;

private:
    AcceptHandler onAccept_;
};

}  // namespace mvs::test
