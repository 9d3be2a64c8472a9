#pragma once
// The test's own view of the server wire: a packet framer with a CRC computed bit by bit (so
// a fault shared by the product's table-driven framer and deframer cannot hide), and a plain
// TCP client on 127.0.0.1.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/ports.h"
#include "posix/unique_fd.h"
#include "tool_process.h"

namespace mvs::test {

/// CRC-16, polynomial 0x1021, register 0x1D0F, most significant bit first, one bit at a time.
inline std::uint16_t bitwiseCrc(std::string_view payload) {
    unsigned crc = 0x1D0F;
    for (const char c : payload) {
        crc ^= static_cast<unsigned>(static_cast<unsigned char>(c)) << 8U;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x8000U) != 0 ? ((crc << 1U) ^ 0x1021U) & 0xFFFFU : (crc << 1U) & 0xFFFFU;
        }
    }
    return static_cast<std::uint16_t>(crc);
}

/// A packet as it travels: 0xC0, the payload and CRC with 0xC0/0xDB escaped, 0xC0.
inline Bytes referenceFrame(std::string_view payload) {
    const std::uint16_t crc = bitwiseCrc(payload);
    Bytes raw(payload);
    raw += static_cast<char>(crc >> 8U);
    raw += static_cast<char>(crc & 0xFFU);
    Bytes frame("\xC0");
    for (const char c : raw) {
        if (c == '\xC0') {
            frame += "\xDB\xDC";
        } else if (c == '\xDB') {
            frame += "\xDB\xDD";
        } else {
            frame += c;
        }
    }
    return frame + "\xC0";
}

class WireClient {
public:
    explicit WireClient(int port) : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast)
        if (::connect(socket_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) !=
            0) {
            throw std::runtime_error(std::string("connect: ") + std::strerror(errno));
        }
    }

    void send(std::string_view bytes) const {
        while (!bytes.empty()) {
            const ssize_t put = ::send(socket_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (put <= 0) {
                throw std::runtime_error(std::string("send: ") + std::strerror(errno));
            }
            bytes.remove_prefix(static_cast<std::size_t>(put));
        }
    }

    /// Up to `count` bytes, fewer when the time runs out or the connection ends.
    Bytes receive(std::size_t count, milliseconds timeout = 5s) {
        const auto deadline = steady_clock::now() + timeout;
        while (buffered_.size() < count && fill(deadline)) {
        }
        Bytes taken = buffered_.substr(0, count);
        buffered_.erase(0, taken.size());
        return taken;
    }

    /// The next packet as its raw bytes, from its opening 0xC0 to its closing one; empty when
    /// none comes in time.
    Bytes receiveFrame(milliseconds timeout = 5s) {
        const auto deadline = steady_clock::now() + timeout;
        while (true) {
            const std::size_t open = buffered_.find('\xC0');
            const std::size_t close =
                open == Bytes::npos ? Bytes::npos : buffered_.find('\xC0', open + 1);
            if (close != Bytes::npos) {
                Bytes frame = buffered_.substr(open, close - open + 1);
                buffered_.erase(0, close + 1);
                return frame;
            }
            if (!fill(deadline)) {
                return {};
            }
        }
    }

    /// Bytes that are already here, without waiting.
    Bytes receiveWaiting() {
        fill(steady_clock::now());
        return std::exchange(buffered_, {});
    }

    /// Waits for the end of the connection: 0 for an orderly close, else the error number
    /// (ECONNRESET for a reset); -1 when it is still open at the deadline. Bytes read on the
    /// way are kept for receive().
    int waitForEnd(milliseconds timeout = 5s) {
        const auto deadline = steady_clock::now() + timeout;
        while (!ended_) {
            if (!fill(deadline) && !ended_) {
                return -1;
            }
        }
        return endError_;
    }

    [[nodiscard]] int fd() const { return socket_.get(); }

private:
    /// Reads what comes before the deadline; false when nothing came.
    bool fill(steady_clock::time_point deadline) {
        if (ended_) {
            return false;
        }
        pollfd readable{socket_.get(), POLLIN, 0};
        if (::poll(&readable, 1, pollMillisecondsUntil(deadline)) <= 0) {
            return false;
        }
        std::array<char, 4096> chunk{};
        const ssize_t got = ::recv(socket_.get(), chunk.data(), chunk.size(), MSG_DONTWAIT);
        if (got > 0) {
            buffered_.append(chunk.data(), static_cast<std::size_t>(got));
            return true;
        }
        if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
            return true;
        }
        ended_ = true;
        endError_ = got == 0 ? 0 : errno;
        return false;
    }

    UniqueFd socket_;
    Bytes buffered_;
    bool ended_ = false;
    int endError_ = 0;
};

}  // namespace mvs::test
