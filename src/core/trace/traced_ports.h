#pragma once
// The serial port and the server sockets as the engine sees them when a trace may be taken:
// each passes every call on to the real port and tells its TraceSink what was read and
// written. Until a trace starts, the sink is noTrace() and they only pass calls on.

#include <cstddef>
#include <optional>
#include <string>

#include "core/ports.h"
#include "core/trace/trace_sink.h"

namespace mvs {

class TracedSerialPort final : public SerialPort {
public:
    /// `port` and every sink given must outlive this one.
    explicit TracedSerialPort(SerialPort& port) : port_(port) {}
    void setSink(TraceSink& sink) { sink_ = &sink; }

    [[nodiscard]] std::string devicePathOf(int comPort) const override {
        return port_.devicePathOf(comPort);
    }
    void CommOpen(const std::string& device, const std::string& settings) override {
        port_.CommOpen(device, settings);
    }
    void CommClose() override { port_.CommClose(); }
    [[nodiscard]] bool CommIsOpen() const override { return port_.CommIsOpen(); }
    [[nodiscard]] int CommInCount() override { return port_.CommInCount(); }
    [[nodiscard]] Bytes CommRead() override;
    std::size_t CommWrite(const Bytes& data) override;
    std::size_t CommWriteMore() override { return port_.CommWriteMore(); }
    std::size_t CommDropUnwritten() override { return port_.CommDropUnwritten(); }

private:
    SerialPort& port_;
    TraceSink* sink_ = &noTrace();
};

class TracedSocket final : public Socket {
public:
    /// `socket` carries server connection `link`; it and every sink given must outlive this.
    TracedSocket(Socket& socket, int link) : socket_(socket), link_(link) {}
    void setSink(TraceSink& sink) { sink_ = &sink; }

    [[nodiscard]] int state() const override { return socket_.state(); }
    std::optional<std::string> connectTo(const std::string& host, int port) override {
        return socket_.connectTo(host, port);
    }
    void close() override { socket_.close(); }
    void send(const Bytes& data) override;
    [[nodiscard]] Bytes readAll() override;
    [[nodiscard]] std::size_t pendingSendBytes() const override {
        return socket_.pendingSendBytes();
    }

private:
    Socket& socket_;
    int link_;
    TraceSink* sink_ = &noTrace();
};

}  // namespace mvs
